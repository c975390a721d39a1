// ExportSheet: the export dialog (its controls arrive with the export sheet itself).
#include "ui/export_sheet.h"

#include "app/app_model.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace kelvaron {

ExportSheet::ExportSheet(AppModel& model, QWidget* parent) : QDialog(parent), model_(model) {
    setWindowTitle(QStringLiteral("Video exportieren"));
    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace kelvaron
