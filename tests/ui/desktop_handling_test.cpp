// The window under real key, wheel and mouse events as a desktop user works it: the menu shortcuts
// from every place that holds the focus, the wheel over the form, long texts at the narrowest pane,
// the Tab order through the form and a click on the time track.
#include "app/playback.h"
#include "render/fonts.h"
#include "support/test_fonts.h"
#include "ui/content_view.h"
#include "ui/editor_view.h"
#include "ui/export_sheet.h"
#include "ui/font_picker.h"
#include "ui/format_picker.h"
#include "ui/preview_view.h"
#include "ui/settings/animation_section.h"
#include "ui/settings/button_row.h"
#include "ui/settings/data_section.h"
#include "ui/settings/kind_sections.h"
#include "ui/settings/segment_row.h"
#include "ui/settings/slider_row.h"
#include "ui/settings/text_section.h"
#include "ui/settings_view.h"
#include "ui/style_manager_sheet.h"
#include "ui/style_row.h"
#include "ui/theme.h"
#include "ui/transport_bar.h"
#include "ui_fixture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSplitter>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QtTest/qtestspontaneevent.h>
#include <functional>
#include <gtest/gtest.h>

namespace kelvaron::testing {
namespace {

// The main window with the editor of a kind open, active, so that keys and shortcuts reach it.
struct EditorWindow : WindowFixture {
    // Playback is stopped once the document is open, so the clock stands still and a later change
    // of play state comes from the test's own input. Activation comes last and is waited for,
    // because shortcuts and key focus only work in the active window. A failure is an EXPECT, as
    // gtest's ASSERT macros cannot be used in a constructor.
    explicit EditorWindow(ChartKind kind = ChartKind::donut) {
        useTestFonts();
        model->open(kind);
        model->playback().setIsPlaying(false);
        settle();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    EditorView* editor() const { return window->content()->editor(); }
    SettingsView* form() const { return editor()->settingsView(); }
    QScrollArea* scroll() const { return form()->scrollArea(); }
    // The cast yields null if the text section's row is of another class; facePicker() and the
    // font button check use the result at once, so they rely on the row being a FontPickerRow.
    FontPickerRow* fontRow() const { return qobject_cast<FontPickerRow*>(form()->textSection()->fontRow()); }

    // Gives the form pane this width, the preview the rest.
    void setPaneWidth(int width) const {
        // The form is the splitter's first part. The sum of both parts is kept, so only the divide
        // moves: sizes {400, 800} and a width of 380 become {380, 820}. The second settle takes up
        // layout work that the first one leaves posted, before a caller measures anything.
        QSplitter* s = editor()->splitter();
        const QList<int> sizes = s->sizes();
        s->setSizes({width, sizes[0] + sizes[1] - width});
        settle();
        settle();
    }

    // One notch of the wheel (down unless `up`) at a point of `w`, delivered as the window delivers
    // the window system's events: to the widget under the pointer, marked spontaneous, so that focus
    // policies and the passing on to parents apply as they do for a real mouse.
    void wheel(QWidget* w, QPoint at, bool up = false) const {
        // childAt() wants window coordinates and returns the innermost visible child at the point,
        // or null where only the window itself lies. A control scrolled out of sight would
        // therefore lose the event to whatever is drawn there, which is why callers first bring it
        // into view.
        const QPoint inWindow = w->mapTo(window.get(), at);
        QWidget* under = window->childAt(inWindow);
        if (!under) under = window.get();
        const QPoint global = w->mapToGlobal(at);
        // The position is given twice, local to the receiver and global. An angle delta of 120 is
        // one notch of an ordinary wheel, positive for up; the empty pixel delta and the missing
        // scroll phase mark a plain mouse wheel and no touchpad.
        QWheelEvent event(under->mapFromGlobal(QPointF(global)), QPointF(global), QPoint(),
                          QPoint(0, up ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // QEvent has no public setter for this flag, so the helper class of QtTest sets it. It
        // must be set before notify(), which reads it while it delivers the event.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(under, &event);
        settle();
    }
};

// The face picker "Schnitt <word>" of the font row; the rows follow the roles' order.
QComboBox* facePicker(const EditorWindow& w, TextRole role) {
    // The role's numeric value is the index into the rows. A role without a row gives null rather
    // than a read past the end, and the tests assert on the result before they use it.
    const auto& rows = w.fontRow()->stylePickers();
    const size_t i = size_t(role);
    return i < rows.size() ? rows[i]->picker() : nullptr;
}

// Where to press a slider without asking it for another value: a press on the handle's centre
// gives the focus and leaves the value, while a press elsewhere on the track may move it.
QPoint sliderHandleCentre(QSlider* slider) {
    // The slider's own way of filling this option is protected, so the fields that place the
    // handle are copied by hand. Range and position belong together: with 0 to 100 and a position
    // of 25 the handle lies a quarter along its way, and a field left out would put it where the
    // defaults say.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_All;
    return slider->style()
        ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider)
        .center();
}

// ---- Menu shortcuts from every place that holds the focus -----------------------------------------

// Offscreen Qt uses the Windows key bindings, in which a line edit leaves Ctrl+E alone; with the X11
// bindings of a Linux desktop it claims Ctrl+E as "end of line" before any shortcut. This gives the
// line edits of a test the X11 claim (a filter on the field, which runs after the application's), and
// counts the Ctrl+E presses that reach them.
class X11LineEditKeys : public QObject {
public:
    // Counts real key presses only, not the override question that precedes each of them, so one
    // keystroke adds at most one, and adds nothing when a shortcut has taken the key.
    int presses = 0;
    // Qt asks the focus widget with a ShortcutOverride before it tries the shortcuts. Accepting it
    // claims the key, which then arrives as a normal KeyPress. The filter answers both steps: it
    // accepts the override but lets it pass on to the field, then counts the press and swallows
    // it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!qobject_cast<QLineEdit*>(watched)) return false;
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The whole combination is compared, so a plain E or Ctrl+Shift+E goes to the field
        // untouched.
        if (key->keyCombination() != QKeyCombination(Qt::CTRL | Qt::Key_E)) return false;
        if (event->type() == QEvent::KeyPress) ++presses;
        key->accept();
        // True ends the delivery, so the field does nothing more with the press; false for the
        // override leaves the field its own look at it, with the claim already set.
        return event->type() == QEvent::KeyPress;
    }
};

// Reaches line edits at any depth, also those inside spin boxes, but only the ones that exist at
// the time of the call; a field made later has no claim. The fields do not own the filter. Qt
// drops a destroyed filter object by itself, so a test may declare the filter after the window and
// lose it first.
void claimX11Keys(QWidget* root, X11LineEditKeys& filter) {
    for (QLineEdit* e : root->findChildren<QLineEdit*>()) e->installEventFilter(&filter);
}

// The widget is looked up by a function because the test builds a new window for each pass; a
// stored pointer would be left over from the previous one.
struct FocusPlace {
    const char* name;
    std::function<QWidget*(const EditorWindow&)> widget;
};

// The list is built once and outlives the windows, which works because the lambdas capture nothing
// and take the window at each call. The entries reach into fixed sections and the first data row,
// so they need a window whose document has these.
const std::vector<FocusPlace>& focusPlaces() {
    static const std::vector<FocusPlace> places = {
        {"text field", [](const EditorWindow& w) { return w.form()->textSection()->headline(); }},
        {"value field",
         [](const EditorWindow& w) { return w.form()->dataSection()->rows()[0]->valueField(); }},
        {"number field",
         [](const EditorWindow& w) { return w.form()->animationSection()->buildDuration()->field(); }},
        {"slider",
         [](const EditorWindow& w) { return w.form()->animationSection()->buildDuration()->slider(); }},
        {"picker", [](const EditorWindow& w) { return w.form()->donutSection()->center(); }},
        {"face picker", [](const EditorWindow& w) { return facePicker(w, TextRole::source); }},
        {"preview", [](const EditorWindow& w) { return w.editor()->previewView(); }},
        {"time slider", [](const EditorWindow& w) { return w.editor()->transportBar()->slider(); }},
        {"play button", [](const EditorWindow& w) { return w.editor()->transportBar()->playButton(); }},
    };
    return places;
}

// The action is fetched from the window under test for the same reason as the widget of a
// FocusPlace; the test spies on it to see the command itself and not just its effect.
struct Shortcut {
    const char* name;
    QKeyCombination keys;
    std::function<QAction*(const MainWindow&)> action;
};

// Nine places times four shortcuts make 36 windows. None can be reused: Ctrl+0 leaves the editor
// and so takes the place under test away, and the other commands change the sheet or the play
// state that the next pass reads.
TEST(MenuShortcuts, WorkFromEveryPlaceThatHoldsTheFocus) {
    const std::vector<Shortcut> shortcuts = {
        {"Strg+E", Qt::CTRL | Qt::Key_E, [](const MainWindow& m) { return m.exportAction(); }},
        {"Strg+P", Qt::CTRL | Qt::Key_P, [](const MainWindow& m) { return m.playPauseAction(); }},
        {"Strg+R", Qt::CTRL | Qt::Key_R, [](const MainWindow& m) { return m.restartAction(); }},
        {"Strg+0", Qt::CTRL | Qt::Key_0, [](const MainWindow& m) { return m.overviewAction(); }},
    };
    for (const FocusPlace& place : focusPlaces()) {
        for (const Shortcut& s : shortcuts) {
            SCOPED_TRACE(std::string(s.name) + " from the " + place.name);
            EditorWindow w;
            X11LineEditKeys x11;
            claimX11Keys(w.window.get(), x11);
            QWidget* target = place.widget(w);
            ASSERT_TRUE(target);
            w.scroll()->ensureWidgetVisible(target);
            // Only a place without any focus policy is changed, so that it can stand as a holder
            // of the focus; the others keep the policy the program gave them.
            target->setFocusPolicy(target->focusPolicy() == Qt::NoFocus ? Qt::ClickFocus
                                                                        : target->focusPolicy());
            target->setFocus(Qt::MouseFocusReason);
            ASSERT_TRUE(target->hasFocus());
            // Read before the key, since Ctrl+P toggles: the constructor stopped the clock, so the
            // check below expects it to run afterwards.
            const bool wasPlaying = w.model->playback().isPlaying();
            // The spy has to be connected before the key is sent. A count of exactly one catches a
            // shortcut that the field swallowed (0) as well as one that ran twice (2). For Ctrl+R
            // this count is the whole check, the other three also have an effect that is tested.
            QSignalSpy triggered(s.action(*w.window), &QAction::triggered);
            QTest::keyClick(target, s.keys.key(), s.keys.keyboardModifiers());
            WindowFixture::settle();
            EXPECT_EQ(triggered.count(), 1);
            if (s.keys.key() == Qt::Key_E) {
                EXPECT_TRUE(w.model->showExport());
            }
            if (s.keys.key() == Qt::Key_P) {
                EXPECT_NE(w.model->playback().isPlaying(), wasPlaying);
            }
            if (s.keys.key() == Qt::Key_0) {
                EXPECT_FALSE(w.model->screen().has_value());
            }
            // Closes the export sheet that Ctrl+E opened before the window is destroyed. After
            // Ctrl+0 the target's editor may be gone, so the target is not used from here on.
            w.model->setShowExport(false);
            WindowFixture::settle();
        }
    }
}

// The opposite of the test above: keys that belong to no enabled command must still do their work
// in the field, with the same X11 claim in place.
TEST(MenuShortcuts, LeaveFieldsTheirKeysWhereNoCommandTakesThem) {
    EditorWindow w;
    X11LineEditKeys x11;
    claimX11Keys(w.window.get(), x11);
    QLineEdit* field = w.form()->textSection()->headline();
    field->setFocus(Qt::MouseFocusReason);
    // With everything selected, the first typed letter replaces the headline the document came
    // with; otherwise the new text would be added to it.
    field->selectAll();
    QTest::keyClicks(field, "Umsatz 2026");
    EXPECT_EQ(w.model->config().headline, "Umsatz 2026");
    // Home and Shift+Right select the "U", "Ä" replaces it to make "Ämsatz 2026", and Ctrl+Z has
    // to bring back "Umsatz 2026". End and "!" then add to the restored text, so the last check
    // fails if either the undo or a cursor key went elsewhere.
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClicks(field, "Ä");
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, "!");
    EXPECT_EQ(w.model->config().headline, "Umsatz 2026!");

