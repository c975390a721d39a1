// StyleSection: the section "Vorlage" at the top of the settings form: the menu that applies a style
// template, the buttons that save the look, import style files and open the style manager, and the
// status line of the style operations.
#pragma once

#include "ui/long_text.h"
#include "ui/settings/form_section.h"

#include <QPushButton>
#include <QString>

class QMenu;
class QToolButton;

namespace kelvaron {

struct ChartStyle;

namespace form {
class ToneLabel;
}

class StyleSection : public form::FormSection {
    Q_OBJECT
public:
    explicit StyleSection(AppModel& model, QWidget* parent = nullptr);
    void refresh() override;

    // The title of a style in the apply menu: its name, with " (Standard)" for the default style.
    static QString menuTitle(const ChartStyle& style, const AppModel& model);

    QPushButton* applyButton() const { return apply_; }
    QMenu* applyMenu() const { return menu_; }
    QToolButton* saveLookButton() const { return saveLook_; }
    QToolButton* importButton() const { return import_; }
    QToolButton* manageButton() const { return manage_; }
    form::ToneLabel* messageLabel() const { return message_; }

private:
    void rebuildMenu();

    ElidingButton<QPushButton>* apply_ = nullptr;
    QMenu* menu_ = nullptr;
    QToolButton* saveLook_ = nullptr;
    QToolButton* import_ = nullptr;
    QToolButton* manage_ = nullptr;
    form::ToneLabel* message_ = nullptr;
};

} // namespace kelvaron
