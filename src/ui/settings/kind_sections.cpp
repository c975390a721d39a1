// The sections of the chart kinds.
#include "ui/settings/kind_sections.h"

#include "app/app_model.h"
#include "ui/color_conversion.h"
#include "ui/settings/color_well.h"
#include "ui/settings/config_edit.h"
#include "ui/settings/form_style.h"
#include "ui/settings/segmented_picker.h"
#include "ui/settings/slider_row.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace kelvaron::form {

namespace {

// Builds the controls for each chart kind and ties them to fields of the model's ChartConfig; bar
// and column share one section, as do line and area. Each constructor creates its controls through
// bind_, passing a getter and a setter, adds them as rows and ends with refresh, so the form
// starts out with the document's values. Each refresh runs bind_.refresh first and then, where a
// section has them, sets the parts that depend on other fields, such as row visibility and header
// text. ColorRow stands outside the bindings: it writes through editConfig itself, and its section
// must refresh it explicitly.
SliderArguments gapArguments() {
    return {QStringLiteral("Trennfugen"), 0, 20, 1, QString(), 0, 1};
}

} // namespace

RGBColor displayedBarColor(const ChartConfig& c) {
    if (c.barColor) return *c.barColor;
    // Without segments there is no override to look at, so the colour is asked for index 0 of 2.
    if (c.segments.empty()) return c.baseColor(0, 2);
    if (c.segments.front().colorOverride) return *c.segments.front().colorOverride;
    // One segment asks for index 0 of 2, exactly as an empty document does, so adding the first
    // segment without an override leaves the shown colour as it was. Five segments ask for index 0
    // of 5.
    return c.baseColor(0, std::max(2, int(c.segments.size())));
}

// The three functions divide the work: get returns the document's own colour or nothing, set
// stores a colour or clears it with nullopt, and shown must always return a colour, even when get
// has none. The constructor ends with refresh, so get and shown must be callable from the start.
ColorRow::ColorRow(AppModel& model, Get get, Set set, Shown shown, QWidget* parent)
    : QWidget(parent), model_(model), get_(std::move(get)), set_(std::move(set)), shown_(std::move(shown)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    standard_ = new QToolButton(this);
    standard_->setText(QStringLiteral("Standard"));
    standard_->setAutoRaise(true);
    standard_->setFont(captionFont(standard_->font()));
    layout->addWidget(standard_);
    well_ = new ColorWell(this);
    layout->addWidget(well_);
    layout->addStretch(1);
    // Clearing the field, instead of storing the current standard colour, lets the shown colour
    // keep following whatever it is derived from.
    connect(standard_, &QToolButton::clicked, this,
            [this] { editConfig(model_, [&](ChartConfig& c) { set_(c, std::nullopt); }); });
    // A picked colour is stored even if it equals the standard one, so the document then has a
    // colour of its own. The handler changes just the document; the button and the well follow at
    // the next refresh.
    connect(well_, &ColorWell::colorPicked, this, [this](const QColor& color) {
        editConfig(model_, [&](ChartConfig& c) { set_(c, rgbColor(color)); });
    });
    refresh();
}

void ColorRow::refresh() {
    const ChartConfig& c = model_.config();
    // The button is offered just while there is a colour of its own to clear.
    standard_->setVisible(get_(c).has_value());
    well_->setColor(qColor(shown_(c)));
}

PieSection::PieSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Torte"), parent), bind_(model, this) {
    gapWidth_ = bind_.slider(gapArguments(), getter(&ChartConfig::gapWidth), setter(&ChartConfig::gapWidth));
    addLabelledRow(gapWidth_->title(), gapWidth_);
    // Called from this constructor, refresh runs this class's version. It has to come last,
    // because it works on the controls created above.
    refresh();
}

// No row here depends on another field, so refreshing the bindings is enough.
void PieSection::refresh() {
    bind_.refresh();
}

