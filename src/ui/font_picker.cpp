// The font picker: the font row of the section "Texte" and its popup list of families.
#include "ui/font_picker.h"

#include "app/app_model.h"
#include "model/text_trim.h"
#include "ui/settings/config_edit.h"
#include "ui/settings/form_style.h"
#include "ui/theme.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <filesystem>
#include <set>
#include <utility>

namespace kelvaron {

namespace {

// Lets the user choose the chart's font family, a face for each text role, and font files to load.
// FontPickerRow and its popup FontFamilyList share one FontPickerState; its signals carry the
// catalogue, the search text, the import result and the popup's visibility between them. A choice
// is written to the config through form::editConfig, and the row redraws on configChanged, so what
// is chosen is read from the config and not kept twice. Font files must be told to Qt before a
// family is drawn in its own face, which the row does when built and the popup after an import.
const std::string defaultFamily = "Source Sans Pro";

// The chart fonts live in the font service's own catalogue; the interface draws with Qt's font
// database, which has to be told of the same files so that each family can be shown in its own face.
std::set<QString>& filesKnownToQt() {
    // Made on the first call and kept for the life of the program, so several picker rows share
    // one record.
    static std::set<QString> files;
    return files;
}

void tellQtOfFile(const QString& file) {
    // The path is recorded before Qt loads the file, so each path is handed over once. Without
    // this test every new picker row and every import would add the whole set of files to Qt's
    // database again.
    if (!filesKnownToQt().insert(file).second) return;
    QFontDatabase::addApplicationFont(file);
}

void tellQtOfProgramFonts() {
    for (const std::filesystem::path& file : AppModel::fontFiles())
        tellQtOfFile(QString::fromStdString(file.string()));
}

QFont familyFont(const std::string& name, int pixels) {
    QFont f;
    f.setFamilies({QString::fromStdString(name)});
    // One point of the layout is one device-independent pixel here, as everywhere in the window.
    f.setPixelSize(pixels);
    return f;
}

} // namespace

// ---- FontPickerState ---------------------------------------------------------------------------

void FontPickerState::setShowPicker(bool value) {
    // Emits even when the value is unchanged. The handlers cope with that: showPopup() hides a
    // visible list only, and hideEvent() writes false only while true is stored.
    showPicker_ = value;
    emit showPickerChanged();
}
void FontPickerState::setFamilies(std::vector<FontFamily> value) {
    // Stored before the signal goes out, because the slots take no argument and read the new list
    // back from the state.
    families_ = std::move(value);
    emit familiesChanged();
}
void FontPickerState::setSearch(QString value) {
    search_ = std::move(value);
    emit searchChanged();
}
void FontPickerState::setImportMessage(std::optional<QString> value) {
    importMessage_ = std::move(value);
    emit importMessageChanged();
}

// Returns positions in `families`, in their order, rather than copies. They hold only for this
// list, so a new catalogue needs a new filtering.
std::vector<int> filteredFamilies(const std::vector<FontFamily>& families, const QString& search) {
    const std::string typed = search.toStdString();
    // A view into `typed`, which therefore has to live as long as it is used. A search of blanks
    // alone counts as empty and lets all families through.
    const std::string_view trimmed = trimBlanks(typed);
    std::vector<int> rows;
    rows.reserve(families.size());
    if (trimmed.empty()) {
        for (int i = 0; i < int(families.size()); ++i) rows.push_back(i);
        return rows;
    }
    const QString q = QString::fromUtf8(trimmed.data(), qsizetype(trimmed.size()));
    for (int i = 0; i < int(families.size()); ++i) {
        const FontFamily& f = families[size_t(i)];
        // Either name may match, anywhere and in any case: "sans" finds "Source Sans Pro".
        if (QString::fromStdString(f.displayName).contains(q, Qt::CaseInsensitive) ||
            QString::fromStdString(f.name).contains(q, Qt::CaseInsensitive))
            rows.push_back(i);
    }
    return rows;
}

// ---- FontFamilyModel ---------------------------------------------------------------------------

FontFamilyModel::FontFamilyModel(FontPickerState& state, QObject* parent)
    : QAbstractListModel(parent), state_(state) {
    connect(&state_, &FontPickerState::familiesChanged, this, &FontFamilyModel::refilter);
    connect(&state_, &FontPickerState::searchChanged, this, &FontFamilyModel::refilter);
    // No signal has come yet for what the state already holds, so the first filling is done by
    // hand.
    refilter();
}

int FontFamilyModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: Qt asks for the children of a row with a valid parent, and there are none.
    return parent.isValid() ? 0 : int(rows_.size());
}

