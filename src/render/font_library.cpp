// The process's font system on fontconfig: a configuration of our own with the system fonts and the
// files registered for this process, face lookup by PostScript name, fallback fonts and typefaces.
#include "render/font_library.h"

#include <algorithm>
#include <array>
#include <fontconfig/fontconfig.h>
#include <map>
#include <mutex>
#include <optional>
#include <unicode/locid.h>
#include <unordered_map>

namespace kelvaron::FontLibrary {

namespace {

// What it takes to load one face: path, face index within the file, and the name handed on to
// Typeface::load. Path and index alone form the key in `loaded`.
struct Location {
    std::string file;
    unsigned index = 0;
    std::string postScriptName;
};

// One mutex guards every field here. The helpers that take a State& expect the caller to hold it.
// It is not recursive, so calling a public function such as faceNamed from inside a locked section
// would deadlock.
struct State {
    std::mutex mutex;
    FcConfig* config = nullptr;
    // Files registered for the process, in registration order (normalised absolute paths).
    std::vector<std::string> appFiles;
    // Caches that follow the set of fonts; dropped whenever it changes.
    bool indexValid = false;
    std::unordered_map<std::string, Location> byPostScriptName;
    // Two levels of empty: no optional value means not searched yet, while a held null pointer
    // means the search found nothing and is not repeated until the fonts change.
    std::optional<std::shared_ptr<const Typeface>> interfaceFace;
    std::unordered_map<std::uint64_t, std::shared_ptr<const Typeface>> fallbacks;
    // Typefaces loaded so far, by file and face index; a file's entries go when it is unregistered.
    std::map<std::pair<std::string, unsigned>, std::shared_ptr<const Typeface>> loaded;

    State() { config = FcInitLoadConfigAndFonts(); }
    ~State() {
        if (config) FcConfigDestroy(config);
    }
};

State& state() {
    static State s;
    return s;
}

// Borrows the string's buffer, so the result is valid only while `s` lives unchanged.
const FcChar8* fc(const std::string& s) {
    return reinterpret_cast<const FcChar8*>(s.c_str());
}

// Gives different spellings of a path one key, so "/a/x/../f.ttf" becomes "/a/f.ttf". The
// normalisation is purely lexical: symbolic links are not resolved, and two links to one file
// count as two files. If the absolute path can't be formed, the path as given is normalised.
std::string key(const std::filesystem::path& file) {
    std::error_code ec;
    auto absolute = std::filesystem::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().string();
}

// Copies the text, because the string fontconfig returns belongs to the pattern and dies with it.
// A missing n-th value gives nullopt, which is what ends the name loop in recordOf.
std::optional<std::string> stringAt(FcPattern* p, const char* object, int n = 0) {
    FcChar8* s = nullptr;
    if (FcPatternGetString(p, object, n, &s) != FcResultMatch || !s) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(s));
}

// Reads the first value only. A value that is neither double nor integer, such as the weight range
// of a variable font, gives nullopt, and callers then keep their default.
std::optional<double> numberAt(FcPattern* p, const char* object) {
    double d = 0;
    if (FcPatternGetDouble(p, object, 0, &d) == FcResultMatch) return d;
    int i = 0;
    if (FcPatternGetInteger(p, object, 0, &i) == FcResultMatch) return double(i);
    return std::nullopt;
}

const std::string& userLanguage() {
    static const std::string language = icu::Locale::getDefault().getLanguage();
    return language;
}

FaceRecord recordOf(FcPattern* p) {
    FaceRecord r;
    r.family = stringAt(p, FC_FAMILY).value_or("");
    r.displayFamily = r.family;
    const std::string& language = userLanguage();
    if (!language.empty()) {
        // Family names and their languages are parallel lists, so index i pairs them. The first
        // index missing from either list ends the search and leaves the first family as the
        // display name.
        for (int i = 0;; ++i) {
            auto lang = stringAt(p, FC_FAMILYLANG, i);
            auto name = stringAt(p, FC_FAMILY, i);
            if (!lang || !name) break;
            // The hyphen keeps the prefix test to whole language codes: "pt" accepts "pt" and
            // "pt-br" but not a longer code that merely starts with the same letters.
            if (*lang == language || lang->rfind(language + "-", 0) == 0) {
                r.displayFamily = *name;
                break;
            }
        }
    }
    r.postScriptName = stringAt(p, FC_POSTSCRIPT_NAME).value_or("");
    r.style = stringAt(p, FC_STYLE).value_or("");
    if (auto w = numberAt(p, FC_WEIGHT)) r.weight = weightTrait(*w);
    if (auto w = numberAt(p, FC_WIDTH)) r.width = widthTrait(*w);
    if (auto s = numberAt(p, FC_SLANT)) r.slanted = *s > 0;
    r.file = stringAt(p, FC_FILE).value_or("");
    if (auto i = numberAt(p, FC_INDEX)) r.index = unsigned(*i);
    return r;
}

std::vector<FaceRecord> listLocked(State& s) {
    std::vector<FaceRecord> out;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WEIGHT,
                                            FC_WIDTH, FC_SLANT, FC_FILE, FC_INDEX, nullptr);
    // An empty pattern matches every font, and the object set limits which properties come back.
    // The records hold copies, so the set can be destroyed afterwards.
    if (FcFontSet* set = FcFontList(s.config, pattern, objects)) {
        out.reserve(std::size_t(set->nfont));
        for (int i = 0; i < set->nfont; ++i) out.push_back(recordOf(set->fonts[i]));
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return out;
}

// Leaves `loaded` alone, since a typeface read from an untouched file stays usable. Callers whose
// change affects files clear those entries themselves.
void fontsChanged(State& s) {
    s.indexValid = false;
    s.byPostScriptName.clear();
    s.interfaceFace.reset();
    s.fallbacks.clear();
}

// Drops every face index of the file. Typefaces still held elsewhere live on through their shared
// pointers.
void forgetFile(State& s, const std::string& file) {
    for (auto it = s.loaded.begin(); it != s.loaded.end();) {
        it = it->first.first == file ? s.loaded.erase(it) : std::next(it);
    }
}

// Failed loads are not remembered, so the next request for the same face tries the file again.
std::shared_ptr<const Typeface> loadLocked(State& s, const Location& where) {
    auto k = std::make_pair(where.file, where.index);
    auto it = s.loaded.find(k);
    if (it != s.loaded.end()) return it->second;
    auto face = Typeface::load(where.file, where.index, where.postScriptName);
    if (face) s.loaded.emplace(k, face);
    return face;
}

std::optional<Location> locationOf(FcPattern* p) {
    auto file = stringAt(p, FC_FILE);
    if (!file) return std::nullopt;
    Location where{*file, 0, stringAt(p, FC_POSTSCRIPT_NAME).value_or("")};
    if (auto i = numberAt(p, FC_INDEX)) where.index = unsigned(*i);
    return where;
}

// The fonts of a pattern sorted by fontconfig's preference; the first that loads (and, with `c`,
// has a glyph for it) wins.
std::shared_ptr<const Typeface> firstLoadable(State& s, FcPattern* pattern, std::optional<char32_t> c) {
    // Both substitutions must run before the sort: first the configuration's rules, then defaults
    // for the properties still unset.
    FcConfigSubstitute(s.config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    // FcFalse turns trimming off, so fonts that add no new characters stay in the list as
    // candidates in case an earlier one fails to load.
    FcFontSet* set = FcFontSort(s.config, pattern, FcFalse, nullptr, &result);
    std::shared_ptr<const Typeface> found;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
        FcPattern* font = set->fonts[i];
        if (c) {
            // The character set stays owned by the pattern and must not be destroyed here.
            // Checking it first avoids loading fonts that don't claim the character; hasGlyph then
            // confirms it on the loaded face.
            FcCharSet* chars = nullptr;
            if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch ||
                !FcCharSetHasChar(chars, *c))
                continue;
        }
        auto where = locationOf(font);
        if (!where) continue;
        auto face = loadLocked(s, *where);
        if (face && (!c || face->hasGlyph(*c))) found = face;
    }
    if (set) FcFontSetDestroy(set);
    return found;
}

} // namespace

