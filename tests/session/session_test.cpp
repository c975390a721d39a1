// A whole session as a new user has it: the real program in its own X server, driven with real mouse
// clicks, key presses and typed text at the places the program reports for its widgets (the file that
// KELVARON_WIDGET_MAP names), with a fresh home and settings folder. Every wait is for a condition,
// bounded in time; a failure names the step and what was seen.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// The path contains a slash, so execvp in spawn runs this very file and does not search PATH, as
// it does for plain "Xvfb".
const fs::path kProgram = fs::path(KELVARON_BINARY_DIR) / "bin" / "kelvaron";

// Wraps the text in single quotes, where the shell leaves all characters as they are. A quote
// inside closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'. Empty
// text becomes '', which is still one argument.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A file that is missing or cannot be opened reads as an empty string, which widgets() turns into
// an empty list. Binary mode matters for the raw pixels of step 5, whose size is checked to the
// byte.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The output of a shell command (standard output only).
std::string capture(const std::string& command) {
    // When the pipe cannot be opened the result is empty. The exit status of the command is
    // dropped, so callers have to judge the output itself.
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// Polls with 50 ms between checks and returns true at the first success. After the deadline the
// condition gets one last check, so it runs at least once even with a zero limit. The limit does
// not interrupt a slow condition, which can therefore overrun it.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return condition();
}

// Starts a child in its own process group, with its output and errors appended to `log`. The
// entries of `environment` are NAME=value strings laid over the inherited environment. The caller
// has to reap the returned pid with waitExit, or the ended child stays behind as a zombie.
pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& environment,
            const fs::path& log) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // putenv keeps the pointer it is given and does not copy the text, so the string is
        // duplicated and not freed; it lasts until exec replaces the process image.
        for (const std::string& e : environment) ::putenv(const_cast<char*>(strdup(e.c_str())));
        if (FILE* f = std::fopen(log.c_str(), "a")) {
            ::dup2(::fileno(f), 1);
            ::dup2(::fileno(f), 2);
        }
        // execvp wants a list of pointers closed by a null one. When it fails, the child leaves
        // through _exit(127), the shell's code for a command not found, without running the exit
        // handlers copied from the test process.
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits for the child to end; its exit status, or none when it did not end in time.
std::optional<int> waitExit(pid_t pid, std::chrono::milliseconds limit) {
    int status = 0;
    std::optional<int> result;
    // The return value is not needed: `result` is filled in only when the child was reaped, and
    // stays empty at the time limit.
    waitUntil(
        [&] {
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                // A death by signal is reported the way shells do it, as 128 plus the signal
                // number: SIGTERM (15) gives 143, SIGKILL (9) gives 137. It thus differs from the
                // 0 that step 4 expects of a clean quit.
                result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
            return false;
        },
        limit);
    return result;
}

struct Widget {
    std::string cls, name, window, text;
    bool checked = false, enabled = false, focus = false, popup = false;
    int x = 0, y = 0, w = 0, h = 0;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
    bool samePlace(const Widget& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

using Widgets = std::vector<Widget>;
using Match = std::function<bool(const Widget&)>;
// Picks one widget out of a map (or none): by a property, or by its place among others.
using Locate = std::function<std::optional<Widget>(const Widgets&)>;

std::optional<Widget> first(const Widgets& list, const Match& match) {
    for (const Widget& w : list)
        if (match(w)) return w;
    return std::nullopt;
}
Locate one(Match match) {
    return [match](const Widgets& list) { return first(list, match); };
}
bool anyPopup(const Widgets& list) {
    return std::any_of(list.begin(), list.end(), [](const Widget& w) { return w.popup; });
}
std::optional<Widget> focusedEdit(const Widgets& list) {
    return first(list, [](const Widget& w) { return w.cls == "QLineEdit" && w.focus; });
}
Match byText(const std::string& cls, const std::string& text) {
    return [cls, text](const Widget& w) { return w.cls == cls && w.text == text; };
}
// Texts shown by a label of any kind (QLabel or one of the program's own label classes).
bool isLabel(const Widget& w) {
    return w.cls.find("Label") != std::string::npos;
}
Match byLabel(const std::string& text) {
    return [text](const Widget& w) { return isLabel(w) && w.text == text; };
}
Match byName(const std::string& name) {
    return [name](const Widget& w) { return w.name == name; };
}
// The time display of the transport bar ("0,0 s / 5,0 s"): a click on it gives the keyboard back to
// the main window (there is no window manager to do it).
bool isTimeDisplay(const Widget& w) {
    return isLabel(w) && w.text.find(" / ") != std::string::npos;
}

// The value fields and label fields of the data rows, top to bottom: fields of `column`.
Widgets rowFields(const Widgets& list, int column) {
    Widgets rows, fields;
    for (const Widget& w : list)
        if (w.cls == "kelvaron::form::SegmentRow") rows.push_back(w);
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.y < b.y; });
    for (const Widget& row : rows) {
        Widgets edits;
        for (const Widget& w : list)
            if (w.cls == "QLineEdit" && w.y >= row.y && w.y + w.h <= row.y + row.h + 2 && w.x >= row.x &&
                w.x < row.x + row.w)
                edits.push_back(w);
        std::sort(edits.begin(), edits.end(), [](auto& a, auto& b) { return a.x < b.x; });
        if (column < int(edits.size())) fields.push_back(edits[size_t(column)]);
    }
    return fields;
}
Locate rowField(int column, size_t row) {
    return [column, row](const Widgets& list) -> std::optional<Widget> {
        const Widgets fields = rowFields(list, column);
        if (row < fields.size()) return fields[row];
        return std::nullopt;
    };
}