DonutSection::DonutSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Ring"), parent), bind_(model, this) {
    ringWidth_ = bind_.slider({QStringLiteral("Ringstärke"), 0.15, 0.85, 0.01, QStringLiteral("%"), 0, 100},
                              getter(&ChartConfig::ringWidth), setter(&ChartConfig::ringWidth));
    addLabelledRow(ringWidth_->title(), ringWidth_);
    // This slider edits the same gapWidth field as the one in PieSection, so the two kinds share
    // one value.
    gapWidth_ = bind_.slider(gapArguments(), getter(&ChartConfig::gapWidth), setter(&ChartConfig::gapWidth));
    addLabelledRow(gapWidth_->title(), gapWidth_);
    center_ = bind_.popup({QStringLiteral("Nichts"), QStringLiteral("Wert des ersten Segments"),
                           QStringLiteral("Eigener Text")},
                          caseGetter(&ChartConfig::donutCenter),
                          caseSetter<DonutCenter>(&ChartConfig::donutCenter));
    addLabelledRow(QStringLiteral("Mitte"), center_);
    centerText_ = bind_.text(QStringLiteral("z. B. 2026 oder Umsatz"), getter(&ChartConfig::centerText),
                             setter(&ChartConfig::centerText));
    addLabelledRow(QStringLiteral("Text"), centerText_);
    ringNote_ =
        makeNoteLabel(QStringLiteral("Bei sehr starkem Ring ist in der Mitte kein Platz für Text."), this);
    addWideRow(ringNote_);
    refresh();
}

void DonutSection::refresh() {
    bind_.refresh();
    const ChartConfig& c = model_.config();
    // Hiding the row leaves the text in the document, so it is there again when the custom case is
    // chosen once more.
    setRowVisible(centerText_, c.donutCenter == DonutCenter::custom);
    // The note needs both something to show in the middle and a thick ring: a width of 0.85 with a
    // custom text shows it, a width of 0.75 does not, and with an empty middle it stays hidden at
    // any width.
    setRowVisible(ringNote_, c.donutCenter != DonutCenter::none && c.ringWidth > 0.8);
}

BarSection::BarSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Balken"), parent), bind_(model, this) {
    barGap_ = bind_.slider({QStringLiteral("Abstand"), 0, 0.8, 0.01, QStringLiteral("%"), 0, 100},
                           getter(&ChartConfig::barGap), setter(&ChartConfig::barGap));
    addLabelledRow(barGap_->title(), barGap_);
    barCorner_ = bind_.slider({QStringLiteral("Ecken"), 0, 40, 1, QString(), 0, 1},
                              getter(&ChartConfig::barCorner), setter(&ChartConfig::barCorner));
    addLabelledRow(barCorner_->title(), barCorner_);
    baseline_ = bind_.toggle(QStringLiteral("Grundlinie"), getter(&ChartConfig::showBaseline),
                             setter(&ChartConfig::showBaseline));
    addWideRow(baseline_);
    colorMode_ = bind_.segmented({QStringLiteral("Mehrfarbig"), QStringLiteral("Einfarbig")},
                                 caseGetter(&ChartConfig::barColorMode),
                                 caseSetter<BarColorMode>(&ChartConfig::barColorMode));
    addLabelledRow(QStringLiteral("Farben"), colorMode_);
    // The own colour is barColor alone, while the shown colour may come from the first segment.
    // The well can therefore show a segment's colour while the "Standard" button stays hidden,
    // because barColor is unset.
    colorRow_ = new ColorRow(
        model, [](const ChartConfig& c) { return c.barColor; },
        [](ChartConfig& c, std::optional<RGBColor> v) { c.barColor = v; }, displayedBarColor, this);
    addLabelledRow(QStringLiteral("Farbe"), colorRow_);

    doubleColumns_ = bind_.toggle(QStringLiteral("Doppelsäulen"), getter(&ChartConfig::doubleColumns),
                                  setter(&ChartConfig::doubleColumns));
    addWideRow(doubleColumns_);
    frontName_ = bind_.text(QStringLiteral("z. B. 2026"), getter(&ChartConfig::frontSeriesName),
                            setter(&ChartConfig::frontSeriesName));
    addLabelledRow(QStringLiteral("Vordere Reihe"), frontName_);
    backName_ = bind_.text(QStringLiteral("z. B. 2025"), getter(&ChartConfig::backSeriesName),
                           setter(&ChartConfig::backSeriesName));
    addLabelledRow(QStringLiteral("Hintere Reihe"), backName_);
    backValues_ = bind_.toggle(QStringLiteral("Werte der hinteren Säulen"),
                               getter(&ChartConfig::showBackValues), setter(&ChartConfig::showBackValues));
    addWideRow(backValues_);
    doubleNote_ =
        makeNoteLabel(QStringLiteral("Zweiter Wert je Säule im Feld „hinten“. Die hintere Säule steht "
                                     "leicht versetzt dahinter und ist blasser. Mit Reihennamen erscheint "
                                     "oben rechts eine kleine Legende."),
                      this);
    addWideRow(doubleNote_);
    refresh();
}

