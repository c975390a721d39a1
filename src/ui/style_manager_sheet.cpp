// StyleManagerSheet: the style manager dialog (its list arrives with the style manager itself).
#include "ui/style_manager_sheet.h"

#include "app/app_model.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace kelvaron {

StyleManagerSheet::StyleManagerSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Vorlagen verwalten"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace kelvaron
