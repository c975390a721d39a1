// The application model's document and style operations. Each document operation changes a copy of
// the open document and assigns it once, so the change handler runs once per operation; each one
// that changes the style list writes it at once.
#include "app/app_model.h"
#include "app/file_io.h"
#include "model/decimal_text.h"
#include "model/german_reason.h"
#include "model/style_file.h"
#include "model/text_trim.h"
#include "model/uuid_text.h"

#include <algorithm>

namespace kelvaron {

namespace {

// Checked on the row count before a change: addSegment() refuses at 10 rows, removeSegment() at 2.
// A document that arrives with another count is not trimmed here.
constexpr size_t maxRows = 10;
constexpr size_t minRows = 2;

// Position of the first item with that id, or -1. The result is signed so that -1 can mean
// "absent"; callers test it before casting to size_t.
template <typename T> std::ptrdiff_t indexOf(const std::vector<T>& list, const std::string& id) {
    auto it = std::find_if(list.begin(), list.end(), [&](const T& item) { return item.id == id; });
    return it == list.end() ? -1 : it - list.begin();
}

// Swaps the item at `i` with the one `by` places away; false when either end is passed.
template <typename T> bool swapBy(std::vector<T>& list, std::ptrdiff_t i, int by) {
    // Accepts the -1 of indexOf(), so callers can pass a lookup straight in without a test of
    // their own.
    if (i < 0) return false;
    // Signed arithmetic lets a step before the start become negative instead of wrapping. With 3
    // items, i = 2 and by = 1 give j = 3, which is refused; by = 0 swaps the item with itself and
    // counts as success.
    const std::ptrdiff_t j = i + by;
    if (j < 0 || j >= std::ptrdiff_t(list.size())) return false;
    std::swap(list[size_t(i)], list[size_t(j)]);
    return true;
}

// `name` (or "Vorlage" when blank; a non-blank name is used untrimmed), else the first of
// "name (2)", "name (3)", … that no style of `list` has exactly.
std::string uniqueNameAmong(const std::vector<ChartStyle>& list, const std::string& name) {
    const std::string base = trimBlanksAndLineBreaks(name).empty() ? std::string("Vorlage") : name;
    auto taken = [&](const std::string& candidate) {
        return std::any_of(list.begin(), list.end(),
                           [&](const ChartStyle& s) { return s.name == candidate; });
    };
    if (!taken(base)) return base;
    // Ends because the list is finite. With "Blau" and "Blau (2)" taken, "Blau" gives "Blau (3)";
    // asking for "Blau (2)" itself gives "Blau (2) (2)", since an existing suffix is not parsed.
    for (int k = 2;; ++k) {
        std::string candidate = base + " (" + std::to_string(k) + ")";
        if (!taken(candidate)) return candidate;
    }
}

} // namespace

// ---- Document ------------------------------------------------------------------------------------

void AppModel::open(ChartKind kind) {
    // The kind already open keeps its document and gets no new assignment. For another kind the
    // document is set before the screen, so observers of screenChanged already find the matching
    // config.
    if (kind != config_.kind) {
        auto it = stored_.find(kind);
        if (it != stored_.end()) setConfig(it->second);
    }
    setScreen(kind);
    playback_->restart();
}

void AppModel::addSegment() {
    if (config_.segments.size() >= maxRows) return;
    ChartConfig next = config_;
    // The number is the row count plus one, not the highest label in use: 3 rows give "Teil 4".
    // After a removal a label can therefore recur; rows are told apart by id.
    next.segments.push_back(SegmentInput::make("10", "Teil " + std::to_string(next.segments.size() + 1)));
    setConfig(std::move(next));
}

void AppModel::removeSegment(const std::string& id) {
    if (config_.segments.size() <= minRows) return;
    ChartConfig next = config_;
    // An unknown id removes nothing, yet the copy is still assigned and the change handler runs.
    std::erase_if(next.segments, [&](const SegmentInput& row) { return row.id == id; });
    setConfig(std::move(next));
}

void AppModel::moveSegment(const std::string& id, int by) {
    ChartConfig next = config_;
    // Leaves before the assignment when the id is unknown or an end is passed, so such a move
    // triggers no rebuild or save.
    if (!swapBy(next.segments, indexOf(next.segments, id), by)) return;
    setConfig(std::move(next));
}

void AppModel::resetColor(const std::string& id) {
    const std::ptrdiff_t i = indexOf(config_.segments, id);
    if (i < 0) return;
    ChartConfig next = config_;
    next.segments[size_t(i)].colorOverride.reset();
    setConfig(std::move(next));
}

void AppModel::resetAllColors() {
    ChartConfig next = config_;
    // Both levels have to go: effectiveColor() prefers a row's own colour, and without one falls
    // back to what the document as a whole yields.
    for (SegmentInput& row : next.segments) row.colorOverride.reset();
    next.barColor.reset();
    next.lineColor.reset();
    next.palette.reset();
    next.paletteScheme.reset();
    setConfig(std::move(next));
}

RGBColor AppModel::defaultColor(int at) const {
    // Does not check the index; effectiveColor() does so before it calls this.
    return config_.baseColor(at, int(config_.segments.size()));
}

RGBColor AppModel::effectiveColor(int at) const {
    if (at < 0 || at >= int(config_.segments.size())) return RGBColor{1, 1, 1};
    if (const auto& own = config_.segments[size_t(at)].colorOverride) return *own;
    return defaultColor(at);
}

// Sums all rows but the last and offers what is missing to 100. Values 33.5 and 20 before the last
// row give a sum of 53.5 and a rest of 46.5, written with one decimal, the largest count among
// those rows. A single row gets 100.
std::optional<std::string> AppModel::balancedLastValue() const {
    const auto& rows = config_.segments;
    if (rows.empty()) return std::nullopt;
    double sum = 0;
    int decimals = 0;
    size_t parsedCount = 0;
    // The last row is left out because its value is to be replaced; it may even be unreadable.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        if (auto n = NumberFormat::parse(rows[i].value)) {
            sum += n->value;
            decimals = std::max(decimals, n->decimals);
            ++parsedCount;
        }
    }
    // One unreadable row spoils the sum, so nothing is offered rather than a wrong rest.
    if (parsedCount != rows.size() - 1) return std::nullopt;
    const double rest = 100.0 - sum;
    // Written as a negation so that NaN is refused along with zero and negative rests.
    if (!(rest > 0)) return std::nullopt;
    std::string text = decimalText(rest, decimals);
    // Compares text, not numbers: the same number typed differently still counts as something to
    // balance.
    if (text == rows.back().value) return std::nullopt;
    return text;
}