// The bindings go first, then the parts that depend on the chart kind and on other fields. Rows
// are just shown or hidden here, and the document is not changed.
void BarSection::refresh() {
    bind_.refresh();
    const ChartConfig& c = model_.config();
    // The constructor's header is a placeholder; the section serves both kinds, so the title is
    // set again on each refresh.
    setHeaderText(c.kind == ChartKind::column ? QStringLiteral("Säulen") : QStringLiteral("Balken"));
    setRowVisible(colorRow_, c.barColorMode == BarColorMode::single);
    // The colour row was not created through bind_, so bind_.refresh does not reach it. It is
    // refreshed even while hidden, and is up to date when it appears.
    colorRow_->refresh();
    const bool column = c.kind == ChartKind::column;
    // doubleColumns may still be true after a switch from columns to bars. Then column is false
    // and so is pair, which hides the four dependent rows; switching back brings them out with
    // their old values.
    const bool pair = column && c.doubleColumns;
    setRowVisible(doubleColumns_, column);
    setRowVisible(frontName_, pair);
    setRowVisible(backName_, pair);
    setRowVisible(backValues_, pair);
    setRowVisible(doubleNote_, pair);
    // With values switched off altogether this switch has no effect to offer, so it is disabled,
    // not hidden, and still shows its state.
    backValues_->setEnabled(c.showValues);
}

LineSection::LineSection(AppModel& model, QWidget* parent)
    : FormSection(model, QStringLiteral("Linie"), parent), bind_(model, this) {
    // The line has no colour mode as the bars have, so this row is always visible and falls back
    // to seriesColor while lineColor is unset.
    colorRow_ = new ColorRow(
        model, [](const ChartConfig& c) { return c.lineColor; },
        [](ChartConfig& c, std::optional<RGBColor> v) { c.lineColor = v; },
        [](const ChartConfig& c) { return c.seriesColor(); }, this);
    addLabelledRow(QStringLiteral("Farbe"), colorRow_);
    lineWidth_ = bind_.slider({QStringLiteral("Linienstärke"), 1, 40, 0.5, QString(), 1, 1},
                              getter(&ChartConfig::lineWidth), setter(&ChartConfig::lineWidth));
    addLabelledRow(lineWidth_->title(), lineWidth_);
    areaOpacity_ = bind_.slider({QStringLiteral("Deckkraft"), 0, 1, 0.01, QStringLiteral("%"), 0, 100},
                                getter(&ChartConfig::areaOpacity), setter(&ChartConfig::areaOpacity));
    addLabelledRow(areaOpacity_->title(), areaOpacity_);
    points_ = bind_.toggle(QStringLiteral("Punkte"), getter(&ChartConfig::showPoints),
                           setter(&ChartConfig::showPoints));
    addWideRow(points_);
    smooth_ = bind_.toggle(QStringLiteral("Geglättet"), getter(&ChartConfig::smoothLine),
                           setter(&ChartConfig::smoothLine));
    addWideRow(smooth_);
    baseline_ = bind_.toggle(QStringLiteral("Grundlinie"), getter(&ChartConfig::showBaseline),
                             setter(&ChartConfig::showBaseline));
    addWideRow(baseline_);
    refresh();
}

void LineSection::refresh() {
    bind_.refresh();
    const ChartConfig& c = model_.config();
    // Line and area share this section, so the title follows the kind on each refresh.
    setHeaderText(c.kind == ChartKind::area ? QStringLiteral("Fläche") : QStringLiteral("Linie"));
    colorRow_->refresh();
    // Opacity matters just for the area kind; for a line the row is hidden and the stored value is
    // kept.
    setRowVisible(areaOpacity_, c.kind == ChartKind::area);
}

} // namespace kelvaron::form