const FontFamily& FontFamilyModel::family(int row) const {
    // Two steps: the visible row gives a position in the catalogue. With rows_ = {2, 5}, row 1 is
    // families()[5]. Nothing is checked here, so the caller must keep 0 ≤ row < rowCount().
    return state_.families()[size_t(rows_[size_t(row)])];
}

QVariant FontFamilyModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const FontFamily& f = family(index.row());
    switch (role) {
    // The tooltip repeats the shown name because the delegate may cut it with an ellipsis.
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return QString::fromStdString(f.displayName);
    case FamilyNameRole:
        return QString::fromStdString(f.name);
    case FaceCountRole:
        return int(f.faces.size());
    default:
        return {};
    }
}

// The row within the filtered list, not in the catalogue; -1 also for a family that exists but is
// hidden by the search.
int FontFamilyModel::rowOf(const std::string& name) const {
    for (int r = 0; r < int(rows_.size()); ++r)
        if (family(r).name == name) return r;
    return -1;
}

void FontFamilyModel::refilter() {
    // The rows change wholesale, and the view must hear of it on both sides of the change. A reset
    // also clears the list's current row, so after typing, Return in the search field takes the
    // first match.
    beginResetModel();
    rows_ = filteredFamilies(state_.families(), state_.search());
    endResetModel();
}

// ---- FontFamilyDelegate ------------------------------------------------------------------------

namespace {
// In pixels. sizeHint(), countRect() and paint() share these values, so the row's height, the
// drawn count and the area that answers with the count's tooltip stay in step.
constexpr int rowPadX = 6;
constexpr int rowPadY = 4;
constexpr int checkWidth = 12;
constexpr int rowSpacing = 8;
constexpr int namePixels = 15;
} // namespace

FontFamilyDelegate::FontFamilyDelegate(std::function<std::string()> selection, QObject* parent)
    : QStyledItemDelegate(parent), selection_(std::move(selection)) {}

QSize FontFamilyDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // One height for all rows (the list uses uniform row sizes): a line of 15-pixel text.
    const int line = QFontMetrics(familyFont(defaultFamily, namePixels)).height();
    return {option.rect.width(), line + 2 * rowPadY};
}

// The place of the note at the row's right end: "Standard" for the default family, else the number
// of faces from two upwards. A family with a single face gets a null rectangle, which paint()
// reads as leaving the whole width to the name.
QRect FontFamilyDelegate::countRect(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QFont caption = form::captionFont(option.font);
    const QString name = index.data(FontFamilyModel::FamilyNameRole).toString();
    const int faces = index.data(FontFamilyModel::FaceCountRole).toInt();
    QString text;
    if (name.toStdString() == defaultFamily)
        text = QStringLiteral("Standard");
    else if (faces >= 2)
        text = QString::number(faces);
    if (text.isEmpty()) return {};
    const int w = QFontMetrics(caption).horizontalAdvance(text);
    const QRect r = option.rect.adjusted(rowPadX, rowPadY, -rowPadX, -rowPadY);
    // QRect::right() is the last pixel inside, hence the + 1: with right() = 333 and w = 20 the
    // note starts at 314 and ends at 333.
    return QRect(r.right() - w + 1, r.top(), w, r.height());
}

void FontFamilyDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    // The view uses the same painter for the following rows; pen, brush and font set here must not
    // reach them.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QString name = index.data(FontFamilyModel::FamilyNameRole).toString();
    const QString shown = index.data(Qt::DisplayRole).toString();
    const int faces = index.data(FontFamilyModel::FaceCountRole).toInt();
    // Asked anew at each painting, so the mark follows the config without a change in the list
    // model. Whoever changes the family has to see to it that the viewport is repainted.
    const bool chosen = name.toStdString() == selection_();
    const QPalette& pal = option.palette;

    if (chosen) {
        QColor tint = pal.color(QPalette::Highlight);
        tint.setAlphaF(0.15f);
        p->setPen(Qt::NoPen);
        p->setBrush(tint);
        p->drawRoundedRect(QRectF(option.rect), 5, 5);
    }
    const QRect inner = option.rect.adjusted(rowPadX, rowPadY, -rowPadX, -rowPadY);
    const QColor text = pal.color(QPalette::Text);
    if (chosen) {
        // The check mark, drawn so that it needs no icon theme.
        const double cx = inner.left(), cy = inner.center().y();
        QPainterPath tick;
        tick.moveTo(cx + 1.5, cy);
        tick.lineTo(cx + 4.5, cy + 3.5);
        tick.lineTo(cx + 10.5, cy - 4);
        p->setPen(QPen(text, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p->setBrush(Qt::NoBrush);
        p->drawPath(tick);
    }

    const QRect count = countRect(option, index);
    // The column of the check mark is kept free on unchosen rows too, so names line up: 6 + 12 + 8
    // puts them 26 pixels from the row's left edge.
    const int nameLeft = inner.left() + checkWidth + rowSpacing;
    const int nameRight = count.isNull() ? inner.right() : count.left() - 4;
    const QFont nameFont = familyFont(name.toStdString(), namePixels);
    p->setFont(nameFont);
    p->setPen(text);
    // A long note in a narrow row would otherwise make the width negative.
    const QRect nameRect(nameLeft, inner.top(), std::max(0, nameRight - nameLeft), inner.height());
    p->drawText(nameRect, Qt::AlignVCenter | Qt::AlignLeft,
                QFontMetrics(nameFont).elidedText(shown, Qt::ElideRight, nameRect.width()));

    if (!count.isNull()) {
        // The text must be picked by the same rule as in countRect(), which measured the space for
        // it. Past the null test, a family other than the default has at least two faces.
        const bool isDefault = name.toStdString() == defaultFamily;
        QFont caption = form::captionFont(option.font);
        if (!isDefault) caption = form::monospacedDigitsFont(caption);
        p->setFont(caption);
        QColor dim = form::secondaryColor(pal);
        if (!isDefault) dim.setAlphaF(dim.alphaF() * 0.7f); // tertiary: a step fainter than secondary
        p->setPen(dim);
        p->drawText(count, Qt::AlignVCenter | Qt::AlignRight,
                    isDefault ? QStringLiteral("Standard") : QString::number(faces));
    }
    p->restore();
}

bool FontFamilyDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The row has two tooltips: over the number, what it counts, as in "5 Schnitte"; elsewhere,
    // and on "Standard", the full family name. The mouse position and the row's rectangle are both
    // in viewport coordinates, so they can be compared directly.
    const int faces = index.data(FontFamilyModel::FaceCountRole).toInt();
    const bool isDefault =
        index.data(FontFamilyModel::FamilyNameRole).toString().toStdString() == defaultFamily;
    const QRect count = countRect(option, index);
    if (!isDefault && faces >= 2 && count.contains(event->pos()))
        QToolTip::showText(event->globalPos(), QString::number(faces) + QStringLiteral(" Schnitte"), view);
    else
        QToolTip::showText(event->globalPos(), index.data(Qt::ToolTipRole).toString(), view);
    return true;
}

// ---- FontFamilyList ----------------------------------------------------------------------------