double weightTrait(double fontconfigWeight) {
    // OpenType weight class → the −1 … 1 weight of the design (the table of the platform it models).
    static constexpr std::array<std::pair<double, double>, 9> table{{{100, -0.8},
                                                                     {200, -0.6},
                                                                     {300, -0.4},
                                                                     {400, 0.0},
                                                                     {500, 0.23},
                                                                     {600, 0.3},
                                                                     {700, 0.4},
                                                                     {800, 0.56},
                                                                     {900, 0.62}}};
    double ot = FcWeightToOpenTypeDouble(fontconfigWeight);
    if (!(ot >= table.front().first)) return table.front().second; // also NaN and fontconfig's −1
    if (ot >= table.back().first) return table.back().second;
    for (std::size_t i = 1; i < table.size(); ++i) {
        // Linear interpolation between the two neighbouring entries. A class of 350 lies halfway
        // between 300 and 400, giving -0.4 + 0.4 * 50 / 100 = -0.2. The range checks above ensure
        // that some entry matches.
        if (ot <= table[i].first) {
            auto [x0, y0] = table[i - 1];
            auto [x1, y1] = table[i];
            return y0 + (y1 - y0) * (ot - x0) / (x1 - x0);
        }
    }
    return 0;
}

double widthTrait(double fontconfigWidth) {
    double w = (fontconfigWidth - 100) / 100;
    // Only NaN differs from itself; std::clamp would pass it through. Otherwise 75 gives -0.25,
    // and 200 or more gives 1.
    if (!(w == w)) return 0;
    return std::clamp(w, -1.0, 1.0);
}

