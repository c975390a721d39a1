// The data section: rows kept by id, buttons, sum and validation lines.
#include "ui/settings/data_section.h"

#include "model/decimal_text.h"
#include "model/validation.h"
#include "ui/input_policy.h"
#include "ui/settings/button_row.h"
#include "ui/settings/color_well.h"
#include "ui/settings/config_edit.h"
#include "ui/settings/message_line.h"
#include "ui/settings/segment_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <unordered_map>

namespace kelvaron::form {

namespace {

// Keeps the data section in step with the model by updating its widgets in place instead of
// rebuilding them. A click goes to the model and changes nothing here itself; refresh() then reads
// the document and its validation and sets every part of the section. For that it matches row
// widgets to elements by id in syncRows() and fills two pools of message lines in syncLines(). The
// constructor creates all widgets and layouts first and calls refresh() last, because refresh()
// uses them without null checks.
constexpr int maximumRows = 10;

// The length is passed on because a string_view need not end in a null character.
QString qstr(std::string_view s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

QToolButton* makeBorderlessButton(const QString& text, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

} // namespace

// Line and area leave the switch for the shared text after it, so the function returns a text for
// every value of kind.
QString dataFooterText(ChartKind kind) {
    switch (kind) {
    case ChartKind::pie:
    case ChartKind::donut:
        return QStringLiteral(
            "Reihenfolge = im Uhrzeigersinn ab 12 Uhr. Werte in Prozent, Komma erlaubt (z. B. 27,1).");
    case ChartKind::bar:
        return QStringLiteral(
            "Reihenfolge = von oben nach unten. Komma erlaubt (z. B. 27,1). Der größte Wert füllt "
            "die volle Breite.");
    case ChartKind::column:
        return QStringLiteral(
            "Reihenfolge = von links nach rechts. Komma erlaubt (z. B. 27,1). Der größte Wert "
            "füllt die volle Höhe.");
    case ChartKind::line:
    case ChartKind::area:
        break;
    }
    return QStringLiteral(
        "Reihenfolge = von links nach rechts. Komma erlaubt (z. B. 27,1). Der größte Wert erreicht "
        "die volle Höhe.");
}

// The numbers are filled in before the plural is put in front, so a percent sign in that word
// could not be taken for a placeholder.
QString dataHeaderText(ChartKind kind, int rowCount) {
    return qstr(words(kind).itemPlural) + QStringLiteral(" (%1 von %2)").arg(rowCount).arg(maximumRows);
}

// The sum is read only when parsed holds a value. The narrow no-break space keeps number and
// percent sign together.
QString sumText(const Validation& validation) {
    if (!validation.parsed) return QStringLiteral("–");
    return qstr(decimalText(validation.sum, validation.sumDecimals)) + QStringLiteral("\u202F%");
}

// The blank title makes the base class build a header, which an empty title would not; the code
// below needs headerRow() and its layout. refresh() puts the real text in.
DataSection::DataSection(AppModel& model, QWidget* parent) : FormSection(model, QStringLiteral(" "), parent) {
    // Header: the count text, a flexible space and the button that clears every own colour.
    auto* header = static_cast<QHBoxLayout*>(headerRow()->layout());
    header->addStretch(1);
    resetColors_ = makeBorderlessButton(QStringLiteral("Standardfarben"), headerRow());
    resetColors_->setFont(captionFont(resetColors_->font()));
    header->addWidget(resetColors_);
    connect(resetColors_, &QToolButton::clicked, this, [this] { model_.resetAllColors(); });

    QVBoxLayout* box = boxLayout();
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(6);
    // The rows get a layout of their own, so an index in it equals a place in the document.
    // syncRows() relies on that when it compares the two.
    box->insertLayout(0, rowsLayout_);

    auto* buttons = new ButtonRow(this);
    // Created without text because the wording depends on the chart kind; refresh() sets it.
    add_ = makeBorderlessButton(QString(), this);
    add_->setIcon(formIcon(FormIcon::add));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    buttons->addLeading(add_);
    balance_ = makeBorderlessButton(QStringLiteral("Rest aufs letzte Segment"), this);
    balance_->setToolTip(QStringLiteral("Setzt das letzte Segment auf den Rest bis 100 %"));
    buttons->addTrailing(balance_);
    box->insertWidget(1, buttons);
    connect(add_, &QToolButton::clicked, this, [this] { model_.addSegment(); });
    connect(balance_, &QToolButton::clicked, this, [this] { model_.balanceLast(); });

    sumRow_ = new QWidget(this);
    auto* sumLayout = new QHBoxLayout(sumRow_);
    sumLayout->setContentsMargins(0, 0, 0, 0);
    auto* sumTitle = new QLabel(QStringLiteral("Summe"), sumRow_);
    sumLayout->addWidget(sumTitle);
    sumLayout->addStretch(1);
    sumValue_ = new ElidedLabel<ToneLabel>(QString(), sumRow_);
    sumValue_->setFont(monospacedDigitsFont(sumValue_->font()));
    sumValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A sum of hundreds of digits is cut, not widening the form.
    sumLayout->addWidget(sumValue_, 1);
    box->insertWidget(2, sumRow_);

    // Errors and notes have separate layouts, so a line added later to one pool lands at the end
    // of its own group and not after the other.
    errorsLayout_ = new QVBoxLayout;
    errorsLayout_->setContentsMargins(0, 0, 0, 0);
    errorsLayout_->setSpacing(4);
    box->insertLayout(3, errorsLayout_);
    notesLayout_ = new QVBoxLayout;
    notesLayout_->setContentsMargins(0, 0, 0, 0);
    notesLayout_->setSpacing(4);
    box->insertLayout(4, notesLayout_);

    refresh();
}

void DataSection::refresh() {
    const ChartConfig& c = model_.config();
    const Validation& v = model_.validation();
    const int count = int(c.segments.size());

    setHeaderText(dataHeaderText(c.kind, count));
    resetColors_->setVisible(c.hasCustomColors());
    syncRows();

    add_->setText(qstr(words(c.kind).itemSingular) + QStringLiteral(" hinzufügen"));
    // With 9 rows the button still works, with 10 it is disabled.
    add_->setEnabled(count <= maximumRows - 1);
    const bool circular = isCircular(c.kind);
    balance_->setVisible(circular);
    // The balance is asked for circular kinds only. For the others the button is hidden and its
    // enabled state is left as it was.
    if (circular) balance_->setEnabled(model_.balancedLastValue().has_value());

    // A circular chart whose values could not be parsed still shows the row if there are errors,
    // with "–" in the error tone. With neither parsed values nor errors the row is hidden.
    const bool showSum = circular && (v.parsed.has_value() || !v.errors.empty());
    sumRow_->setVisible(showSum);
    if (showSum) {
        sumValue_->setText(sumText(v));
        sumValue_->setTone(v.errors.empty() ? TextTone::secondary : TextTone::error);
    }
    syncLines(errors_, errorsLayout_, v.errors, true);
    syncLines(notes_, notesLayout_, v.notes, false);
    setFooterText(dataFooterText(c.kind));
}

// Matches rows to elements in three steps: take over or create, drop what is left, then put the
// layout in order. Going from ids A, B, C to A, C, D keeps the rows of A and C, creates D and
// drops B.
void DataSection::syncRows() {
    const ChartConfig& c = model_.config();
    // Reuse the row of every id that stays; rows keep their widgets, so a field being typed in
    // keeps its focus, cursor and selection whatever happens around it.
    std::unordered_multimap<std::string, SegmentRow*> old;
    // A multimap keeps every row even if two share an id; with a plain map one of them would be
    // lost and stay on screen.
    for (SegmentRow* r : rows_) old.emplace(r->id(), r);
    std::vector<SegmentRow*> next;
    bool added = false;
    next.reserve(c.segments.size());
    for (const SegmentInput& s : c.segments) {
        auto it = old.find(s.id);
        if (it != old.end()) {
            next.push_back(it->second);
            // A row taken over leaves the map, so it cannot serve two elements, and whatever
            // remains afterwards has no element any more.
            old.erase(it);
        } else {
            next.push_back(new SegmentRow(model_, s.id, this));
            added = true;
        }
    }
    for (auto& [id, row] : old) {
        // The row may be the sender of the action that removed it (its own menu): delete it later.
        row->hide();
        // Must happen before the order is checked below, since a dropped row still in the layout
        // would shift the indices of those after it.
        rowsLayout_->removeWidget(row);
        row->deleteLater();
    }
    bool reordered = added;
    // Places before i are already final. For a layout A, C and a wanted order C, A, step 0 moves C
    // to the front and step 1 finds A in place. Rows already in place are not touched.
    for (int i = 0; i < int(next.size()); ++i) {
        QLayoutItem* item = rowsLayout_->itemAt(i);
        if (!item || item->widget() != next[size_t(i)]) {
            rowsLayout_->removeWidget(next[size_t(i)]);
            rowsLayout_->insertWidget(i, next[size_t(i)]);
            reordered = true;
        }
    }
    rows_ = std::move(next);
    // Tab moves through the rows in the order they are shown, a new row's fields included.
    if (reordered) orderTabChain(this);
    // Runs after rows_ is replaced, so dropped rows waiting for deletion are not refreshed.
    for (SegmentRow* r : rows_) r->refresh();
}

// The pool grows to the largest number of lines needed so far and does not shrink. With three
// lines and one text, the first is shown and the other two are hidden, still holding their old
// texts.
void DataSection::syncLines(std::vector<MessageLine*>& pool, QVBoxLayout* layout,
                            const std::vector<std::string>& texts, bool error) {
    while (pool.size() < texts.size()) {
        auto* line = new MessageLine(error, this);
        layout->addWidget(line);
        pool.push_back(line);
    }
    for (size_t i = 0; i < pool.size(); ++i) {
        if (i < texts.size()) {
            pool[i]->setText(QString::fromStdString(texts[i]));
            pool[i]->setVisible(true);
        } else {
            pool[i]->setVisible(false);
        }
    }
}

// Skips hidden lines because they keep outdated texts. isHidden() looks at the line's own state,
// so the result is right even while the form itself is not on screen, where isVisible() would be
// false.
QStringList DataSection::errorTexts() const {
    QStringList out;
    for (MessageLine* l : errors_)
        if (!l->isHidden()) out << l->text();
    return out;
}

QStringList DataSection::noteTexts() const {
    QStringList out;
    for (MessageLine* l : notes_)
        if (!l->isHidden()) out << l->text();
    return out;
}

} // namespace kelvaron::form