void AppModel::balanceLast() {
    auto value = balancedLastValue();
    if (!value || config_.segments.empty()) return;
    ChartConfig next = config_;
    next.segments.back().value = std::move(*value);
    setConfig(std::move(next));
}

void AppModel::resetAll() {
    ChartConfig next = ChartConfig::defaults(config_.kind);
    if (defaultStyleID_) {
        // A default id that no longer matches a style is ignored and the plain defaults stay. The
        // style goes into the copy, so document and style arrive in one assignment.
        const std::ptrdiff_t i = indexOf(styles_, *defaultStyleID_);
        if (i >= 0) styles_[size_t(i)].apply(next);
    }
    setConfig(std::move(next));
    setExportSettings(ExportSettings{});
    playback_->restart();
}

// ---- Styles --------------------------------------------------------------------------------------

std::optional<ChartStyle> AppModel::appliedStyle() const {
    // Looks the id up afresh and returns a copy, which stays valid when the list is replaced.
    if (!appliedStyleID_) return std::nullopt;
    const std::ptrdiff_t i = indexOf(styles_, *appliedStyleID_);
    if (i < 0) return std::nullopt;
    return styles_[size_t(i)];
}

void AppModel::applyStyle(const ChartStyle& style) {
    ChartConfig next = config_;
    style.apply(next);
    const std::string id = style.id; // `style` may be an element of the list observers replace
    setConfig(std::move(next));
    setAppliedStyleID(id);
    setStyleMessage(std::nullopt);
    playback_->restart();
}

std::string AppModel::uniqueStyleName(const std::string& name) const {
    return uniqueNameAmong(styles_, name);
}

void AppModel::saveCurrentStyle(const std::string& name) {
    const std::string unique = uniqueStyleName(name);
    ChartStyle style(unique, config_);
    // Taken before the style is moved into the list; afterwards the local object can no longer be
    // relied on for it.
    const std::string id = style.id;
    std::vector<ChartStyle> list = styles_;
    list.push_back(std::move(style));
    setStyles(std::move(list));
    setAppliedStyleID(id);
    setStyleMessage("Vorlage „" + unique + "“ gespeichert.");
    saveStyles();
}