FontFamilyList::FontFamilyList(FontPickerState& state, std::function<std::string()> selection,
                               std::function<void(const std::string&)> choose, QWidget* parent)
    : QFrame(parent, Qt::Popup), state_(state), selection_(std::move(selection)), choose_(std::move(choose)) {
    setObjectName(QStringLiteral("fontFamilyList"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(340);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Schrift suchen"));
    search_->setAccessibleName(QStringLiteral("Suchen"));
    search_->setClearButtonEnabled(true);
    column->addWidget(search_);

    list_ = new QListView(this);
    list_->setFixedHeight(380);
    // Qt then measures one row and uses its size for the rest, instead of asking for each family
    // of a long catalogue. The delegate's constant height is what permits this.
    list_->setUniformItemSizes(true);
    // Always there, so the rows keep their width when a search leaves too few of them to scroll.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The chosen row is the one named in the config, and the delegate marks it. Qt's own selection
    // would be a second mark that can differ. The keyboard's current row still works without it.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    // Made before the state's signals are connected to update() below. Qt calls slots in the order
    // of their connection, so the model has filtered again by the time update() counts its rows.
    model_ = new FontFamilyModel(state_, this);
    list_->setModel(model_);
    list_->setItemDelegate(new FontFamilyDelegate(selection_, this));
    column->addWidget(list_);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto* bottom = new QHBoxLayout;
    count_ = form::makeNoteLabel(QString(), this);
    count_->setWordWrap(false);
    load_ = new QPushButton(QStringLiteral("Schriftdatei laden …"), this);
    load_->setToolTip(QStringLiteral("OTF/TTF-Datei für Kelvaron laden, ohne sie im System zu installieren"));
    load_->setAutoDefault(false);
    bottom->addWidget(count_);
    bottom->addStretch(1);
    bottom->addWidget(load_);
    column->addLayout(bottom);

    message_ = form::makeNoteLabel(QString(), this);
    message_->setObjectName(QStringLiteral("fontImportMessage"));
    column->addWidget(message_);

    // textEdited reports the user's typing but not setText(), so update() can write the field
    // without sending the text back to the state.
    connect(search_, &QLineEdit::textEdited, &state_, [this](const QString& t) { state_.setSearch(t); });
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& i) { chooseRow(i.row()); });
    // From the keyboard: Return on a row of the list, or Return in the search field for the row under
    // the keyboard's cursor in the list, else the first family found.
    connect(list_, &QListView::activated, this, [this](const QModelIndex& i) { chooseRow(i.row()); });
    connect(search_, &QLineEdit::returnPressed, this, [this] {
        // With no match, Return leaves both the choice and the popup as they are.
        if (model_->rowCount() == 0) return;
        const QModelIndex current = list_->currentIndex();
        chooseRow(current.isValid() ? current.row() : 0);
    });
    connect(load_, &QPushButton::clicked, this, &FontFamilyList::importFont);
    for (auto signal : {&FontPickerState::familiesChanged, &FontPickerState::searchChanged,
                        &FontPickerState::importMessageChanged})
        connect(&state_, signal, this, &FontFamilyList::update);
    update();
}

// Matches against the whole catalogue, as in "12 von 240 Schriften".
QString FontFamilyList::countText() const {
    return QString::number(model_->rowCount()) + QStringLiteral(" von ") +
           QString::number(state_.families().size()) + QStringLiteral(" Schriften");
}

void FontFamilyList::update() {
    // While the user types, field and state already agree and the field is left alone: setText()
    // would send the cursor to the end. It is needed when the search is changed from elsewhere, as
    // importFiles() does when it clears it.
    if (search_->text() != state_.search()) search_->setText(state_.search());
    count_->setText(countText());
    const auto& message = state_.importMessage();
    message_->setText(message.value_or(QString()));
    message_->setVisible(message.has_value());
    // The import message appears, goes, and can have several lines, so the popup's height has to
    // follow.
    adjustSize();
}

void FontFamilyList::chooseRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    // The config is written first. Closing then goes through the state rather than hide(), so that
    // the row's handler does the hiding and the stored value stays true to what is on screen.
    choose_(model_->family(row).name);
    state_.setShowPicker(false);
}

void FontFamilyList::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // The catalogue is fetched at the first showing, not when the window is built. Later showings
    // reuse it; importFiles() replaces it.
    if (state_.families().empty()) state_.setFamilies(AppModel::fontCatalog());
    search_->setFocus();
    // Scrolled once the list has its size, so the chosen family sits in the middle.
    QTimer::singleShot(0, this, [this] {
        // -1 when the search hides the chosen family; the list then stays where it is.
        const int row = model_->rowOf(selection_());
        if (row >= 0) list_->scrollTo(model_->index(row), QAbstractItemView::PositionAtCenter);
        list_->viewport()->update();
    });
}

// Reached both by a click outside and by showPopup(false). In the first case writing false calls
// showPopup(), which finds the list already hidden; in the second the state is false already, so
// nothing is written and the two do not call each other in circles.
void FontFamilyList::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    // A click outside closes the popup; the state follows.
    if (state_.showPicker()) state_.setShowPicker(false);
}

