// SettingsView: the settings form of the open chart (its sections arrive one by one).
#include "ui/settings_view.h"

#include "app/app_model.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace kelvaron {

SettingsView::SettingsView(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(new QWidget);
    layout->addWidget(scroll);
}

} // namespace kelvaron