bool registerFile(const std::filesystem::path& file) {
    std::string k = key(file);
    if (!isWellFormedFontFile(k)) return false;
    State& s = state();
    std::lock_guard guard(s.mutex);
    if (std::find(s.appFiles.begin(), s.appFiles.end(), k) != s.appFiles.end()) return false;
    if (!FcConfigAppFontAddFile(s.config, fc(k))) return false;
    // Recorded only once fontconfig has accepted the file, because this list is what gets replayed
    // when the application fonts are rebuilt.
    s.appFiles.push_back(k);
    // The path may have been loaded before, for instance with other contents, and loadLocked would
    // keep returning that typeface.
    forgetFile(s, k);
    fontsChanged(s);
    return true;
}

void unregisterFile(const std::filesystem::path& file) {
    std::string k = key(file);
    State& s = state();
    std::lock_guard guard(s.mutex);
    auto it = std::find(s.appFiles.begin(), s.appFiles.end(), k);
    if (it == s.appFiles.end()) return;
    s.appFiles.erase(it);
    // Fontconfig can only clear all application fonts together, so the remaining files are added
    // again in their old order.
    FcConfigAppFontClear(s.config);
    for (const auto& f : s.appFiles) FcConfigAppFontAddFile(s.config, fc(f));
    forgetFile(s, k);
    fontsChanged(s);
}

bool isRegistered(const std::filesystem::path& file) {
    std::string k = key(file);
    State& s = state();
    std::lock_guard guard(s.mutex);
    return std::find(s.appFiles.begin(), s.appFiles.end(), k) != s.appFiles.end();
}

std::vector<FaceRecord> listFaces() {
    State& s = state();
    std::lock_guard guard(s.mutex);
    return listLocked(s);
}

// Reads the file without registering it. Each face contributes its first family name, so a
// collection can list the same name several times.
std::vector<std::string> familiesInFile(const std::filesystem::path& file) {
    std::vector<std::string> names;
    if (!isWellFormedFontFile(file)) return names;
    State& s = state();
    std::lock_guard guard(s.mutex);
    FcFontSet* set = FcFontSetCreate();
    int count = 0;
    FcFreeTypeQueryAll(fc(file.string()), unsigned(-1), nullptr, &count, set);
    for (int i = 0; i < set->nfont; ++i) {
        if (auto family = stringAt(set->fonts[i], FC_FAMILY)) names.push_back(*family);
    }
    FcFontSetDestroy(set);
    return names;
}

std::shared_ptr<const Typeface> faceNamed(const std::string& postScriptName) {
    State& s = state();
    std::lock_guard guard(s.mutex);
    if (!s.indexValid) {
        for (auto& r : listLocked(s)) {
            if (r.postScriptName.empty() || r.file.empty()) continue;
            // When several faces share a PostScript name, the first one listed wins.
            s.byPostScriptName.try_emplace(r.postScriptName, Location{r.file, r.index, r.postScriptName});
        }
        s.indexValid = true;
    }
    auto it = s.byPostScriptName.find(postScriptName);
    if (it == s.byPostScriptName.end()) return nullptr;
    return loadLocked(s, it->second);
}

std::shared_ptr<const Typeface> systemInterfaceFace() {
    State& s = state();
    std::lock_guard guard(s.mutex);
    if (!s.interfaceFace) {
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
        s.interfaceFace = pattern ? firstLoadable(s, pattern, std::nullopt) : nullptr;
        if (pattern) FcPatternDestroy(pattern);
    }
    return *s.interfaceFace;
}

std::shared_ptr<const Typeface> fallbackFace(char32_t c, const Typeface& like) {
    int weightStep = std::clamp(int(like.weightClass() / 100 + 0.5), 1, 10);
    // Bit 0 holds italic, bits 1 to 4 the weight step (at most 10) and the character starts at bit
    // 8, so the parts can't overlap. U+4E00 upright at step 4 gives 0x4E0008.
    std::uint64_t k = std::uint64_t(c) << 8 | std::uint64_t(weightStep) << 1 | (like.isItalic() ? 1 : 0);
    State& s = state();
    std::lock_guard guard(s.mutex);
    auto it = s.fallbacks.find(k);
    if (it != s.fallbacks.end()) return it->second;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    // The pattern holds its own reference to the set by now.
    FcCharSetDestroy(chars);
    FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(weightStep * 100.0));
    FcPatternAddInteger(pattern, FC_SLANT, like.isItalic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    auto face = firstLoadable(s, pattern, c);
    FcPatternDestroy(pattern);
    // A null result is stored too, so a character no font covers is searched for once per set of
    // fonts.
    s.fallbacks.emplace(k, face);
    return face;
}

void refreshSystemFonts() {
    State& s = state();
    std::lock_guard guard(s.mutex);
    if (FcConfigUptoDate(s.config)) return;
    FcConfig* fresh = FcInitLoadConfigAndFonts();
    // If the new configuration can't be built, the old one stays in use with its caches intact.
    if (!fresh) return;
    // A fresh configuration knows only the system fonts, so the registered files are added before
    // it replaces the old one.
    for (const auto& f : s.appFiles) FcConfigAppFontAddFile(fresh, fc(f));
    FcConfigDestroy(s.config);
    s.config = fresh;
    // Any system file may have changed, so all typefaces are dropped here, not just those of one
    // file.
    s.loaded.clear();
    fontsChanged(s);
}

} // namespace kelvaron::FontLibrary