void FontFamilyList::importFont() {
    QFileDialog dialog(window(), QStringLiteral("Schriftdateien werden in Kelvaron geladen, nicht systemweit "
                                                "installiert."));
    dialog.setObjectName(QStringLiteral("fontImportDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("Schriften (*.otf *.ttf *.ttc *.otc)"));
    // A popup closes when a dialog takes the focus; the list is to stay open for the result line.
    const bool wasOpen = state_.showPicker();
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // exec() runs an event loop of its own, in which hideEvent() may have written false. Writing
    // true shows the list again, after "cancel" as well, and before the import so that its message
    // lands in an open popup. A list that was closed beforehand stays closed.
    if (wasOpen && !state_.showPicker()) state_.setShowPicker(true);
    if (accepted) importFiles(dialog.selectedFiles());
}

void FontFamilyList::importFiles(const QStringList& files) {
    QStringList loaded;
    QStringList errors;
    for (const QString& file : files) {
        const std::filesystem::path from(file.toStdString());
        // Each file has its own try: one that cannot be read adds its error text, and the files
        // after it are still loaded.
        try {
            for (const std::string& name : AppModel::importFont(from)) loaded << QString::fromStdString(name);
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
    }
    // Before the new catalogue is published, because that makes the list draw the new families,
    // and Qt needs their files for it.
    tellQtOfProgramFonts();
    state_.setFamilies(AppModel::fontCatalog());
    QStringList lines;
    if (!loaded.isEmpty()) {
        // One file can bring several families and several files can be picked; the first family
        // loaded becomes the chart's font. If nothing was loaded, choice and search stay as they
        // were.
        choose_(loaded.front().toStdString());
        // A search typed earlier could hide the family just loaded.
        state_.setSearch(QString());
        lines << QStringLiteral("Geladen: ") + loaded.join(QStringLiteral(", "));
    }
    // Successes come first, then one entry per failed file: two good files and a bad one give
    // "Geladen: A, B" followed by the error on a new line.
    lines << errors;
    state_.setImportMessage(lines.join(QLatin1Char('\n')));
    list_->viewport()->update();
}

// ---- StylePickerRow ----------------------------------------------------------------------------

StylePickerRow::StylePickerRow(AppModel& model, TextRole role, QWidget* parent)
    : QWidget(parent), model_(model), role_(role) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    label_ = new QLabel(QStringLiteral("Schnitt ") + roleWord(role), this);
    picker_ = new QComboBox(this);
    label_->setBuddy(picker_);
    row->addWidget(label_);
    row->addWidget(picker_, 1);
    // `activated` comes from a choice by the user, not from setCurrentIndex(), so setFamily() can
    // move the index without writing to the config.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QVariant data = picker_->itemData(index);
        std::optional<std::string> face;
        // The entry "Automatisch" carries no data, so `face` stays empty, which is how the config
        // says that no face is fixed for this role.
        if (data.isValid()) face = data.toString().toStdString();
        form::editConfig(model_, [&](ChartConfig& c) { c.fontStyles[role_] = face; });
    });
}

QString StylePickerRow::roleWord(TextRole role) {
    // Without a default branch a compiler can warn when a new role lacks its word; the return
    // below serves values outside the enumeration.
    switch (role) {
    case TextRole::headline:
        return QStringLiteral("Überschrift");
    case TextRole::numbers:
        return QStringLiteral("Zahlen");
    case TextRole::labels:
        return QStringLiteral("Bezeichnungen");
    case TextRole::source:
        return QStringLiteral("Quelle");
    }
    return {};
}

// Names the face that automatic choice gives for this role, as in "Automatisch (Bold)", or a dash
// when there is none.
QString StylePickerRow::automaticTitle(TextRole role, const FontFamily& family) {
    const auto face = AppModel::automaticFace(role, family);
    return QStringLiteral("Automatisch (") +
           (face ? QString::fromStdString(face->styleName) : QStringLiteral("–")) + QStringLiteral(")");
}

void StylePickerRow::setFamily(const FontFamily& family) {
    // Clearing and refilling moves the current index several times; listeners must not take those
    // steps for changes.
    QSignalBlocker block(picker_);
    // refresh() calls this on each change of the config, whatever was changed. The entries are
    // rebuilt for another family only; the current index is set every time.
    if (family_ != family) {
        family_ = family;
        picker_->clear();
        // Must stay the first entry, since index 0 is the fallback below. With the faces Regular,
        // Bold and Italic the list becomes: 0 automatic, 1 separator, 2 Regular, 3 Bold, 4
        // separator, 5 Italic.
        picker_->addItem(automaticTitle(role_, family)); // no data: none
        picker_->insertSeparator(picker_->count());
        for (const FontFace& f : family.faces)
            if (!f.italic)
                picker_->addItem(QString::fromStdString(f.styleName), QString::fromStdString(f.styleName));
        const bool anyItalic =
            std::any_of(family.faces.begin(), family.faces.end(), [](auto& f) { return f.italic; });
        if (anyItalic) {
            picker_->insertSeparator(picker_->count());
            for (const FontFace& f : family.faces)
                if (f.italic)
                    picker_->addItem(QString::fromStdString(f.styleName),
                                     QString::fromStdString(f.styleName));
        }
    }
    const auto& face = model_.config().fontStyles[role_];
    // A face that this family does not offer, such as one chosen under another family, is shown as
    // "Automatisch". The config entry itself is not touched here.
    int index = 0;
    if (face) {
        const int found = picker_->findData(QString::fromStdString(*face));
        if (found >= 0) index = found;
    }
    picker_->setCurrentIndex(index);
}