    // With invalid rows there is nothing to export: Ctrl+E is the field's own end-of-line again.
    ChartConfig c = w.model->config();
    // A value that is no number makes the row invalid, and the export action is disabled with it.
    // The ASSERT below holds this precondition fast, as with an enabled action the rest of the
    // test would ask the wrong question.
    c.segments[0].value = "abc";
    w.model->setConfig(c);
    WindowFixture::settle();
    ASSERT_FALSE(w.window->exportAction()->isEnabled());
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_E, Qt::ControlModifier);
    EXPECT_FALSE(w.model->showExport());
    // No Ctrl+E was sent before, so the one counted press is this one: the disabled action did not
    // take the key and it came through to the field.
    EXPECT_EQ(x11.presses, 1) << "the field has the key";
}

// ---- The wheel over the form ----------------------------------------------------------------------

struct WheelCase {
    const char* name;
    std::function<QWidget*(const EditorWindow&)> widget;
    // Whether the control takes the wheel once it has the focus.
    bool takesWheel;
};

// Each control goes through two phases in a window of its own: first the wheel turns over it while
// the focus is on the play button, then it is clicked and the wheel turns again. The model's whole
// config is compared, so a change to any setting would show, not only one to the control's own.
TEST(FormWheel, ScrollsTheFormOverEveryControlUntilTheControlHasTheFocus) {
    const std::vector<WheelCase> cases = {
        {"slider Aufbaudauer",
         [](const EditorWindow& w) { return w.form()->animationSection()->buildDuration()->slider(); }, true},
        {"picker Mitte", [](const EditorWindow& w) { return w.form()->donutSection()->center(); }, true},
        {"picker Schnitt Quelle", [](const EditorWindow& w) { return facePicker(w, TextRole::source); },
         true},
        {"picker Aufbau", [](const EditorWindow& w) { return w.form()->animationSection()->buildMode(); },
         true},
        {"number field",
         [](const EditorWindow& w) { return w.form()->animationSection()->buildDuration()->field(); }, false},
        {"value field",
         [](const EditorWindow& w) { return w.form()->dataSection()->rows()[1]->valueField(); }, false},
        {"text field", [](const EditorWindow& w) { return w.form()->textSection()->headline(); }, false},
    };
    for (const WheelCase& wc : cases) {
        SCOPED_TRACE(wc.name);
        EditorWindow w;
        QWidget* control = wc.widget(w);
        ASSERT_TRUE(control);
        QScrollBar* bar = w.scroll()->verticalScrollBar();
        // Without room to scroll the bar could not move, and the check that the wheel scrolls the
        // form would fail for a reason that has nothing to do with the control.
        ASSERT_GT(bar->maximum(), 0) << "the form is taller than its pane";
        // The vertical margin of 200 keeps the control away from the pane's edge, so that its
        // centre is really under the pointer.
        w.scroll()->ensureWidgetVisible(control, 0, 200);
        WindowFixture::settle();
        w.editor()->transportBar()->playButton()->setFocus(); // the focus is elsewhere
        const ChartConfig before = w.model->config();
        // At the lower end a notch down has nowhere to go. With a maximum of 900 and the bar at
        // 900 the wheel turns up; at any smaller value it turns down.
        const bool up = bar->value() == bar->maximum();
        const int scrolled = bar->value();
        const QPoint centre = control->rect().center();
        w.wheel(control, centre, up);
        EXPECT_NE(bar->value(), scrolled) << "the wheel scrolls the form";
        EXPECT_EQ(w.model->config(), before) << "and leaves the document as it was";
        EXPECT_FALSE(control->hasFocus()) << "the wheel gives no focus";

        // Given the focus by a click, the control takes the wheel.
        w.scroll()->ensureWidgetVisible(control, 0, 200);
        WindowFixture::settle();
        // The slider is pressed on its handle, so the click gives the focus without moving the
        // value; the other controls are clicked in the middle.
        if (auto* slider = qobject_cast<QSlider*>(control)) {
            QTest::mouseClick(slider, Qt::LeftButton, {}, sliderHandleCentre(slider));
        } else {
            // The click opens the picker's list; Escape closes it again, the choice unchanged.
            QTest::mouseClick(control, Qt::LeftButton, {}, control->rect().center());
            WindowFixture::settle();
            if (auto* combo = qobject_cast<QComboBox*>(control); combo && combo->view()->isVisible())
                QTest::keyClick(combo->view(), Qt::Key_Escape);
            // An open list is a window of its own and takes the activation with it. The main
            // window is made active again, so that the focus is back on the control before it is
            // checked.
            QApplication::setActiveWindow(w.window.get());
        }
        WindowFixture::settle();
        ASSERT_TRUE(control->hasFocus());
        // Taken after the click, so that whatever the click itself changed is not put down to the
        // wheel.
        const ChartConfig clicked = w.model->config();
        const int still = bar->value();
        // A notch shows as a change only if the control has a step left in that direction. The
        // centre picker is therefore turned up and the others down.
        w.wheel(control, control->rect().center(), control == w.form()->donutSection()->center());
        if (wc.takesWheel) {
            EXPECT_NE(w.model->config(), clicked) << "the focused control takes the wheel";
            // The form must stand still as well: a control that used the notch and also passed it
            // on to the scroll area would change both.
            EXPECT_EQ(bar->value(), still);
        } else {
            EXPECT_EQ(w.model->config(), clicked);
        }
    }
}

// ---- Long texts at the narrowest and the widest pane ------------------------------------------------

// Every shown widget inside `area`'s content ends inside its viewport (no horizontal scroll bar is
// there to reach the rest).
void expectInside(QAbstractScrollArea* area, QWidget* content, const std::string& where) {
    // Both widths are compared first: a content wider than the viewport means that some minimum
    // width has pushed the form out, even if no single child is found to stick out.
    QWidget* viewport = area->viewport();
    EXPECT_LE(content->width(), viewport->width()) << where;

    for (QWidget* w : content->findChildren<QWidget*>()) {
        // Hidden children keep old geometry, and windows such as a popup have coordinates of their
        // own; neither says anything about the form's layout. Visibility is asked relative to the
        // content and not to the screen.
        if (!w->isVisibleTo(content) || w->isWindow()) continue;
        // Nor is it cut off by its parent (a button row too short for its second line).
        EXPECT_TRUE(w->parentWidget()->rect().contains(w->geometry()))
            << where << ": " << w->metaObject()->className() << " \"" << w->objectName().toStdString()
            << "\" cut by its parent";
        // The right edge is one past the last pixel, so equality still fits: in a viewport 380
        // wide, a widget at x 300 with a width of 80 ends at 380 and passes, one pixel more fails.
        // Only this side is checked against the viewport, since the form scrolls vertically.
        const int right = w->mapTo(viewport, QPoint(w->width(), 0)).x();
        EXPECT_LE(right, viewport->width())
            << where << ": " << w->metaObject()->className() << " \"" << w->objectName().toStdString()
            << "\" " << w->accessibleName().toStdString();
    }
}

// The change is applied to the model of a fresh window, so it reaches the form the same way as any
// other change of the document.
struct LongText {
    const char* name;
    std::function<void(AppModel&)> apply;
};

// Four texts, two palettes and two widths give 16 windows. The narrow pane shows texts that push
// the layout apart; the wide one shows that the same layout still holds with room to spare.
TEST(LongTexts, KeepEveryControlInsideThePane) {
    const std::vector<LongText> texts = {
        {"300 digits",
         [](AppModel& m) {
             ChartConfig c = m.config();
             c.segments[0].value = std::string(300, '7');
             m.setConfig(c);
         }},
        {"200 letters",
         [](AppModel& m) {
             ChartConfig c = m.config();
             c.segments[0].value = std::string(200, 'x');
             m.setConfig(c);
         }},
        {"80-character style name",
         [](AppModel& m) {
             m.saveCurrentStyle("Vorlage" + std::string(73, 'W'));
             m.applyStyle(m.styles().back());
         }},
        {"60-character missing family",
         [](AppModel& m) {
             ChartConfig c = m.config();
             c.fontFamily = "Unbekannt" + std::string(51, 'G');
             m.setConfig(c);
         }},
    };
    // The palette belongs to the whole application, so it is kept here and put back after the
    // loops; otherwise tests that run later in the same process would start dark. Each palette is
    // set before its window is built.
    const QPalette light = QApplication::palette();
    for (bool dark : {false, true}) {
        QApplication::setPalette(dark ? Theme::darkPalette() : light);
        for (const LongText& t : texts) {
            for (int width : {380, 560}) {
                const std::string where =
                    std::string(t.name) + (dark ? ", dark" : ", light") + ", pane " + std::to_string(width);
                SCOPED_TRACE(where);
                EditorWindow w(ChartKind::pie);
                t.apply(*w.model);
                w.setPaneWidth(width);
                // Has to be checked on its own: if a long text forced the pane wider than asked,
                // its children would fit into the wider pane and expectInside() would find
                // nothing.
                EXPECT_EQ(w.form()->width(), width);
                expectInside(w.scroll(), w.scroll()->widget(), where);
            }
        }
    }
    QApplication::setPalette(light);
}

// Cutting is a matter of display only. The test compares what is drawn with what is stored, first
// in the model, then on the font button and in the style manager's rows.
TEST(LongTexts, AreCutWithAnEllipsisAndShownWholeInTheTooltipButStayWhole) {
    EditorWindow w(ChartKind::pie);
    // Seven letters and 73 more make 80 characters; the family name below has 9 + 51 = 60. The
    // style just saved is taken to be the last of the model's list.
    const std::string name = "Vorlage" + std::string(73, 'W');
    w.model->saveCurrentStyle(name);
    w.model->applyStyle(w.model->styles().back());
    ChartConfig c = w.model->config();
    c.fontFamily = "Unbekannt" + std::string(51, 'G');
    w.model->setConfig(c);
    w.setPaneWidth(380);
    EXPECT_EQ(w.model->styles().back().name, name) << "the stored name stays whole";
    EXPECT_EQ(w.model->config().fontFamily, c.fontFamily);
    // An unchecked cast, as fontButton() hands the button out as its base type. If the font row
    // builds its button from another class, this line has to change with it.
    auto* font = static_cast<ElidingButton<QToolButton>*>(w.fontRow()->fontButton());
    EXPECT_TRUE(font->isElided());
    // U+2026 is the single ellipsis character, not three full stops. shownText() is the cut form,
    // while text() below still gives the whole name.
    EXPECT_TRUE(font->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(font->text(), QString::fromStdString(c.fontFamily));

    // The style manager: each row's name is cut, its buttons stay in the list.
    w.model->setShowStyles(true);
    WindowFixture::settle();
    StyleManagerSheet* sheet = w.editor()->styleManagerSheet();
    ASSERT_TRUE(sheet);
    // A few more rounds, so that the sheet and its rows have their final geometry before their
    // edges are measured.
    for (int i = 0; i < 5; ++i) WindowFixture::settle();
    // Counts the rows that carry the long name. Without the final check for one, a list that lacks
    // this row would skip the isElided() test and pass.
    int long_ = 0;
    for (StyleRow* row : sheet->rows()) {
        auto* label = static_cast<ElidedLabel<QLabel>*>(row->nameLabel());
        if (label->text() == QString::fromStdString(name)) {
            ++long_;
            EXPECT_TRUE(label->isElided());
        }
        QWidget* list = row->parentWidget();
        for (QWidget* b :
             {static_cast<QWidget*>(row->applyButton()), static_cast<QWidget*>(row->actionsButton())}) {
            // The edge is measured in the sheet's coordinates, then against the row's parent: in a
            // sheet 520 wide the buttons may end at 500 at most, and they must not run out of the
            // list either.
            const int right = b->mapTo(sheet, QPoint(b->width(), 0)).x();
            EXPECT_LE(right, sheet->width() - 20) << "inside the sheet's inset";
            EXPECT_LE(b->mapTo(list, QPoint(b->width(), 0)).x(), list->width());
        }
    }
    EXPECT_EQ(long_, 1);
}

// ---- Tab order -------------------------------------------------------------------------------------

TEST(TabOrder, RunsThroughTheFormAsDrawnWithANewRowInItsPlace) {
    EditorWindow w(ChartKind::pie);
    // Qt chains widgets in the order of their creation, so a row added later stands at the end of
    // the chain unless it is moved into place. That makes the fourth row the telling one for this
    // test.
    w.model->addSegment();
    WindowFixture::settle();
    QWidget* content = w.scroll()->widget();
    const auto& rows = w.form()->dataSection()->rows();
    ASSERT_EQ(rows.size(), 4u);

    // Tab from the toolbar's first button: across the toolbar, then into the form at its top, down
    // through it in one run, and on to the preview and the transport bar.
    QWidget* toolbarStart = w.editor()->overviewButton();
    toolbarStart->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> before, visited, after;
    // The walk normally ends when the focus comes back to where it started, since the Tab order is
    // a ring. The bound of 300 only keeps a chain that never returns there from looping forever.
    for (int i = 0; i < 300; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* f = QApplication::focusWidget();
        if (!f || f == toolbarStart) break;
        // A spin box's line edit stands for its spin box.
        if (QWidget* p = f->parentWidget(); p && p->focusProxy() == f) f = p;
        // The stops are sorted by what has been seen so far: outside the form they count as before
        // it until the first form widget is met, and as after it from then on. A form widget that
        // follows once something stands in `after` means the run was broken.
        if (content->isAncestorOf(f)) {
            ASSERT_TRUE(after.empty()) << "the form is one run of the Tab order";
            visited.push_back(f);
        } else {
            (visited.empty() ? before : after).push_back(f);
        }
    }
    for (QWidget* f : before)
        EXPECT_TRUE(w.editor()->isAncestorOf(f) &&
                    f->mapTo(w.editor(), QPoint()).y() < w.form()->mapTo(w.editor(), QPoint()).y())
            << "only the toolbar comes before the form";
    for (size_t i = 1; i < before.size(); ++i)
        EXPECT_GT(before[i]->mapTo(w.editor(), QPoint()).x(), before[i - 1]->mapTo(w.editor(), QPoint()).x())
            << "the toolbar left to right";
    // The loops below compare neighbours and would pass on an empty or very short run, so a
    // minimum length is required first.
    ASSERT_GT(visited.size(), 20u);

    // Positions are taken in the content's coordinates. Tabbing may scroll the form to the focused
    // widget, but within the content a widget keeps its place.
    auto top = [&](QWidget* x) { return x->mapTo(content, QPoint(0, 0)).y(); };
    auto centre = [&](QWidget* x) { return x->mapTo(content, x->rect().center()); };
    EXPECT_LT(top(visited.front()), top(w.form()->dataSection())) << "the Vorlage section first";
    for (size_t i = 1; i < visited.size(); ++i) {
        QWidget* a = visited[i - 1];
        QWidget* b = visited[i];
        // Two widgets are on one line if their centres differ by less than half the first one's
        // height. With a height of 30, centres at 100 and 110 are one line, so the next must lie
        // further right; 100 and 140 are two lines, and there only the step down counts, so x may
        // jump back to the left.
        const bool sameLine = std::abs(centre(a).y() - centre(b).y()) < a->height() / 2;
        const bool onward = sameLine ? centre(b).x() > centre(a).x() : centre(b).y() > centre(a).y();
        EXPECT_TRUE(onward) << i << ": " << a->metaObject()->className() << " \""
                            << a->accessibleName().toStdString() << "\" at " << centre(a).x() << ","
                            << centre(a).y() << " then " << b->metaObject()->className() << " \""
                            << b->accessibleName().toStdString() << "\" at " << centre(b).x() << ","
                            << centre(b).y();
    }
    // The new row's fields come between the row above it and the add button.
    auto at = [&](QWidget* x) { return std::find(visited.begin(), visited.end(), x) - visited.begin(); };
    // A widget that was not visited yields the size of the list as its index, which the ASSERT
    // below rules out. The label has to follow its value directly, while the row above only has to
    // come earlier.
    const auto newValue = at(rows[3]->valueField());
    ASSERT_LT(size_t(newValue), visited.size());
    EXPECT_EQ(at(rows[3]->labelField()), newValue + 1);
    EXPECT_LT(at(rows[2]->labelField()), newValue);
}

// ---- The time track -------------------------------------------------------------------------------

TEST(TimeTrack, AClickSeeksToTheClickedTimeAndPauses) {
    EditorWindow w(ChartKind::pie);
    Playback& clock = w.model->playback();
    // The window's constructor stopped the clock; it is started again so that the pause caused by
    // the click can be seen at all.
    clock.restart();
    ASSERT_TRUE(clock.isPlaying());
    QSlider* slider = w.editor()->transportBar()->slider();
    // Only the width of the handle and the groove are read from this option, so the handle's own
    // position is left at its default.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.subControls = QStyle::SC_All;
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // The handle's centre can travel from half a handle inside the left end to half a handle
    // inside the right one. With a groove from 0 to 220 and a handle of 20 the span is 200, and a
    // tenth of the way lies at 0 + 10 + 20 = 30, not at 22.
    const int span = groove.width() - handle.width();
    const QPoint tenth(groove.left() + handle.width() / 2 + span / 10, groove.center().y());
    QTest::mouseClick(slider, Qt::LeftButton, {}, tenth);
    WindowFixture::settle();
    EXPECT_FALSE(clock.isPlaying());
    // The tolerance of a fiftieth of the total leaves room for rounding to whole pixels and slider
    // steps: with 5 s the click asks for 0.5 s and 0.4 to 0.6 s is accepted.
    EXPECT_NEAR(clock.time(), clock.total() / 10, clock.total() / 50);
    EXPECT_EQ(w.editor()->transportBar()->timeLabel()->text(),
              TransportBar::timeText(clock.time(), clock.total()));
}

} // namespace
} // namespace kelvaron::testing

