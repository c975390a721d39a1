// How every control of the settings form writes: a copy of the open document with the one change
// made is assigned to the model once, so its change handler runs once per edit.
#pragma once

#include "app/app_model.h"
#include "model/chart_config.h"

#include <utility>

namespace kelvaron::form {

// Applies `change` to a copy of the model's document and assigns the copy, unless the change left
// it equal (a slider moved within one step, a switch set to what it shows): then nothing is
// written, so the model publishes nothing and saves nothing.
template <typename Change> void editConfig(AppModel& model, Change&& change) {
    ChartConfig next = model.config();
    std::forward<Change>(change)(next);
    if (next == model.config()) return;
    model.setConfig(std::move(next));
}

// The row with this id in a document, or null.
inline SegmentInput* findSegment(ChartConfig& config, const std::string& id) {
    for (SegmentInput& s : config.segments)
        if (s.id == id) return &s;
    return nullptr;
}
inline const SegmentInput* findSegment(const ChartConfig& config, const std::string& id) {
    for (const SegmentInput& s : config.segments)
        if (s.id == id) return &s;
    return nullptr;
}

} // namespace kelvaron::form