// ---- FontPickerRow -----------------------------------------------------------------------------

FontPickerRow::FontPickerRow(AppModel& model, int labelWidth, QWidget* parent)
    : QWidget(parent), model_(model), state_(this) {
    setObjectName(QStringLiteral("fontPickerRow"));
    // Before refresh() at the end, which sets the button's text in the chosen family's own face.
    tellQtOfProgramFonts();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    std::vector<QLabel*> labels;
    auto* fontRow = new QHBoxLayout;
    fontRow->setSpacing(12);
    auto* title = new QLabel(QStringLiteral("Schriftart"), this);
    labels.push_back(title);
    // A long family name is cut with "…" rather than pushing the form out of its pane.
    button_ = new ElidingButton<QToolButton>(this);
    button_->setObjectName(QStringLiteral("fontButton"));
    button_->setToolTip(QStringLiteral("Schriftart für Überschrift, Legende und Quelle"));
    // The button is at most as wide as its text and may shrink below that, which is when the
    // eliding sets in.
    button_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setLayoutDirection(Qt::RightToLeft); // the up-down chevron after the name
    QIcon chevron = Theme::icon(QStringLiteral("arrow-down"), QStringLiteral("go-down"));
    button_->setIcon(chevron);
    button_->setIconSize(QSize(10, 10));
    title->setBuddy(button_);
    fontRow->addWidget(title);
    fontRow->addWidget(button_);
    fontRow->addStretch(1);
    column->addLayout(fontRow);

    for (TextRole role : kTextRoles) {
        auto* picker = new StylePickerRow(model_, role, this);
        pickers_.push_back(picker);
        labels.push_back(picker->label());
        column->addWidget(picker);
    }
    reset_ = new QToolButton(this);
    reset_->setText(QStringLiteral("Alle Schnitte auf Automatisch"));
    reset_->setAutoRaise(true);
    column->addWidget(reset_, 0, Qt::AlignLeft);

    warningRow_ = new QWidget(this);
    auto* warnLayout = new QHBoxLayout(warningRow_);
    warnLayout->setContentsMargins(0, 0, 0, 0);
    warnLayout->setSpacing(6);
    const QColor orange(0xFF, 0x95, 0x00);
    auto* symbol = new QLabel(warningRow_);
    symbol->setPixmap(form::symbolPixmap(form::LineSymbol::warning, 14, orange, devicePixelRatioF()));
    warning_ = new QLabel(warningRow_);
    warning_->setObjectName(QStringLiteral("fontWarning"));
    warning_->setWordWrap(true);
    warning_->setFont(form::calloutFont(warning_->font()));
    QPalette pal = warning_->palette();
    pal.setColor(QPalette::WindowText, orange);
    warning_->setPalette(pal);
    warnLayout->addWidget(symbol, 0, Qt::AlignTop);
    warnLayout->addWidget(warning_, 1);
    column->addWidget(warningRow_);

    // The caller's width is a minimum. With 80 given and labels of 70 and 110, all become 110
    // wide, so the controls start on one line. This has to wait until the role pickers have added
    // their labels.
    int width = labelWidth;
    for (QLabel* l : labels) width = std::max(width, l->sizeHint().width());
    for (QLabel* l : labels) l->setFixedWidth(width);

    // The click only turns the state around; the popup opens and closes in the handler of
    // showPickerChanged, the same way as for any other writer of the state.
    connect(button_, &QToolButton::clicked, this, [this] { state_.setShowPicker(!state_.showPicker()); });
    connect(reset_, &QToolButton::clicked, this,
            [this] { form::editConfig(model_, [](ChartConfig& c) { c.fontStyles = FontStyles{}; }); });
    connect(&state_, &FontPickerState::showPickerChanged, this, [this] { showPopup(state_.showPicker()); });
    connect(&model_, &AppModel::configChanged, this, &FontPickerRow::refresh);
    refresh();
}

