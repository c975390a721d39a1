// Font: a typeface at a point size, optionally with tabular (monospaced) digits. A cheap value:
// copies share the immutable Typeface, so fonts pass freely between threads and caches.
#pragma once

#include "render/typeface.h"

#include <memory>
#include <string>

namespace kelvaron {

class Font {
public:
    // A font without a typeface measures and draws nothing (width 0, empty outlines). The font
    // service only hands one out when the machine has no usable font at all.
    Font() = default;
    Font(std::shared_ptr<const Typeface> typeface, double size, bool tabularDigits = false)
        : typeface_(std::move(typeface)), size_(size), tabular_(tabularDigits) {}

    bool isNull() const { return typeface_ == nullptr; }
    const std::shared_ptr<const Typeface>& typeface() const { return typeface_; }
    double size() const { return size_; }
    // Digits of equal advance (OpenType feature tnum), as the numbers of a chart need.
    bool tabularDigits() const { return tabular_; }

    Font withSize(double size) const { return {typeface_, size, tabular_}; }
    Font withTabularDigits(bool on = true) const { return {typeface_, size_, on}; }

    // The PostScript name of the typeface; empty for a font without one.
    const std::string& postScriptName() const {
        static const std::string none;
        return typeface_ ? typeface_->postScriptName() : none;
    }
    // Font units to points at this size.
    double scale() const { return typeface_ ? size_ / typeface_->unitsPerEm() : 0; }
    // Distances from the baseline at this size, positive.
    double ascent() const { return typeface_ ? typeface_->ascender() * scale() : 0; }
    double descent() const { return typeface_ ? typeface_->descender() * scale() : 0; }
    double capHeight() const { return typeface_ ? typeface_->capHeight() * scale() : 0; }

    // Same typeface, size and digits.
    bool operator==(const Font& o) const {
        return typeface_ == o.typeface_ && size_ == o.size_ && tabular_ == o.tabular_;
    }

private:
    std::shared_ptr<const Typeface> typeface_;
    double size_ = 0;
    bool tabular_ = false;
};

} // namespace kelvaron
