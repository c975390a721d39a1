// A whole session as a new user has it: the real program in its own X server, driven with real mouse
// clicks, key presses and typed text at the places the program reports for its widgets (the file that
// KELVARON_WIDGET_MAP names), with a fresh home and settings folder. Every wait is for a condition,
// bounded in time; a failure names the step and what was seen.
#include <chrono>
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

// One entry of the widget map. Positions are used unchanged as screen coordinates for the mouse,
// with x and y as the top left corner. It is a copy taken at reading time, so it goes stale as
// soon as the window scrolls or its layout changes.
struct Widget {
    std::string cls, name, window, text;
    bool checked = false, enabled = false, focus = false;
    int x = 0, y = 0, w = 0, h = 0;
    int cx() const { return x + w / 2; }
    int cy() const { return y + h / 2; }
};

// Holds one X server, one program and one scratch folder per test. Actions go out through xdotool,
// and results come back through the map file, which is read again for each look. The usual pattern
// is therefore to wait for a widget, act on the copy just returned, and wait for the effect before
// the next action.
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
        // The program goes first, while its display still exists; taking the server away before it
        // would break its connection in the middle of shutting down.
        stopProgram();
        if (server > 0) {
            ::kill(server, SIGTERM);
            waitExit(server, 5s);
        }
        // The overload with an error code does not throw for file system errors, so leftovers in
        // the scratch folder do not turn a passed test into a failed one.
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
            // The socket file is the sign that the server can be reached. If it does not appear
            // within 10 s, the server is killed and reaped and the next number is tried, up to
            // 189.
            if (waitUntil([&] { return fs::exists(socket); }, 10s)) return;
            ::kill(server, SIGKILL);
            waitExit(server, 2s);
            server = -1;
        }
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown.
        // `server` is -1 by then, so nothing is signalled there.
        FAIL() << "Kein freier X-Server ließ sich starten (Xvfb).";
    }

    void startProgram() {
        // The map of an earlier run has to go first, or the waits after a restart would be met by
        // widgets of the program that has already ended. Removing a file that is not there is no
        // error.
        fs::remove(root / "map.json");
        // Both starts of the test get the same home, config and data folders, which is what lets
        // step 4 find the typed values again. The German locale goes with the German texts that
        // are matched and with the decimal comma in "12,5".
        program = spawn({kProgram.string()},
                        {"DISPLAY=" + display, "HOME=" + (root / "home").string(),
                         "XDG_CONFIG_HOME=" + (root / "config").string(),
                         "XDG_DATA_HOME=" + (root / "data").string(),
                         "XDG_RUNTIME_DIR=" + (root / "runtime").string(), "LANG=de_DE.UTF-8",
                         "LC_ALL=de_DE.UTF-8", "KELVARON_WIDGET_MAP=" + (root / "map.json").string()},
                        root / "program.log");
    }

    void stopProgram() {
        // The guard also matters for kill itself: a pid of -1 would address every process the user
        // may signal, and 0 the test's own group.
        if (program <= 0) return;
        ::kill(program, SIGTERM);
        // This asks whether there is an exit status, not what it is: a status of 0 still counts as
        // ended. SIGKILL follows when 10 s were not enough.
        if (!waitExit(program, 10s)) {
            ::kill(program, SIGKILL);
            waitExit(program, 5s);
        }
        program = -1;
    }

    std::vector<Widget> widgets() {
        std::vector<Widget> list;
        const std::string text = readAll(root / "map.json");
        // With exceptions off, an empty or half-written file gives a discarded value, which is not
        // an array. The list is then empty, and a polling caller simply looks again.
        const json doc = json::parse(text, nullptr, false);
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
            w.x = e.value("x", 0);
            w.y = e.value("y", 0);
            w.w = e.value("w", 0);
            w.h = e.value("h", 0);
            list.push_back(w);
        }
        return list;
    }

    // Reads the map afresh and returns a copy of the first match in file order. Where several
    // widgets can match, the predicate has to narrow them down, as inRow does in step 6.
    std::optional<Widget> find(const std::function<bool(const Widget&)>& match) {
        for (const Widget& w : widgets())
            if (match(w)) return w;
        return std::nullopt;
    }

    // Waits until a widget matches; fails the step with what the window showed otherwise.
    Widget waitFor(const std::string& step, const std::string& what,
                   const std::function<bool(const Widget&)>& match, std::chrono::milliseconds limit = 15s) {
        std::optional<Widget> found;
        waitUntil([&] { return bool(found = find(match)); }, limit);
        if (!found) {
            // The picture is taken before the list is read, so it lies as close as possible to the
            // moment of failure.
            snapshot(step + "-fehler");
            std::string seen;
            for (const Widget& w : widgets())
                if (!w.text.empty()) seen += "  " + w.cls + " „" + w.text + "“\n";
            ADD_FAILURE() << "Schritt „" << step << "“: " << what << " erschien nicht. Zu sehen war:\n"
                          << seen;
            // ASSERT macros return without a value and cannot be used in a function that returns a
            // Widget. The exception leaves the whole test body instead; the handler at its end
            // catches it, and TearDown still runs.
            throw std::runtime_error(step);
        }
        return *found;
    }

    // The text has to match exactly, so "Test" does not find "Test (2)". Both strings are captured
    // by value because the predicate outlives the arguments it was made from.
    static auto byText(const std::string& cls, const std::string& text) {
        return [cls, text](const Widget& w) { return w.cls == cls && w.text == text; };
    }
    static auto byName(const std::string& name) {
        return [name](const Widget& w) { return w.name == name; };
    }

    // The arguments become part of a shell line as they stand, so free text has to pass through
    // shellQuote first. DISPLAY is set for this one command, which leaves the test's own
    // environment untouched.
    void xdo(const std::string& arguments) {
        const std::string command = "DISPLAY=" + display + " xdotool " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // A check box takes clicks only on its box and text, so it is clicked near its left end.
    void click(const Widget& w) {
        const int x = w.cls == "QCheckBox" ? w.x + 8 : w.cx();
        // With --sync xdotool waits for the pointer to arrive before it goes on to the click in
        // the same command, so the press lands on the new position.
        xdo("mousemove --sync " + std::to_string(x) + " " + std::to_string(w.cy()) + " click 1");
    }
    // Types into a field and waits until the program shows the text in the focused field, so that
    // what is read next (places that moved, values that were written) is the program's new state.
    void typeInto(const Widget& field, const std::string& text) {
        click(field);
        // Selecting everything first makes the typed text replace the old contents instead of
        // adding to them.
        xdo("key ctrl+a");
        xdo("type --delay 20 " + shellQuote(text));
        const bool shown = waitUntil(
            [&] {
                // The field is recognised by focus and text, not by its old position, because
                // typing may move the rows.
                return bool(
                    find([&](const Widget& w) { return w.cls == "QLineEdit" && w.focus && w.text == text; }));
            },
            5s);
        if (!shown) {
            snapshot("tippen-fehler");
            ADD_FAILURE() << "Getippt „" << text << "“, aber kein Feld mit dem Fokus zeigt es";
            throw std::runtime_error("typing");
        }
        std::this_thread::sleep_for(250ms);
    }
    void wheel(const Widget& w, bool down, int times) {
        // X reports the wheel as mouse buttons: 4 is one notch up, 5 one notch down. The pointer
        // has to rest on the widget, since the notches go to whatever lies under it.
        xdo("mousemove --sync " + std::to_string(w.cx()) + " " + std::to_string(w.cy()) + " click --repeat " +
            std::to_string(times) + " --delay 30 " + (down ? "5" : "4"));
    }

    void snapshot(const std::string& name) {
        const fs::path file = shots / (name + ".png");
        // The grabbed size matches the screen that startServer asks for. Input comes from
        // /dev/null so that ffmpeg does not read the test's own input, and the file name is quoted
        // because step names contain spaces.
        const std::string command = "ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i " +
                                    display + " -frames:v 1 " + shellQuote(file.string()) + " </dev/null";
        // The result is not checked: a missing picture does not decide the test.
        std::system(command.c_str());
    }

    // The value fields and label fields of the data rows, top to bottom.
    std::vector<Widget> rowFields(int column) {
        std::vector<Widget> rows, fields;
        for (const Widget& w : widgets())
            if (w.cls == "kelvaron::form::SegmentRow") rows.push_back(w);
        std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.y < b.y; });
        for (const Widget& row : rows) {
            // Rows and edits are related by geometry alone: an edit belongs to a row when it
            // starts inside it and ends at most 2 pixels below it. For a row at y 100 with height
            // 30, an edit may reach down to 132.
            std::vector<Widget> edits;
            for (const Widget& w : widgets())
                if (w.cls == "QLineEdit" && w.y >= row.y && w.y + w.h <= row.y + row.h + 2 && w.x >= row.x &&
                    w.x < row.x + row.w)
                    edits.push_back(w);
            std::sort(edits.begin(), edits.end(), [](auto& a, auto& b) { return a.x < b.x; });
            // A row with too few edits is left out, so the result may be shorter than the number
            // of rows and its indices may shift. Callers check the size before they rely on it.
            if (column < int(edits.size())) fields.push_back(edits[size_t(column)]);
        }
        return fields;
    }

    // Scrolls the settings form (over its scroll bar, so no slider takes the wheel) until `match`
    // is in view.
    Widget scrollTo(const std::string& step, const std::function<bool(const Widget&)>& match) {
        for (int i = 0; i < 12; ++i) {
            // In view means starting below y 60 and ending above 850. A widget at y 840 with
            // height 30 ends at 870, so the form is scrolled further before it is clicked.
            if (auto w = find(match); w && w->y > 60 && w->y + w->h < 850) return *w;
            const auto area = find([](const Widget& w) { return w.cls == "QScrollArea"; });
            if (!area) break;
            Widget bar = *area;
            // A width of 1 makes cx() equal to bar.x. For an area at x 1100 that is 400 wide, the
            // pointer goes to 1493, 7 pixels from the right edge, at half the height of the area.
            bar.x = area->x + area->w - 7;
            bar.w = 1;
            wheel(bar, true, 5);
            std::this_thread::sleep_for(300ms);
        }
        // Reached after twelve rounds or when there is no scroll area. This wait no longer asks
        // for the position; it returns a match wherever it lies, or fails the step with the usual
        // report.
        return waitFor(step, "ein Bedienelement nach dem Blättern", match, 1s);
    }

    fs::path root, shots;
    std::string display;
    // -1 stands for not running; stopProgram and TearDown both test for it before they send a
    // signal.
    pid_t server = -1, program = -1;
};

