// The font picker of the section "Texte": FontPickerRow (the font button, one face picker per text
// role, the reset of the faces, the warning for a family that is not installed), FontFamilyList (the
// searchable popup list of families with the loading of font files) and their view state
// FontPickerState, the one piece of interface state kept outside AppModel.
#pragma once

#include "model/chart_config.h"
#include "render/font_family.h"
#include "ui/long_text.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace kelvaron {

class AppModel;

namespace form {
class ToneLabel;
}

// Lives as long as its FontPickerRow. Every setter notifies, also for an equal value.
class FontPickerState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool showPicker() const { return showPicker_; }
    void setShowPicker(bool value);
    // The catalogue as last loaded: on the first opening of the list and after each import.
    const std::vector<FontFamily>& families() const { return families_; }
    void setFamilies(std::vector<FontFamily> value);
    const QString& search() const { return search_; }
    void setSearch(QString value);
    // The result lines of the last import.
    const std::optional<QString>& importMessage() const { return importMessage_; }
    void setImportMessage(std::optional<QString> value);

signals:
    void showPickerChanged();
    void familiesChanged();
    void searchChanged();
    void importMessageChanged();

private:
    bool showPicker_ = false;
    std::vector<FontFamily> families_;
    QString search_;
    std::optional<QString> importMessage_;
};

// The families of the list for a search: all of them for a search of only blanks and tabs, else those
// whose shown or real name contains the trimmed search, ignoring case. Indices into `families`.
std::vector<int> filteredFamilies(const std::vector<FontFamily>& families, const QString& search);

// The rows of the family list: the filtered families of the state, one per row.
class FontFamilyModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { FamilyNameRole = Qt::UserRole + 1, FaceCountRole };
    explicit FontFamilyModel(FontPickerState& state, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const FontFamily& family(int row) const;
    // The row of the family with this name among the shown ones, or −1.
    int rowOf(const std::string& name) const;
    void refilter();

private:
    FontPickerState& state_;
    std::vector<int> rows_;
};

// The popup list. `selection` reads and `choose` writes the chosen family name (the row binds them
// to the document's family).
class FontFamilyList : public QFrame {
    Q_OBJECT
public:
    FontFamilyList(FontPickerState& state, std::function<std::string()> selection,
                   std::function<void(const std::string&)> choose, QWidget* parent = nullptr);

    // Loads the chosen font files (open dialog), reloads the catalogue and reports in importMessage.
    void importFont();
    // The import of files already chosen; importFont() after its dialog.
    void importFiles(const QStringList& files);
    // The count line, "n von m Schriften".
    QString countText() const;
    // Selects the family of a row as a click does.
    void chooseRow(int row);

    QLineEdit* searchField() const { return search_; }
    QListView* listView() const { return list_; }
    FontFamilyModel* familyModel() const { return model_; }
    QLabel* countLabel() const { return count_; }
    QPushButton* loadButton() const { return load_; }
    form::ToneLabel* messageLabel() const { return message_; }
    const std::string selection() const { return selection_(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void update();

    FontPickerState& state_;
    std::function<std::string()> selection_;
    std::function<void(const std::string&)> choose_;
    QLineEdit* search_ = nullptr;
    QListView* list_ = nullptr;
    FontFamilyModel* model_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* load_ = nullptr;
    form::ToneLabel* message_ = nullptr;
};

// Paints one family row: the check mark, the name in its own family at 15 points, "Standard" or the
// number of faces, and the tinted background of the chosen family.
class FontFamilyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    FontFamilyDelegate(std::function<std::string()> selection, QObject* parent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    QRect countRect(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    std::function<std::string()> selection_;
};

// The face picker of one text role: "Automatisch (…)", then the upright faces, then the italic ones.
class StylePickerRow : public QWidget {
    Q_OBJECT
public:
    StylePickerRow(AppModel& model, TextRole role, QWidget* parent = nullptr);
    // Fills the options for a family and selects the document's face name of the role.
    void setFamily(const FontFamily& family);
    static QString roleWord(TextRole role);
    // "Automatisch (" + the face the role gets without a choice, or "–", + ")".
    static QString automaticTitle(TextRole role, const FontFamily& family);

    QLabel* label() const { return label_; }
    QComboBox* picker() const { return picker_; }

private:
    AppModel& model_;
    TextRole role_;
    QLabel* label_ = nullptr;
    QComboBox* picker_ = nullptr;
    std::optional<FontFamily> family_;
};

class FontPickerRow : public QWidget {
    Q_OBJECT
public:
    // `labelWidth` is the label column of the form, so the row's labels line up with the others.
    FontPickerRow(AppModel& model, int labelWidth, QWidget* parent = nullptr);
    ~FontPickerRow() override;

    // Brings the button, the face pickers, the reset button and the warning up to date.
    void refresh();
    // Whether the document's family counts as installed.
    bool familyInstalled() const;

    FontPickerState& state() { return state_; }
    QToolButton* fontButton() const { return button_; }
    // The popup, made when it first opens; null before.
    FontFamilyList* familyList() const { return list_; }
    const std::vector<StylePickerRow*>& stylePickers() const { return pickers_; }
    QToolButton* resetButton() const { return reset_; }
    QLabel* warningLabel() const { return warning_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPopup(bool show);

    AppModel& model_;
    FontPickerState state_;
    ElidingButton<QToolButton>* button_ = nullptr;
    FontFamilyList* list_ = nullptr;
    std::vector<StylePickerRow*> pickers_;
    QToolButton* reset_ = nullptr;
    QWidget* warningRow_ = nullptr;
    QLabel* warning_ = nullptr;
    std::optional<FontFamily> shownFamily_;
};

} // namespace kelvaron