void AppModel::updateStyle(const std::string& id) {
    const std::ptrdiff_t i = indexOf(styles_, id);
    if (i < 0) return;
    std::vector<ChartStyle> list = styles_;
    const std::string name = list[size_t(i)].name;
    ChartStyle captured(name, config_);
    // The newly captured style takes over the old id, so the default and applied ids keep pointing
    // at it; its name and place in the list stay too.
    captured.id = id;
    list[size_t(i)] = std::move(captured);
    setStyles(std::move(list));
    setAppliedStyleID(id);
    setStyleMessage("Vorlage „" + name + "“ aktualisiert.");
    saveStyles();
}

void AppModel::renameStyle(const std::string& id, const std::string& to) {
    const std::string trimmed(trimBlanksAndLineBreaks(to));
    if (trimmed.empty()) return;
    const std::ptrdiff_t i = indexOf(styles_, id);
    if (i < 0) return;
    std::vector<ChartStyle> list = styles_;
    // An unchanged name skips the uniqueness search, which would find the style's own entry and
    // turn "Blau" into "Blau (2)".
    if (trimmed != list[size_t(i)].name) list[size_t(i)].name = uniqueStyleName(trimmed);
    setStyles(std::move(list));
    saveStyles();
}

void AppModel::deleteStyle(const std::string& id) {
    std::vector<ChartStyle> list = styles_;
    std::erase_if(list, [&](const ChartStyle& s) { return s.id == id; });
    setStyles(std::move(list));
    // Both references are dropped before saveStyles(), which writes the default style together
    // with the list.
    if (defaultStyleID_ == id) setDefaultStyleID(std::nullopt);
    if (appliedStyleID_ == id) setAppliedStyleID(std::nullopt);
    saveStyles();
}

void AppModel::moveStyle(const std::string& id, int by) {
    std::vector<ChartStyle> list = styles_;
    if (!swapBy(list, indexOf(list, id), by)) return;
    setStyles(std::move(list));
    saveStyles();
}

void AppModel::exportStyle(const std::string& id, const std::filesystem::path& to) {
    const std::ptrdiff_t i = indexOf(styles_, id);
    if (i < 0) return;
    try {
        // Encoding and writing share the try block, so a failure in either ends up in the status
        // line.
        writeFileAtomically(to, StyleCodec::encode(styles_[size_t(i)]));
        setStyleMessage("Exportiert: " + to.filename().string());
    } catch (const std::exception& e) {
        setStyleMessage("Export fehlgeschlagen: " + germanReason(e));
    }
}

void AppModel::importStyles(const std::vector<std::filesystem::path>& from) {
    std::vector<ChartStyle> list = styles_;
    std::vector<std::string> names;
    std::vector<std::string> failures;
    // The list grows file by file, so later files of one import see the names of the earlier ones.
    for (const std::filesystem::path& url : from) {
        const std::string fileName = url.filename().string();
        try {
            const std::string data = readStyleFile(url);
            ChartStyle style = StyleCodec::decode(data, fileName);
            style.name = uniqueNameAmong(list, style.name);
            // Recorded after renaming, so the message shows the names actually given: two files
            // holding "Blau" beside an existing "Blau" are listed as "Blau (2)" and "Blau (3)".
            names.push_back(style.name);
            list.push_back(std::move(style));
        } catch (const std::exception& e) {
            // A failing file adds its reason and the loop goes on, so the remaining files are
            // still imported.
            failures.emplace_back(germanReason(e));
        }
    }
    std::vector<std::string> lines;
    if (!names.empty()) {
        std::string line = "Importiert: ";
        for (size_t k = 0; k < names.size(); ++k) line += (k ? ", " : "") + names[k];
        lines.push_back(std::move(line));
    }
    lines.insert(lines.end(), failures.begin(), failures.end());
    std::string message;
    for (size_t k = 0; k < lines.size(); ++k) message += (k ? "\n" : "") + lines[k];
    // Published once after all files, even when none could be read; the list then has its former
    // content.
    setStyles(std::move(list));
    setStyleMessage(std::move(message));
    saveStyles();
}

} // namespace kelvaron