// A slider row of the form by its title: the slider and the number field beside it.
struct SliderPlace {
    Widget title, slider, field;
};
std::optional<SliderPlace> sliderRow(const Widgets& list, const std::string& title) {
    const auto label = first(list, byLabel(title));
    if (!label) return std::nullopt;
    const auto row = first(list, [&](const Widget& w) {
        return w.cls == "kelvaron::form::SliderRow" && std::abs(w.cy() - label->cy()) <= 2;
    });
    if (!row) return std::nullopt;
    const auto inRow = [&](const std::string& cls) {
        return first(list, [&](const Widget& w) { return w.cls == cls && row->contains(w.cx(), w.cy()); });
    };
    const auto slider = inRow("QSlider"), field = inRow("QLineEdit");
    if (!slider || !field) return std::nullopt;
    return SliderPlace{*label, *slider, *field};
}

// The map file is replaced whole (written aside and renamed) five times a second: a new write has
// a new inode or modification time.
std::optional<std::pair<ino_t, long long>> stamp(const fs::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return std::pair<ino_t, long long>(st.st_ino, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
}

class Session : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kelvaron-session-XXXXXX";
        root = ::mkdtemp(pattern);
        for (const char* d : {"home", "config", "data", "runtime", "out"}) fs::create_directories(root / d);
        // Replaces the mode with 0700, since the XDG rules want the runtime directory open to its
        // owner alone.
        fs::permissions(root / "runtime", fs::perms::owner_all);
        // Snapshots go to the build folder and not under `root`, which TearDown deletes, so they
        // can still be looked at after a failed run.
        shots = fs::path(KELVARON_BINARY_DIR) / "session-snapshots";
        fs::create_directories(shots);
        startServer();
    }

    void TearDown() override {
        stopProgram();
        if (server > 0) {
            ::kill(server, SIGTERM);
            waitExit(server, 10s);
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Xvfb on the first free display number from 90 on.
    void startServer() {
        for (int n = 90; n < 190; ++n) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            display = ":" + std::to_string(n);
            server = spawn({"Xvfb", display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"}, {},
                           root / "xvfb.log");
            const fs::path socket = "/tmp/.X11-unix/X" + std::to_string(n);
            if (waitUntil([&] { return fs::exists(socket); }, 30s)) return;
            ::kill(server, SIGKILL);
            waitExit(server, 10s);
            server = -1;
        }
        FAIL() << "Kein freier X-Server ließ sich starten (Xvfb).";
    }

    void startProgram() {
        fs::remove(mapFile());
        program = spawn({kProgram.string()},
                        {"DISPLAY=" + display, "HOME=" + (root / "home").string(),
                         "XDG_CONFIG_HOME=" + (root / "config").string(),
                         "XDG_DATA_HOME=" + (root / "data").string(),
                         "XDG_RUNTIME_DIR=" + (root / "runtime").string(), "LANG=de_DE.UTF-8",
                         "LC_ALL=de_DE.UTF-8", "KELVARON_WIDGET_MAP=" + mapFile().string()},
                        root / "program.log");
    }

    void stopProgram() {
        if (program <= 0) return;
        ::kill(program, SIGTERM);
        if (!waitExit(program, 30s)) {
            ::kill(program, SIGKILL);
            waitExit(program, 10s);
        }
        program = -1;
    }

    fs::path mapFile() const { return root / "map.json"; }

    // The widgets of the map the program wrote last.
    Widgets widgets() {
        Widgets list;
        const json doc = json::parse(readAll(mapFile()), nullptr, false);
        if (!doc.is_array()) return list;
        for (const json& e : doc) {
            Widget w;
            w.cls = e.value("class", "");
            w.name = e.value("name", "");
            w.window = e.value("window", "");
            w.text = e.value("text", "");
            w.checked = e.value("checked", false);
            w.enabled = e.value("enabled", false);
            w.focus = e.value("focus", false);
            w.popup = e.value("popup", false);
            w.x = e.value("x", 0);
            w.y = e.value("y", 0);
            w.w = e.value("w", 0);
            w.h = e.value("h", 0);
            list.push_back(w);
        }
        return list;
    }

    // The widgets of a map the program wrote after this call began, so that what it shows is no
    // older than the call (the map of the moment when the program has stopped writing).
    Widgets freshWidgets() {
        const auto before = stamp(mapFile());
        waitUntil(
            [&] {
                const auto now = stamp(mapFile());
                return now && now != before;
            },
            5s);
        return widgets();
    }

    [[noreturn]] void failStep(const std::string& step, const std::string& message, const Widgets& seen) {
        snapshot(step + "-fehler");
        std::string shown;
        for (const Widget& w : seen)
            if (!w.text.empty())
                shown += "  " + w.cls + (w.focus ? " (Fokus)" : "") + (w.popup ? " (offen)" : "") + " „" +
                         w.text + "“\n";
        ADD_FAILURE() << "Schritt „" << step << "“: " << message << ". Zu sehen war:\n" << shown;
        throw std::runtime_error(step);
    }

    // Whether `condition` comes to hold for a fresh map within `limit`; `seen` receives the last map.
    bool holds(const std::function<bool(const Widgets&)>& condition, std::chrono::milliseconds limit,
               Widgets* seen = nullptr) {
        Widgets last;
        const bool held = waitUntil(
            [&] {
                last = freshWidgets();
                return condition(last);
            },
            limit);
        if (seen) *seen = last;
        return held;
    }

    // Waits until `condition` holds for a fresh map and returns that map; fails the step with what
    // the window showed otherwise.
    Widgets waitForMap(const std::string& step, const std::string& what,
                       const std::function<bool(const Widgets&)>& condition,
                       std::chrono::milliseconds limit = 30s) {
        Widgets seen;
        if (!holds(condition, limit, &seen)) failStep(step, what + " erschien nicht", seen);
        return seen;
    }

    Widget waitFor(const std::string& step, const std::string& what, const Locate& locate,
                   std::chrono::milliseconds limit = 30s) {
        return *locate(waitForMap(
            step, what, [&](const Widgets& list) { return bool(locate(list)); }, limit));
    }
    Widget waitFor(const std::string& step, const std::string& what, const Match& match,
                   std::chrono::milliseconds limit = 30s) {
        return waitFor(step, what, one(match), limit);
    }
    void waitGone(const std::string& step, const std::string& what, const Match& match,
                  std::chrono::milliseconds limit = 30s) {
        Widgets seen;
        if (!holds([&](const Widgets& list) { return !first(list, match); }, limit, &seen))
            failStep(step, what + " ging nicht weg", seen);
    }

    // Waits until the widget is enabled, has a size and stands at the same place in two maps written
    // one after the other: a click now lands where the map says.
    Widget steady(const std::string& step, const std::string& what, const Locate& locate,
                  std::chrono::milliseconds limit = 30s) {
        std::optional<Widget> last;
        Widget result;
        waitForMap(
            step, what + " (bedienbar, an fester Stelle)",
            [&](const Widgets& list) {
                auto w = locate(list);
                if (w && !(w->enabled && w->w > 0 && w->h > 0)) w.reset();
                const bool still = w && last && last->samePlace(*w);
                last = w;
                if (still) result = *w;
                return still;
            },
            limit);
        return result;
    }

    void xdo(const std::string& arguments) {
        const std::string command = "DISPLAY=" + display + " xdotool " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // A check box takes clicks only on its box and text, so it is clicked near its left end.
    void click(const Widget& w) {
        const int x = w.cls == "QCheckBox" ? w.x + 8 : w.cx();
        xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(w.cy()) + " click 1");
    }
    // Clicks a widget where it stands now (looked up again just before, once it is ready).
    Widget clickOn(const std::string& step, const std::string& what, const Locate& locate) {
        const Widget w = steady(step, what, locate);
        click(w);
        return w;
    }
    Widget clickOn(const std::string& step, const std::string& what, const Match& match) {
        return clickOn(step, what, one(match));
    }

    // Types into a field as a person does, and checks it: the field gets the focus, is cleared and
    // read back empty, the text is typed and read back exactly. Keys can be lost while a popup comes
    // up (a file dialog's completer), so a text that does not come out right is cleared and typed
    // again, a few times, before the step fails.
    void typeInto(const std::string& step, const Locate& locate, const std::string& text) {
        Widgets seen;
        for (int attempt = 0; attempt < 4; ++attempt) {
            const Widget field = steady(step, "das Eingabefeld", locate);
            if (!field.focus) {
                click(field);
                const bool focused = holds(
                    [&](const Widgets& list) {
                        const auto f = focusedEdit(list);
                        return f && f->contains(field.cx(), field.cy());
                    },
                    30s, &seen);
                if (!focused) continue;
            }
            xdo("key ctrl+a BackSpace");
            const bool cleared = holds(
                [](const Widgets& list) {
                    const auto f = focusedEdit(list);
                    return f && f->text.empty();
                },
                30s, &seen);
            if (!cleared) continue;
            xdo("type --delay 20 " + shellQuote(text));
            const bool typed = holds(
                [&](const Widgets& list) {
                    const auto f = focusedEdit(list);
                    return f && f->text == text;
                },
                30s, &seen);
            if (typed) return;
        }
        failStep(step, "Getippt „" + text + "“, aber kein Feld mit dem Fokus zeigt es", seen);
    }

    // A file dialog's name: typed once the name field has the focus and no completer list is open.
    void typeFileName(const std::string& step, const std::string& path) {
        waitForMap(step, "das Namensfeld des Dialogs mit dem Fokus und ohne offene Vervollständigung",
                   [](const Widgets& list) {
                       const auto field = first(list, byName("fileNameEdit"));
                       return field && field->focus && !anyPopup(list);
                   });
        typeInto(step, one(byName("fileNameEdit")), path);
    }
    // Return in the file dialog until it closes: a completer list that is open takes the first
    // Return for itself and closes; a Return the dialog has not acted on after a long wait is given
    // again (a few times at most).
    void confirmFileDialog(const std::string& step) {
        Widgets seen;
        for (int attempt = 0; attempt < 4; ++attempt) {
            seen = freshWidgets();
            if (!first(seen, byName("fileNameEdit"))) return;
            const bool listOpen = anyPopup(seen);
            xdo("key Return");
            const auto settled = [&](const Widgets& list) {
                return !first(list, byName("fileNameEdit")) || (listOpen && !anyPopup(list));
            };
            holds(settled, 30s, &seen);
        }
        if (first(seen, byName("fileNameEdit"))) failStep(step, "Der Dialog schloss nicht nach Return", seen);
    }

    void wheel(const Widget& w, bool down, int times) {
        xdo("mousemove --sync " + std::to_string(w.cx()) + " " + std::to_string(w.cy()) + " click --repeat " +
            std::to_string(times) + " --delay 30 " + (down ? "5" : "4"));
    }

    // The places of the settings form's contents, to tell whether it has moved.
    static std::string formPlaces(const Widgets& list) {
        const auto area = first(list, [](const Widget& w) { return w.cls == "QScrollArea"; });
        std::string places;
        if (!area) return places;
        for (const Widget& w : list)
            if (w.cls != "QScrollArea" && w.cls != "QScrollBar" && area->contains(w.cx(), w.cy()))
                places += w.cls + ":" + w.text + "@" + std::to_string(w.y) + ";";
        return places;
    }
    // Turns the wheel over the settings form's scroll bar (so no control of the form takes it) and
    // waits until the form has moved; false when it did not (it is at its end).
    bool scrollForm(const std::string& step, bool down, int notches) {
        const Widgets before = freshWidgets();
        const auto area = first(before, [](const Widget& w) { return w.cls == "QScrollArea"; });
        if (!area) failStep(step, "Das Formular fehlt", before);
        Widget bar = *area;
        bar.x = area->x + area->w - 7;
        bar.w = 1;
        const std::string was = formPlaces(before);
        wheel(bar, down, notches);
        return holds([&](const Widgets& list) { return formPlaces(list) != was; }, 20s);
    }
    // Scrolls the settings form down until `match` is in view (between `top` and `bottom`).
    Widget scrollTo(const std::string& step, const Match& match, int top = 60, int bottom = 850,
                    int notches = 5) {
        const auto inView = [&](const Widgets& list) {
            const auto w = first(list, match);
            return w && w->y > top && w->y + w->h < bottom ? w : std::nullopt;
        };
        for (int i = 0; i < 40; ++i) {
            if (const auto w = inView(freshWidgets())) return *w;
            if (!scrollForm(step, true, notches)) break;
        }
        return waitFor(step, "ein Bedienelement nach dem Blättern", inView, 5s);
    }

    // Turns the wheel over a drop-down of the export sheet until its entry is the one wanted; each
    // notch waits for the entry to change.
    void wheelPicker(const std::string& step, const std::string& name, bool down,
                     const std::function<bool(const std::string&)>& wanted) {
        for (int i = 0; i < 12; ++i) {
            const Widget picker = steady(step, "die Auswahl „" + name + "“", one(byName(name)));
            if (wanted(picker.text)) return;
            wheel(picker, down, 1);
            const auto changed = [&](const Widgets& list) {
                const auto now = first(list, byName(name));
                return now && now->text != picker.text;
            };
            Widgets seen;
            if (!holds(changed, 20s, &seen)) failStep(step, "Die Auswahl wechselte nicht", seen);
        }
        failStep(step, "Der gesuchte Eintrag fand sich nicht", freshWidgets());
    }

    // Opens the Vorlagen menu with its shortcut and clicks one of its entries.
    void styleMenu(const std::string& step, const std::string& entry) {
        clickOn(step, "die Zeitanzeige", isTimeDisplay);
        xdo("key alt+v");
        clickOn(step, "der Menüpunkt „" + entry + "“", byText("QAction", entry));
    }

    void snapshot(const std::string& name) {
        const fs::path file = shots / (name + ".png");
        const std::string command = "ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i " +
                                    display + " -frames:v 1 " + shellQuote(file.string()) + " </dev/null";
        if (std::system(command.c_str()) != 0) std::fprintf(stderr, "Kein Bildschirmfoto %s\n", file.c_str());
    }

    fs::path root, shots;
    std::string display;
    // -1 stands for not running; stopProgram and TearDown both test for it before they send a
    // signal.
    pid_t server = -1, program = -1;
};

TEST_F(Session, NewUserMakesAColumnChartExportsItAndFindsItAgain) {
    try {
        // 1. First start: the start page; the column card opens the column document.
        startProgram();
        waitFor("1 Start", "die Übersicht „Neues Diagramm“", byLabel("Neues Diagramm"), 90s);
        snapshot("1-start");
        clickOn("1 Start", "die Karte „Säulendiagramm“", byLabel("Säulendiagramm"));
        waitForMap("1 Säulen", "der Abschnitt „Säulen (4 von 10)“ mit vier Zeilen", [](const Widgets& list) {
            return first(list, byLabel("Säulen (4 von 10)")) && rowFields(list, 0).size() == 4;
        });
        snapshot("1-editor");

        // 2. Values with a decimal comma and labels in two rows, double columns with back values,
        // one colour, transparent background.
        typeInto("2 Werte", rowField(0, 0), "12,5");
        typeInto("2 Werte", rowField(1, 0), "Alpha");
        typeInto("2 Werte", rowField(0, 1), "7,25");
        typeInto("2 Werte", rowField(1, 1), "Beta");
        scrollTo("2 Doppelsäulen", byText("QCheckBox", "Doppelsäulen"));
        clickOn("2 Doppelsäulen", "die Auswahl „Doppelsäulen“", byText("QCheckBox", "Doppelsäulen"));
        waitFor("2 Doppelsäulen", "angekreuzte Doppelsäulen", [](const Widget& w) {
            return w.cls == "QCheckBox" && w.text == "Doppelsäulen" && w.checked;
        });
        // Back to the rows: with double columns each row has a back value field after the front
        // value (three fields a row).
        for (int i = 0; i < 16 && rowFields(freshWidgets(), 0).size() < 4; ++i)
            if (!scrollForm("2 Zeilen", false, 10)) break;
        waitForMap("2 Zeilen", "vier Zeilen mit Feldern für die hinteren Werte",
                   [](const Widgets& list) { return rowFields(list, 2).size() == 4; });
        // Typing may move the rows (notes come and go): each field is looked up again.
        typeInto("2 Hintere Werte", rowField(1, 0), "3,5");
        typeInto("2 Hintere Werte", rowField(1, 1), "4");
        snapshot("2-werte");

        // The wheel over a slider scrolls the form and leaves the slider's setting alone.
        const Match durationTitle = byLabel("Aufbaudauer");
        scrollTo("2 Rad", durationTitle, 100, 750, 1);
        const Widgets beforeWheel = waitForMap("2 Rad", "die Zeile „Aufbaudauer“", [](const Widgets& list) {
            const auto row = sliderRow(list, "Aufbaudauer");
            return row && row->title.y > 100 && row->title.y < 750;
        });
        const SliderPlace duration = *sliderRow(beforeWheel, "Aufbaudauer");
        wheel(duration.slider, true, 1);
        Widgets afterWheel;
        const bool scrolled = holds(
            [&](const Widgets& list) {
                const auto title = first(list, durationTitle);
                return !title || title->y != duration.title.y;
            },
            30s, &afterWheel);
        if (!scrolled) {
            const auto row = sliderRow(afterWheel, "Aufbaudauer");
            failStep("2 Rad",
                     "Das Rad über dem Regler blätterte das Formular nicht; „Aufbaudauer“ zeigt „" +
                         (row ? row->field.text : std::string("?")) + "“ (vorher „" + duration.field.text +
                         "“)",
                     afterWheel);
        }
        if (const auto row = sliderRow(afterWheel, "Aufbaudauer")) {
            EXPECT_EQ(row->field.text, duration.field.text) << "Schritt 2 Rad: das Rad verstellte den Regler";
        }

        scrollTo("2 Einfarbig", byText("QToolButton", "Einfarbig"));
        clickOn("2 Einfarbig", "der Knopf „Einfarbig“", byText("QToolButton", "Einfarbig"));
        waitFor("2 Einfarbig", "das gewählte „Einfarbig“",
                [](const Widget& w) { return w.cls == "QToolButton" && w.text == "Einfarbig" && w.checked; });
        scrollTo("2 Transparent", byText("QToolButton", "Transparent"));
        clickOn("2 Transparent", "der Knopf „Transparent“", byText("QToolButton", "Transparent"));
        waitFor("2 Transparent", "der gewählte transparente Hintergrund", [](const Widget& w) {
            return w.cls == "QToolButton" && w.text == "Transparent" && w.checked;
        });
        snapshot("2-form");

        // 3. The export sheet, opened with Ctrl+E while a text field of the form has the focus:
        // ProRes 4444 with the alpha picker; 720p, 25 fps; a file through the save dialog with a
        // typed name.
        const Match formField = [](const Widget& w) {
            return w.cls == "QLineEdit" && w.x < 400 && w.y > 60 && w.y + w.h < 850;
        };
        const Widget field = clickOn("3 Export", "ein Textfeld des Formulars", formField);
        waitForMap("3 Export", "das Textfeld mit dem Fokus", [&](const Widgets& list) {
            const auto f = focusedEdit(list);
            return f && f->contains(field.cx(), field.cy());
        });
        xdo("key ctrl+e");
        const Widget codec =
            waitFor("3 Export", "das Exportfenster nach Strg+E aus einem Textfeld", byName("codecPicker"));
        EXPECT_NE(codec.text.find("ProRes 4444"), std::string::npos)
            << "Schritt 3: Codec „" << codec.text << "“";
        EXPECT_TRUE(first(freshWidgets(), [](const Widget& w) {
            return w.name == "alphaPicker" || (isLabel(w) && w.text.find("Alpha") != std::string::npos);
        })) << "Schritt 3: keine Alpha-Auswahl";
        wheelPicker("3 Auflösung", "resolutionPicker", false,
                    [](const std::string& t) { return t.find("1280") != std::string::npos; });
        wheelPicker("3 Bildrate", "frameRatePicker", false, [](const std::string& t) { return t == "25"; });
        snapshot("3-export");
        clickOn("3 Export", "der Knopf „Exportieren …“", byName("exportButton"));
        const fs::path clip = root / "out" / "saeulen";
        typeFileName("3 Sichern", clip.string());
        confirmFileDialog("3 Sichern");
        const Widget saved = waitFor(
            "3 Export", "die Zeile „Gespeichert: …“",
            [](const Widget& w) { return isLabel(w) && w.text.rfind("Gespeichert: ", 0) == 0; }, 300s);
        EXPECT_NE(saved.text.find("saeulen.mov"), std::string::npos) << saved.text;
        snapshot("3-gespeichert");

        // 4. Quit with Ctrl+Q (close the sheet first); start again: the start page, and the column
        // card brings back what was typed; the export settings are kept.
        clickOn("4 Schließen", "der Knopf „Schließen“", byName("closeButton"));
        waitGone("4 Schließen", "das Exportfenster", byName("codecPicker"));
        clickOn("4 Beenden", "die Zeitanzeige", isTimeDisplay);
        xdo("key ctrl+q");
        const auto status = waitExit(program, 60s);
        program = -1;
        ASSERT_TRUE(status.has_value()) << "Schritt 4: das Programm endete nicht nach Strg+Q";
        EXPECT_EQ(*status, 0);
        startProgram();
        waitFor("4 Neustart", "die Übersicht", byLabel("Neues Diagramm"), 90s);
        clickOn("4 Neustart", "die Karte „Säulendiagramm“", byLabel("Säulendiagramm"));
        const Widgets reopened =
            waitForMap("4 Neustart", "die Zeilen mit je drei Feldern", [](const Widgets& list) {
                return first(list, byLabel("Säulen (4 von 10)")) && rowFields(list, 2).size() >= 2;
            });
        const Widgets values = rowFields(reopened, 0), backs = rowFields(reopened, 1),
                      labels = rowFields(reopened, 2);
        EXPECT_EQ(values[0].text, "12,5");
        EXPECT_EQ(values[1].text, "7,25");
        EXPECT_EQ(backs[0].text, "3,5");
        EXPECT_EQ(backs[1].text, "4");
        EXPECT_EQ(labels[0].text, "Alpha");
        EXPECT_EQ(labels[1].text, "Beta");
        snapshot("4-neustart");
        xdo("key ctrl+e");
        EXPECT_NE(waitFor("4 Export", "das Exportfenster", byName("resolutionPicker")).text.find("1280"),
                  std::string::npos);
        EXPECT_EQ(waitFor("4 Export", "die Bildrate", byName("frameRatePicker")).text, "25");

        // 5. The file: ProRes 4444 with alpha, 1280 × 720, 25 fps, every frame of the clip; the
        // last frame shows columns on a transparent background.
        const fs::path file = clip.string() + ".mov";
        ASSERT_TRUE(fs::exists(file)) << file;
        const std::string probe =
            capture("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                    "stream=codec_name,profile,pix_fmt,width,height,r_frame_rate,nb_read_frames -of json " +
                    shellQuote(file.string()));
        const json stream = json::parse(probe)["streams"][0];
        EXPECT_EQ(stream.value("codec_name", ""), "prores");
        EXPECT_NE(stream.value("profile", "").find("4444"), std::string::npos) << probe;
        EXPECT_NE(stream.value("pix_fmt", "").find("yuva"), std::string::npos) << probe;
        EXPECT_EQ(stream.value("width", 0), 1280);
        EXPECT_EQ(stream.value("height", 0), 720);
        EXPECT_EQ(stream.value("r_frame_rate", ""), "25/1");
        EXPECT_EQ(stream.value("nb_read_frames", ""), "125") << "5,0 s zu 25 Bildern";
        const fs::path last = root / "last.rgba";
        const int decoded = std::system(
            ("ffmpeg -loglevel error -y -sseof -0.04 -i " + shellQuote(file.string()) +
             " -frames:v 1 -f rawvideo -pix_fmt rgba " + shellQuote(last.string()) + " </dev/null")
                .c_str());
        ASSERT_EQ(decoded, 0) << "Schritt 5: das letzte Bild ließ sich nicht lesen";
        const std::string pixels = readAll(last);
        ASSERT_EQ(pixels.size(), size_t(1280 * 720 * 4));
        auto alpha = [&](int x, int y) { return uint8_t(pixels[size_t((y * 1280 + x) * 4 + 3)]); };
        EXPECT_EQ(alpha(5, 5), 0) << "Ecke nicht transparent";
        EXPECT_EQ(alpha(1275, 715), 0) << "Ecke nicht transparent";
        // Columns stand on the baseline: along a line just above it, opaque runs alternate with
        // transparent gaps, one run per column (front and back columns side by side).
        int runs = 0;
        for (int y = 700; y > 300 && runs == 0; y -= 4) {
            int count = 0, width = 0;
            bool inside = false;
            for (int x = 0; x < 1280; ++x) {
                const bool opaque = alpha(x, y) > 250;
                if (opaque && !inside) width = 0;
                if (opaque) ++width;
                if (!opaque && inside && width > 12) ++count;
                inside = opaque;
            }
            if (count >= 4) runs = count;
        }
        EXPECT_GE(runs, 4) << "Schritt 5: keine Säulen im letzten Bild";

        // 6. Styles: the look saved as "Test" through the menu, the built-in style applied to a pie,
        // "Test" exported to a file and imported again: the list holds "Test" and "Test (2)".
        clickOn("6 Vorlagen", "der Knopf „Schließen“", byName("closeButton"));
        waitGone("6 Vorlagen", "das Exportfenster", byName("codecPicker"));
        styleMenu("6 Look speichern", "Look als Vorlage speichern …");
        const Match nameEdit = [](const Widget& w) {
            return w.cls == "QLineEdit" && w.window == "Look als Vorlage speichern";
        };
        typeInto("6 Look speichern", one(nameEdit), "Test");
        xdo("key Return");
        waitGone("6 Look speichern", "die Frage nach dem Namen", nameEdit);
        snapshot("6-gespeichert");
        // The pie: back to the overview, the pie card, then the style manager.
        clickOn("6 Torte", "der Knopf „Übersicht“", byText("QToolButton", "Übersicht"));
        clickOn("6 Torte", "die Karte „Tortendiagramm“", byLabel("Tortendiagramm"));
        waitFor("6 Torte", "die Zeilen der Torte",
                [](const Widget& w) { return isLabel(w) && w.text.rfind("Segmente", 0) == 0; });
        styleMenu("6 Verwalten", "Vorlagen verwalten …");
        waitFor("6 Verwalten", "die Vorlagenliste", byName("styleList"));
        // The row of a style in the manager, by its name.
        const auto rowWith = [](const std::string& name) -> Locate {
            return [name](const Widgets& list) -> std::optional<Widget> {
                for (const Widget& row : list) {
                    if (row.cls != "kelvaron::StyleRow") continue;
                    for (const Widget& w : list)
                        if (isLabel(w) && w.text == name && row.contains(w.x, w.y)) return row;
                }
                return std::nullopt;
            };
        };
        const auto inRow = [&](const std::string& name, const Match& match) -> Locate {
            return [row = rowWith(name), match](const Widgets& list) -> std::optional<Widget> {
                const auto r = row(list);
                if (!r) return std::nullopt;
                return first(list, [&](const Widget& w) { return match(w) && r->contains(w.x, w.y); });
            };
        };
        clickOn("6 Anwenden", "„Anwenden“ in der Zeile „valmo“",
                inRow("valmo", byText("QPushButton", "Anwenden")));
        // The applied style's name shows on the style section's button; the manager stays open.
        waitFor("6 Anwenden", "die angewandte Vorlage „valmo“", [](const Widget& w) {
            return w.cls.find("Button") != std::string::npos && w.text == "valmo";
        });
        waitFor("6 Anwenden", "die Vorlagenliste", byName("styleList"));
        waitFor("6 Verwalten", "die Zeile „Test“", rowWith("Test"));
        snapshot("6-verwalten");
        clickOn("6 Vorlage exportieren", "das Menü der Zeile „Test“", inRow("Test", byName("styleActions")));
        clickOn("6 Vorlage exportieren", "der Menüpunkt „Exportieren …“", byText("QAction", "Exportieren …"));
        const fs::path styleFile = root / "out" / "test-vorlage.json";
        typeFileName("6 Vorlage exportieren", styleFile.string());
        confirmFileDialog("6 Vorlage exportieren");
        ASSERT_TRUE(waitUntil([&] { return fs::exists(styleFile); }, 30s))
            << "Schritt 6: keine Vorlagendatei";
        clickOn("6 Importieren", "der Knopf „Importieren …“", byText("QPushButton", "Importieren …"));
        typeFileName("6 Importieren", styleFile.string());
        confirmFileDialog("6 Importieren");
        waitFor("6 Importieren", "die Zeile „Test (2)“ nach dem Import", rowWith("Test (2)"));
        snapshot("6-importiert");
        EXPECT_TRUE(rowWith("Test")(freshWidgets())) << "Schritt 6: die Zeile „Test“ fehlt";
    } catch (const std::runtime_error&) {
        // The failing step has been reported.
    }
}

} // namespace