namespace kelvaron::testing {
namespace {

// ---- The chosen segment reads ----------------------------------------------------------------------

TEST(ChosenSegment, ReadsAtLeastFourAndAHalfToOneInBothPalettes) {
    // Kept because the loop changes the palette of the whole application, and put back at the end
    // for the tests that follow.
    const QPalette light = QApplication::palette();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? Theme::darkPalette() : light);
        EditorWindow w(ChartKind::pie);
        // The button of the model's current format is the checked one, so its picture shows the
        // fill of a chosen segment. The ASSERT makes sure of that before any pixel is read.
        QToolButton* chosen = w.editor()->formatPicker()->button(w.model->format());
        ASSERT_TRUE(chosen->isChecked());
        // The lightest shade of the style's gradient is the one the text must still read on.
        const QImage image = chosen->grab().toImage();
        const QColor text = chosen->palette().color(QPalette::ButtonText);
        // Starts at black, the lowest lightness, so that any lighter pixel replaces it.
        QColor lightest = Qt::black;
        // Only the middle half of the height is read, which leaves out the border and rounded
        // corners: rows 10 to 29 of a picture 40 high. The column lies 4 logical pixels from the
        // left edge, away from the label's own pixels; the picture is in device pixels, so at a
        // ratio of 2 that is x = 8.
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            const QColor c = image.pixelColor(int(4 * image.devicePixelRatio()), y);
            if (c.lightnessF() > lightest.lightnessF()) lightest = c;
        }
        // 4.5 to 1 is the usual minimum contrast for normal text. The second check asks the same
        // of the theme's own pair of fill and text colour, independent of what the style painted.
        EXPECT_GE(Theme::contrastRatio(lightest, text), 4.5) << lightest.name().toStdString();
        EXPECT_GE(Theme::contrastRatio(Theme::selectionFill(QApplication::palette()),
                                       QApplication::palette().color(QPalette::HighlightedText)),
                  4.5);
    }
    QApplication::setPalette(light);
}

} // namespace
} // namespace kelvaron::testing

