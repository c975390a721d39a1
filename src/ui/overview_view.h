// OverviewView: the start page: heading, format choice with its caption, the six chart-kind cards and
// the footnote that names the default style.
#pragma once

#include "model/chart_config.h"
#include "model/chart_style.h"

#include <QScrollArea>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace kelvaron {

class AppModel;
class FormatPicker;
class KindCard;

class OverviewView : public QScrollArea {
    Q_OBJECT
public:
    explicit OverviewView(AppModel& model, QWidget* parent = nullptr);

    // The caption under the format picker.
    static QString caption(CanvasFormat format);
    // The footnote's lines: the first always, the second naming the default style when one of
    // `styles` has the id `defaultStyleID`.
    static QStringList footnote(const std::vector<ChartStyle>& styles,
                                const std::optional<std::string>& defaultStyleID);

    KindCard* card(ChartKind kind) const;
    QLabel* captionLabel() const { return caption_; }
    // The footnote's two line labels; the second is hidden without a default style.
    QLabel* footnoteLine(int index) const { return footnote_[index]; }

private:
    void showFormat();
    void showFootnote();

    AppModel& model_;
    QLabel* caption_ = nullptr;
    QLabel* footnote_[2] = {nullptr, nullptr};
    std::vector<KindCard*> cards_;
};

} // namespace kelvaron
