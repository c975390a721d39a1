// ContentView: switches between the start page and the editor as the open chart kind changes.
#include "ui/content_view.h"

#include "app/app_model.h"
#include "ui/editor_view.h"
#include "ui/overview_view.h"

namespace kelvaron {

ContentView::ContentView(AppModel& model, QWidget* parent) : QStackedWidget(parent), model_(model) {
    overview_ = new OverviewView(model_, this);
    addWidget(overview_);
    connect(&model_, &AppModel::screenChanged, this, &ContentView::showScreen);
    showScreen();
}

EditorView* ContentView::editor() const {
    return editor_.data();
}

void ContentView::showScreen() {
    if (model_.screen()) {
        if (!editor_) {
            editor_ = new EditorView(model_, this);
            addWidget(editor_);
        }
        setCurrentWidget(editor_);
    } else {
        setCurrentWidget(overview_);
        // Leaving the editor drops it with its sheets; the next visit builds it from the model.
        if (editor_) {
            removeWidget(editor_);
            editor_->deleteLater();
            editor_ = nullptr;
        }
    }
}

} // namespace kelvaron