namespace kelvaron::testing {
namespace {

// ---- Small things of the sheets ---------------------------------------------------------------------

TEST(Sheets, CaptionsDimWithTheFormWhileAnExportRuns) {
    EditorWindow w(ChartKind::pie);
    // The sheet is created in answer to the model's flag, so it can only be fetched from the
    // editor after events have run.
    w.model->setShowExport(true);
    WindowFixture::settle();
    ExportSheet* sheet = w.editor()->exportSheet();
    ASSERT_TRUE(sheet);
    auto* caption = sheet->findChild<QLabel*>(QStringLiteral("codecCaption"));
    ASSERT_TRUE(caption);
    const QColor idle = caption->palette().color(QPalette::Active, QPalette::WindowText);
    // A progress value alone puts the sheet into its running state; no real export is started, and
    // the reset at the end takes that state away again.
    w.model->setExportProgress(0.3);
    WindowFixture::settle();
    EXPECT_FALSE(caption->isEnabled());
    // A disabled widget is drawn from the Disabled group of its palette, so this is the colour
    // seen while the export runs, as Active was before. With an opaque idle colour the alpha must
    // fall below 0.75.
    const QColor running = caption->palette().color(QPalette::Disabled, QPalette::WindowText);
    EXPECT_LT(running.alphaF(), idle.alphaF() * 0.75) << "the caption dims as the pickers do";
    w.model->setExportProgress(std::nullopt);
}

TEST(Sheets, TheStyleManagerKeepsItsSpacingAndFollowsItsList) {
    EditorWindow w(ChartKind::pie);
    for (const char* name : {"Eins", "Zwei", "Drei"}) w.model->saveCurrentStyle(name);
    w.model->setShowStyles(true);
    for (int i = 0; i < 4; ++i) WindowFixture::settle();
    StyleManagerSheet* sheet = w.editor()->styleManagerSheet();
    ASSERT_TRUE(sheet);
    // The height with three rows and no message, kept as the measure for the emptied sheet below.
    const int full = sheet->height();
    w.model->setStyleMessage(std::string("Vorlage „Eins“ exportiert."));
    for (int i = 0; i < 4; ++i) WindowFixture::settle();
    QWidget* list = sheet->listArea();
    QWidget* message = sheet->messageLabel();
    ASSERT_TRUE(message->isVisible());
    // Both positions are relative to the same parent, so the difference is the bare gap: a list at
    // 60 with a height of 200 puts the message at 274.
    EXPECT_EQ(message->y() - (list->y() + list->height()), 14) << "the sheet's spacing under the list";
    EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "the message is not squeezed";
    w.model->setStyleMessage(std::nullopt);
    // A copy on purpose: deleteStyle() changes the model's own list, and a loop over that list
    // would run on while its elements are removed.
    const auto styles = w.model->styles();
    for (const ChartStyle& s : styles) w.model->deleteStyle(s.id);
    for (int i = 0; i < 4; ++i) WindowFixture::settle();
    EXPECT_LT(sheet->height(), full) << "emptied, the sheet shrinks to its empty text";
    // Being smaller is not enough; the height must be exactly what the layout asks for at this
    // width, so no empty space stays where the rows were.
    EXPECT_EQ(sheet->height(), sheet->layout()->totalHeightForWidth(sheet->width()));
    // The list lies on the palette's base colour, as item views do, not on the sheet's.
    w.model->saveCurrentStyle("Vier");
    for (int i = 0; i < 4; ++i) WindowFixture::settle();
    const QImage shot = sheet->listArea()->grab().toImage();
    // Read in the middle near the lower edge, so that the pixel shows the list's ground and not
    // the text or buttons of its single row.
    const QColor inside = shot.pixelColor(shot.width() / 2, shot.height() - 6);
    EXPECT_EQ(inside.rgb(), sheet->palette().color(QPalette::Base).rgb()) << inside.name().toStdString();
}

} // namespace
} // namespace kelvaron::testing