// The list is deleted here rather than left to QWidget's destructor, which runs after the member
// state_ is gone, while the list still refers to it. list_ is null before the deletion starts, so
// showPopup(false) returns without touching the dying list.
FontPickerRow::~FontPickerRow() {
    // Hiding the popup on its way out writes the state, whose handler must no longer reach it.
    delete std::exchange(list_, nullptr);
}

// The default family counts as installed even if the catalogue does not know it. refresh() applies
// the same rule to its warning, so the two must be changed together.
bool FontPickerRow::familyInstalled() const {
    const std::string& name = model_.config().fontFamily;
    return name == defaultFamily || AppModel::fontFamily(name).has_value();
}

void FontPickerRow::refresh() {
    const ChartConfig& c = model_.config();
    const auto family = AppModel::fontFamily(c.fontFamily);
    const bool installed = c.fontFamily == defaultFamily || family.has_value();
    // A missing family cannot show its own face, so its name appears in the row's ordinary font.
    button_->setFont(installed ? familyFont(c.fontFamily, 13) : font());
    button_->setText(withoutMnemonics(QString::fromStdString(family ? family->displayName : c.fontFamily)));

    // Not the same as `installed`: if the default family is missing from the catalogue there is no
    // warning, but there are no faces to offer either, and the pickers hide.
    const bool faces = installed && family.has_value();
    for (StylePickerRow* p : pickers_) {
        p->setVisible(faces);
        if (faces) p->setFamily(*family);
    }
    // Offered only when at least one role has a fixed face, since otherwise there is nothing to
    // reset.
    reset_->setVisible(faces && c.fontStyles != FontStyles{});
    warningRow_->setVisible(!installed);
    if (!installed)
        warning_->setText(
            breakableAnywhere(QStringLiteral("„") + QString::fromStdString(c.fontFamily) +
                              QStringLiteral("“ ist auf diesem Computer nicht installiert. Es wird "
                                             "Source Sans Pro verwendet.")));
    // The check mark is read from the config while painting, so the list needs a repaint to move
    // it. There is no list until the popup was first opened.
    if (list_) list_->listView()->viewport()->update();
}

void FontPickerRow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // With this argument each showing of the row opens the popup a second later. The timer is tied
    // to the row and does not fire once the row is gone.
    if (model_.arguments().contains(QStringLiteral("--show-fonts")))
        QTimer::singleShot(1000, this, [this] { state_.setShowPicker(true); });
}

void FontPickerRow::showPopup(bool show) {
    if (!show) {
        if (list_ && list_->isVisible()) list_->hide();
        return;
    }
    if (!list_) {
        // A top-level popup of the window, kept for the row's lifetime so that it opens quickly again.
        list_ = new FontFamilyList(
            state_, [this] { return model_.config().fontFamily; },
            [this](const std::string& name) {
                form::editConfig(model_, [&](ChartConfig& c) { c.fontFamily = name; });
            },
            this);
    }
    // Position and screen limits below are worked out from the list's size, so it has to be
    // settled first.
    list_->adjustSize();
    // Under the button, its right edge at the button's right edge.
    const QPoint anchor = button_->mapToGlobal(QPoint(button_->width(), button_->height()));
    // The list is a top-level window and is placed in screen coordinates. With the button's right
    // edge at 900 and the list 340 wide, its left edge is at 560, four pixels below the button.
    QPoint at(anchor.x() - list_->width(), anchor.y() + 4);
    if (const QScreen* screen = button_->screen()) {
        const QRect area = screen->availableGeometry();
        // std::clamp requires its lower bound not to exceed the upper one. On a screen narrower
        // than the list the inner max keeps that true, and the list starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - list_->width())));
        // No room below: the list goes above the button instead. With the screen ending at 1079,
        // the button from 876 to 900 and a height of 480, 904 + 480 is too far down, so the top
        // becomes 876 - 480 - 4 = 392. It never starts above the usable area.
        if (at.y() + list_->height() > area.bottom())
            at.setY(std::max(area.top(), button_->mapToGlobal(QPoint(0, 0)).y() - list_->height() - 4));
    }
    // Moved before it is shown, so that it does not appear at its old place first.
    list_->move(at);
    list_->show();
    list_->raise();
}

} // namespace kelvaron