// The steps build on each other: step 4 looks for what step 2 typed, step 5 examines the file of
// step 3, and step 6 goes on in the program started in step 4. They cannot be reordered or run
// alone.
TEST_F(Session, NewUserMakesAColumnChartExportsItAndFindsItAgain) {
    try {
        // 1. First start: the start page; the column card opens the column document.
        startProgram();
        waitFor("1 Start", "die Übersicht „Neues Diagramm“", byText("QLabel", "Neues Diagramm"), 30s);
        snapshot("1-start");
        click(waitFor("1 Start", "die Karte „Säulendiagramm“", byText("QLabel", "Säulendiagramm")));
        waitFor("1 Säulen", "der Abschnitt „Säulen (4 von 10)“", byText("QLabel", "Säulen (4 von 10)"));
        ASSERT_EQ(rowFields(0).size(), 4u) << "Schritt 1: vier Zeilen erwartet";
        snapshot("1-editor");

        // 2. Values with a decimal comma and labels in two rows, double columns with back values,
        // one colour, transparent background.
        typeInto(rowFields(0)[0], "12,5");
        // rowFields is called again for each entry, because the previous one may have moved the
        // rows and a stored position would then miss.
        typeInto(rowFields(1)[0], "Alpha");
        typeInto(rowFields(0)[1], "7,25");
        typeInto(rowFields(1)[1], "Beta");
        click(scrollTo("2 Doppelsäulen", byText("QCheckBox", "Doppelsäulen")));
        waitFor("2 Doppelsäulen", "angekreuzte Doppelsäulen", [](const Widget& w) {
            return w.cls == "QCheckBox" && w.text == "Doppelsäulen" && w.checked;
        });
        // With double columns each row has a back value field after the front value.
        waitUntil([&] { return rowFields(2).size() >= 2 || !find(byText("QLabel", "Säulen (4 von 10)")); },
                  5s);
        std::vector<Widget> top;
        // scrollTo went down to the check box, so this goes back up, ten notches a round, until
        // four value fields are listed again.
        for (int i = 0; i < 12 && (top = rowFields(0)).size() < 4; ++i) {
            auto area = find([](const Widget& w) { return w.cls == "QScrollArea"; });
            Widget bar = *area;
            bar.x = area->x + area->w - 7;
            bar.w = 1;
            wheel(bar, false, 10);
            std::this_thread::sleep_for(300ms);
        }
        // Column 1 held the labels until now; with double columns it is the back value, and the
        // labels have moved on to column 2.
        std::vector<Widget> back = rowFields(1);
        ASSERT_GE(back.size(), 2u) << "Schritt 2: keine Felder für die hinteren Werte";
        typeInto(back[0], "3,5");
        // Typing may move the rows (notes come and go): the second field is looked up again.
        back = rowFields(1);
        ASSERT_GE(back.size(), 2u);
        typeInto(back[1], "4");
        snapshot("2-werte");
        click(scrollTo("2 Einfarbig", byText("QToolButton", "Einfarbig")));
        click(scrollTo("2 Transparent", byText("QToolButton", "Transparent")));
        waitFor("2 Transparent", "der gewählte transparente Hintergrund", [](const Widget& w) {
            return w.cls == "QToolButton" && w.text == "Transparent" && w.checked;
        });
        snapshot("2-form");

        // 3. The export sheet: ProRes 4444 with the alpha picker; 720p, 25 fps; a file through the
        // save dialog with a typed name.
        xdo("key ctrl+e");
        const Widget codec = waitFor("3 Export", "das Exportfenster", byName("codecPicker"));
        EXPECT_NE(codec.text.find("ProRes 4444"), std::string::npos)
            << "Schritt 3: Codec „" << codec.text << "“";
        EXPECT_TRUE(find(byName("alphaPicker")) || find([](const Widget& w) {
                        return w.cls == "QLabel" && w.text.find("Alpha") != std::string::npos;
                    }))
            << "Schritt 3: keine Alpha-Auswahl";
        // One notch at a time, with a pause for the map to follow, so that the wanted entry is not
        // passed over. The loop itself reports nothing; the wait after it fails the step if 1280
        // was not reached.
        for (int i = 0; i < 8; ++i) {
            auto r = find(byName("resolutionPicker"));
            if (r && r->text.find("1280") != std::string::npos) break;
            wheel(*r, false, 1);
            std::this_thread::sleep_for(200ms);
        }
        const Widget resolution = waitFor("3 Auflösung", "die Auflösung 1280 × 720", [](const Widget& w) {
            return w.name == "resolutionPicker" && w.text.find("1280") != std::string::npos;
        });
        for (int i = 0; i < 10; ++i) {
            auto r = find(byName("frameRatePicker"));
            if (r && r->text == "25") break;
            wheel(*r, false, 1);
            std::this_thread::sleep_for(200ms);
        }
        waitFor("3 Bildrate", "die Bildrate 25",
                [](const Widget& w) { return w.name == "frameRatePicker" && w.text == "25"; });
        snapshot("3-export");
        click(waitFor("3 Export", "der Knopf „Exportieren …“", byName("exportButton")));
        const Widget nameField =
            waitFor("3 Sichern", "das Namensfeld des Sichern-Dialogs", byName("fileNameEdit"));
        // The name is typed without an extension; the check of the saved message below expects the
        // program to have added .mov. The absolute path leads to the test's folder whatever folder
        // the dialog opened in.
        const fs::path clip = root / "out" / "saeulen";
        typeInto(nameField, clip.string());
        xdo("key Return");
        const Widget saved = waitFor(
            "3 Export", "die Zeile „Gespeichert: …“",
            [](const Widget& w) {
                // rfind with position 0 tests for a prefix. The class is matched loosely, so any
                // class with "Label" in its name will do. The long limit covers the whole
                // rendering.
                return w.cls.find("Label") != std::string::npos && w.text.rfind("Gespeichert: ", 0) == 0;
            },
            120s);
        EXPECT_NE(saved.text.find("saeulen.mov"), std::string::npos) << saved.text;
        snapshot("3-gespeichert");
        (void)resolution;

        // 4. Quit with Ctrl+Q (close the sheet first); start again: the start page, and the column
        // card brings back what was typed; the export settings are kept.
        click(waitFor("4 Schließen", "der Knopf „Schließen“", byName("closeButton")));
        waitUntil([&] { return !find(byName("codecPicker")); }, 5s);
        // Without a window manager the keyboard goes back to the main window with a click into it.
        click(waitFor("4 Beenden", "die Zeitanzeige", [](const Widget& w) {
            return w.cls == "QLabel" && w.text.find(" / ") != std::string::npos;
        }));
        xdo("key ctrl+q");
        const auto status = waitExit(program, 20s);
        program = -1;
        ASSERT_TRUE(status.has_value()) << "Schritt 4: das Programm endete nicht nach Strg+Q";
        EXPECT_EQ(*status, 0);
        startProgram();
        waitFor("4 Neustart", "die Übersicht", byText("QLabel", "Neues Diagramm"), 30s);
        click(waitFor("4 Neustart", "die Karte „Säulendiagramm“", byText("QLabel", "Säulendiagramm")));
        waitFor("4 Neustart", "die Zeilen", byText("QLabel", "Säulen (4 von 10)"));
        const std::vector<Widget> values = rowFields(0), labels = rowFields(1 + 1);
        std::vector<Widget> all = rowFields(0);
        ASSERT_GE(all.size(), 2u);
        EXPECT_EQ(all[0].text, "12,5");
        EXPECT_EQ(all[1].text, "7,25");
        // Labels are found in column 2 only if the double columns were kept as well, so this also
        // checks that setting after the restart.
        const std::vector<Widget> labelFields = rowFields(2);
        ASSERT_GE(labelFields.size(), 2u);
        EXPECT_EQ(labelFields[0].text, "Alpha");
        EXPECT_EQ(labelFields[1].text, "Beta");
        const std::vector<Widget> backFields = rowFields(1);
        EXPECT_EQ(backFields[0].text, "3,5");
        EXPECT_EQ(backFields[1].text, "4");
        snapshot("4-neustart");
        xdo("key ctrl+e");
        EXPECT_NE(waitFor("4 Export", "das Exportfenster", byName("resolutionPicker")).text.find("1280"),
                  std::string::npos);
        EXPECT_EQ(waitFor("4 Export", "die Bildrate", byName("frameRatePicker")).text, "25");
        (void)values;
        (void)labels;

        // 5. The file: ProRes 4444 with alpha, 1280 × 720, 25 fps, every frame of the clip; the
        // last frame shows columns on a transparent background.
        const fs::path file = clip.string() + ".mov";
        ASSERT_TRUE(fs::exists(file)) << file;
        // With -count_frames ffprobe decodes the whole stream and counts the frames, instead of
        // trusting a number in the file's header.
        const std::string probe =
            capture("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                    "stream=codec_name,profile,pix_fmt,width,height,r_frame_rate,nb_read_frames -of json " +
                    shellQuote(file.string()));
        const json stream = json::parse(probe)["streams"][0];
        EXPECT_EQ(stream.value("codec_name", ""), "prores");
        EXPECT_NE(stream.value("profile", "").find("4444"), std::string::npos) << probe;
        // The "a" in yuva marks a pixel format with an alpha plane, such as yuva444p10le; plain
        // yuv formats have none.
        EXPECT_NE(stream.value("pix_fmt", "").find("yuva"), std::string::npos) << probe;
        EXPECT_EQ(stream.value("width", 0), 1280);
        EXPECT_EQ(stream.value("height", 0), 720);
        EXPECT_EQ(stream.value("r_frame_rate", ""), "25/1");
        // 5.0 s times 25 frames are 125. ffprobe writes this count as a string, hence the
        // comparison with text. The test does not set the length itself, so a changed default
        // length would show up here.
        EXPECT_EQ(stream.value("nb_read_frames", ""), "125") << "5,0 s zu 25 Bildern";
        const fs::path last = root / "last.rgba";
        // One frame at 25 fps lasts 0.04 s, so seeking to that distance from the end leaves the
        // last frame. It is written as bare RGBA bytes without a header.
        std::system(("ffmpeg -loglevel error -y -sseof -0.04 -i " + shellQuote(file.string()) +
                     " -frames:v 1 -f rawvideo -pix_fmt rgba " + shellQuote(last.string()) + " </dev/null")
                        .c_str());
        const std::string pixels = readAll(last);
        // 1280 × 720 pixels of 4 bytes are 3,686,400 bytes. This has to be fatal, because alpha()
        // indexes into the buffer without a check of its own.
        ASSERT_EQ(pixels.size(), size_t(1280 * 720 * 4));
        // Alpha is the fourth byte of a pixel: for (5, 5) that is (5 × 1280 + 5) × 4 + 3 = 25623.
        // The cast matters because char may be signed, and 255 would then read as -1.
        auto alpha = [&](int x, int y) { return uint8_t(pixels[size_t((y * 1280 + x) * 4 + 3)]); };
        EXPECT_EQ(alpha(5, 5), 0) << "Ecke nicht transparent";
        EXPECT_EQ(alpha(1275, 715), 0) << "Ecke nicht transparent";
        // Columns stand on the baseline: along a line just above it, opaque runs alternate with
        // transparent gaps, one run per column (front and back columns side by side).
        int runs = 0;
        // Goes up from y 700 in steps of 4 and stops at the first line that crosses at least four
        // columns. Lines through an axis or text below the columns do not reach that count and are
        // passed over.
        for (int y = 700; y > 300 && runs == 0; y -= 4) {
            int count = 0, width = 0;
            bool inside = false;
            for (int x = 0; x < 1280; ++x) {
                const bool opaque = alpha(x, y) > 250;
                if (opaque && !inside) width = 0;
                if (opaque) ++width;
                // A run is counted where it ends, and only if it is wider than 12 pixels, which
                // leaves out thin strokes. Opaque pixels from x 100 to 160 are 61 wide and counted
                // at 161.
                if (!opaque && inside && width > 12) ++count;
                inside = opaque;
            }
            if (count >= 4) runs = count;
        }
        EXPECT_GE(runs, 4) << "Schritt 5: keine Säulen im letzten Bild";

        // 6. Styles: the look saved as "Test" through the menu, the built-in style applied to a pie,
        // "Test" exported to a file and imported again: the list holds "Test" and "Test (2)".
        click(waitFor("6 Vorlagen", "der Knopf „Schließen“", byName("closeButton")));
        waitUntil([&] { return !find(byName("codecPicker")); }, 5s);
        // Closing the sheet does not give the keyboard back to the main window here, so the click
        // has to come before the menu shortcut.
        click(waitFor("6 Vorlagen", "die Zeitanzeige", [](const Widget& w) {
            return w.cls == "QLabel" && w.text.find(" / ") != std::string::npos;
        }));
        xdo("key alt+v");
        std::this_thread::sleep_for(300ms);
        xdo("key Return");
        const Widget nameEdit = waitFor("6 Look speichern", "das Namensfeld", [](const Widget& w) {
            return w.cls == "QLineEdit" && w.window == "Look als Vorlage speichern";
        });
        typeInto(nameEdit, "Test");
        xdo("key Return");
        // The prompt has to be gone before the next click, which would otherwise meet the dialog
        // instead of the main window.
        waitUntil([&] { return !find(byName("styleNamePrompt")); }, 5s);
        snapshot("6-gespeichert");
        // The pie: back to the overview, the pie card, then the style manager.
        click(waitFor("6 Torte", "der Knopf „Übersicht“", byText("QToolButton", "Übersicht")));
        click(waitFor("6 Torte", "die Karte „Tortendiagramm“", byText("QLabel", "Tortendiagramm")));
        waitFor("6 Torte", "die Zeilen der Torte",
                [](const Widget& w) { return w.cls == "QLabel" && w.text.rfind("Segmente", 0) == 0; });
        xdo("key alt+v");
        std::this_thread::sleep_for(300ms);
        // Two entries further down than the one that Return alone took when the look was saved.
        xdo("key Down Down Return");
        waitFor("6 Verwalten", "die Vorlagenliste", byName("styleList"));
        // The map lists rows and labels side by side without nesting, so a label belongs to the
        // row whose rectangle contains its top left corner. The row is returned, not the label,
        // because inRow needs its rectangle.
        auto rowWith = [&](const std::string& name) -> std::optional<Widget> {
            std::vector<Widget> all = widgets();
            for (const Widget& row : all) {
                if (row.cls != "kelvaron::StyleRow") continue;
                for (const Widget& w : all)
                    if (w.cls == "QLabel" && w.text == name && w.x >= row.x && w.y >= row.y &&
                        w.x < row.x + row.w && w.y < row.y + row.h)
                        return row;
            }
            return std::nullopt;
        };
        // The rows carry the same buttons, so the match is limited to the rectangle of the given
        // row. That row has to be looked up shortly before, since its position is not refreshed
        // while waiting.
        auto inRow = [&](const Widget& row, const std::function<bool(const Widget&)>& match) {
            return waitFor("6 Verwalten", "ein Knopf der Vorlagenzeile", [&](const Widget& w) {
                return match(w) && w.x >= row.x && w.y >= row.y && w.x < row.x + row.w && w.y < row.y + row.h;
            });
        };
        std::optional<Widget> valmo;
        waitUntil([&] { return bool(valmo = rowWith("valmo")); }, 5s);
        ASSERT_TRUE(valmo) << "Schritt 6: keine Zeile „valmo“";
        click(inRow(*valmo, byText("QPushButton", "Anwenden")));
        // Applying a style closes the manager; it is opened again for the file steps.
        if (waitUntil([&] { return !find(byName("styleList")); }, 3s)) {
            click(waitFor("6 Verwalten", "die Zeitanzeige", [](const Widget& w) {
                return w.cls == "QLabel" && w.text.find(" / ") != std::string::npos;
            }));
            xdo("key alt+v");
            std::this_thread::sleep_for(300ms);
            xdo("key Down Down Return");
            waitFor("6 Verwalten", "die Vorlagenliste", byName("styleList"));
        }
        std::optional<Widget> test;
        waitUntil([&] { return bool(test = rowWith("Test")); }, 5s);
        ASSERT_TRUE(test) << "Schritt 6: keine Zeile „Test“";
        snapshot("6-verwalten");
        click(inRow(*test, byName("styleActions")));
        click(waitFor("6 Vorlage exportieren", "der Menüpunkt „Exportieren …“",
                      byText("QAction", "Exportieren …")));
        const Widget exportName =
            waitFor("6 Vorlage exportieren", "das Namensfeld des Sichern-Dialogs", byName("fileNameEdit"));
        const fs::path styleFile = root / "out" / "test-vorlage.json";
        typeInto(exportName, styleFile.string());
        xdo("key Return");
        ASSERT_TRUE(waitUntil([&] { return fs::exists(styleFile); }, 10s))
            << "Schritt 6: keine Vorlagendatei";
        // The import dialog has a name field of the same name. Without this wait the next lookup
        // could find the field of the save dialog that is still closing.
        waitUntil([&] { return !find(byName("fileNameEdit")); }, 5s);
        click(waitFor("6 Importieren", "der Knopf „Importieren …“", byText("QPushButton", "Importieren …")));
        const Widget importName =
            waitFor("6 Importieren", "das Namensfeld des Öffnen-Dialogs", byName("fileNameEdit"));
        typeInto(importName, styleFile.string());
        xdo("key Return");
        std::optional<Widget> second;
        // The name "Test" is still taken, so the imported copy is expected under a numbered name,
        // with the original left in the list beside it.
        waitUntil([&] { return bool(second = rowWith("Test (2)")); }, 10s);
        snapshot("6-importiert");
        EXPECT_TRUE(second) << "Schritt 6: keine Zeile „Test (2)“ nach dem Import";
        EXPECT_TRUE(rowWith("Test")) << "Schritt 6: die Zeile „Test“ fehlt";
    } catch (const std::runtime_error&) {
        // The failing step has been reported.
    }
}

} // namespace
