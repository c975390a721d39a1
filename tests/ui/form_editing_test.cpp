// Editing in the form while the model revalidates and the form updates: the field being typed in
// keeps focus, cursor and selection; a dragged slider writes each step once and the store once.
#include "form_fixture.h"
#include "ui/settings/data_section.h"
#include "ui/settings/form_style.h"
#include "ui/settings/kind_sections.h"
#include "ui/settings/segment_row.h"
#include "ui/settings/slider_row.h"
#include "ui/settings/text_section.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace kelvaron::testing {
namespace {

// Sends key, click and slider events to the form and compares its widgets with the model's
// document afterwards. The base fixture provides a cleared store, a new model and a view bound to
// it; this class adds a shown and active window, which the focus checks need. Changes run both
// ways: typing and dragging write the document, while setConfig, addSegment and open on the model
// stand for changes made outside the field being edited.
class EditingTest : public FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        view->resize(420, 500);
        view->show();
        QApplication::setActiveWindow(view.get());
        // hasFocus() holds only in an active window, so if the window is not activated the failure
        // appears here and the test body does not run.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
};

TEST_F(EditingTest, TypingKeepsFocusAndCursorWhileTheLinesChange) {
    show(ChartKind::pie);
    form::DataSection* data = view->dataSection();
    form::SegmentRow* row = data->rows()[1];
    QLineEdit* field = row->valueField();
    field->setFocus();
    field->setCursorPosition(1); // "3|0"
    ASSERT_TRUE(field->hasFocus());

    // The x goes in at position 1 of "30", which gives "3x0" and moves the cursor to 2; the bad
    // text reaches the document as typed.
    QTest::keyClicks(field, "x");
    EXPECT_EQ(model->config().segments[1].value, "3x0");
    EXPECT_FALSE(data->errorTexts().isEmpty()) << "the validation reports the bad value under the rows";
    EXPECT_EQ(data->sumValue()->text(), QStringLiteral("–"));
    EXPECT_EQ(data->rows()[1], row) << "the row keeps its widgets";
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 2);

    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(model->config().segments[1].value, "30");
    EXPECT_TRUE(data->errorTexts().isEmpty());
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 1);

    // A change from elsewhere (a menu, a style) while a selection is up leaves the selection.
    field->setSelection(0, 2);
    // setConfig takes a whole document, so the change starts from a copy of the current one; the
    // row's "30" stays the same and only showHeadline differs.
    ChartConfig c = model->config();
    c.showHeadline = true;
    model->setConfig(c);
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectionStart(), 0);
    EXPECT_EQ(field->selectedText(), QStringLiteral("30"));

    // Typing over the selection replaces it as usual.
    QTest::keyClicks(field, "25");
    EXPECT_EQ(model->config().segments[1].value, "25");
    EXPECT_TRUE(field->hasFocus());
}

TEST_F(EditingTest, TextFieldsKeepTheirCursorAndRowsTheirIdentity) {
    show(ChartKind::bar, [](ChartConfig& c) {
        c.showHeadline = true;
        c.headline = "Umsatz";
    });
    QLineEdit* headline = view->textSection()->headline();
    headline->setFocus();
    headline->setCursorPosition(3);
    // Six characters typed at position 3 of "Umsatz" put the cursor at 9.
    QTest::keyClicks(headline, " 2026 ");
    EXPECT_EQ(model->config().headline, "Ums 2026 atz") << "written as typed, blanks and all";
    EXPECT_EQ(headline->cursorPosition(), 9);
    EXPECT_TRUE(headline->hasFocus());

    // Adding a row keeps the widgets of the others.
    const std::vector<form::SegmentRow*> before = view->dataSection()->rows();
    model->addSegment();
    const std::vector<form::SegmentRow*> after = view->dataSection()->rows();
    // Has to stop the test on failure: std::equal reads as many elements from `after` as `before`
    // holds, and after[3] is used below.
    ASSERT_EQ(after.size(), 5u);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_TRUE(headline->hasFocus());
    EXPECT_TRUE(after[3]->moveDownAction()->isEnabled()) << "the former last row can move down now";
}

TEST_F(EditingTest, ScrollPositionStaysWhileEditing) {
    show(ChartKind::column);
    QScrollBar* bar = view->scrollArea()->verticalScrollBar();
    // setValue limits to the maximum, so with a shorter range 200 could not be reached and the
    // checks below would fail for the wrong reason.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    QCheckBox* baseline = view->barSection()->baseline();
    baseline->click();
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 200);
    model->open(ChartKind::line);
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 200);
}

TEST_F(EditingTest, DraggingASliderWritesEachStepOnceAndTheStoreOnceAfterwards) {
    show(ChartKind::line);
    model->saveNow();
    QSettings store(QStringLiteral("Kelvaron"), QStringLiteral("Kelvaron"));
    const QString key = QStringLiteral("kelvaron.config.line.v1");
    const QByteArray storedBefore = store.value(key).toByteArray();

    form::SliderRow* width = view->lineSection()->lineWidth();
    QSlider* slider = width->slider();
    QSignalSpy writes(model.get(), &AppModel::configChanged);
    slider->setSliderDown(true);
    const int steps = 12;
    for (int i = 0; i < steps; ++i) {
        slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_TRUE(slider->isSliderDown()) << "the form does not take the slider from the hand";
        EXPECT_EQ(width->field()->text(), width->fieldText(model->config().lineWidth));
    }
    EXPECT_EQ(writes.count(), steps) << "one document per step";
    EXPECT_DOUBLE_EQ(model->config().lineWidth, 8.0 + steps * 0.5);

    // A change from elsewhere while the slider is held does not pull the handle from under the
    // hand; letting go shows the document's value.
    const int held = slider->value();
    ChartConfig other = model->config();
    other.lineWidth = 30;
    model->setConfig(other);
    EXPECT_EQ(slider->value(), held);
    slider->setSliderDown(false);
    EXPECT_EQ(slider->value(), 60) << "30 in steps of 0.5";
    other.lineWidth = 8.0 + steps * 0.5;
    model->setConfig(other);

    // Nothing is written while steps come; the one write follows the last step.
    store.sync();
    EXPECT_EQ(store.value(key).toByteArray(), storedBefore);
    EXPECT_TRUE(model->isSavePending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isSavePending(); }, 30000));
    store.sync();
    const QByteArray storedAfter = store.value(key).toByteArray();
    EXPECT_NE(storedAfter, storedBefore);
    EXPECT_TRUE(storedAfter.contains("\"lineWidth\":14")) << storedAfter.toStdString();
}

} // namespace
} // namespace kelvaron::testing
