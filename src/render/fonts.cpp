// The font service: registration of the program's and the user's font folders, import of font files,
// the catalogue with its localized order, the choice of a face for a weight and font resolution.
#include "render/fonts.h"

#include "model/german_reason.h"
#include "render/resource_paths.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <pwd.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/sortkey.h>
#include <unicode/unistr.h>
#include <unistd.h>
#include <unordered_map>

namespace kelvaron {

// Turns the faces fontconfig lists into a sorted catalogue of families and picks typefaces from it
// by weight, style name or default. One shared state holds the catalogue, its name index and the
// resolved typefaces; the catalogue is built on first use under the mutex, and lookups go through
// the index. Importing copies a file into the user's folder, registers it, then drops all three so
// that the next lookup rebuilds them. Font size plays no part in the caching and is added to the
// typeface last.
std::string_view rawValue(FontWeight w) {
    switch (w) {
    case FontWeight::regular:
        return "regular";
    case FontWeight::semibold:
        return "semibold";
    case FontWeight::bold:
        return "bold";
    }
    return "regular";
}

// Compares with rawValue() instead of holding its own strings, so the two directions cannot drift
// apart. The match is exact: "Bold" gives none.
template <> std::optional<FontWeight> fromRawValue<FontWeight>(std::string_view text) {
    for (FontWeight w : {FontWeight::regular, FontWeight::semibold, FontWeight::bold}) {
        if (rawValue(w) == text) return w;
    }
    return std::nullopt;
}

namespace Fonts {

namespace {

// The index holds positions in the catalogue vector, so both are filled and cleared together; a
// position kept beyond that could name another family.
struct State {
    std::mutex lock;
    std::optional<std::vector<FontFamily>> catalogCache;
    std::unordered_map<std::string, std::size_t> catalogIndex; // family name → position in the catalogue
    // Keyed by family, weight and style joined with "|". Only typefaces that loaded are stored, so
    // a failed lookup is tried again next time.
    std::unordered_map<std::string, std::shared_ptr<const Typeface>> resolvedCache;
};

// A function-local static is constructed on first use, thread-safely, and so is ready even for
// callers that run during static initialization.
State& state() {
    static State s;
    return s;
}

// The weight's target on the −1 … 1 scale and the style names that mean it.
struct WeightRule {
    double target;
    std::vector<std::string_view> keywords;
};

// The keywords are lower case and compared with the whole lowered style name, so "bold" matches
// "Bold" but not "Bold Condensed". The targets 0, 0.3 and 0.4 are what weightTrait gives for the
// OpenType classes 400, 600 and 700.
const WeightRule& ruleOf(FontWeight w) {
    static const WeightRule regular{0.0, {"regular", "roman", "book", "normal", "plain"}};
    static const WeightRule semibold{0.3, {"semibold", "semi bold", "demibold", "demi bold", "demi"}};
    static const WeightRule bold{0.4, {"bold"}};
    switch (w) {
    case FontWeight::regular:
        return regular;
    case FontWeight::semibold:
        return semibold;
    case FontWeight::bold:
        return bold;
    }
    return regular;
}

// The PostScript names of the default family's faces, tried in order.
const std::array<std::string, 2>& candidates(FontWeight w) {
    static const std::array<std::string, 2> regular{"SourceSansPro-Regular", "SourceSans3-Regular"};
    static const std::array<std::string, 2> semibold{"SourceSansPro-Semibold", "SourceSans3-SemiBold"};
    static const std::array<std::string, 2> bold{"SourceSansPro-Bold", "SourceSans3-Bold"};
    switch (w) {
    case FontWeight::regular:
        return regular;
    case FontWeight::semibold:
        return semibold;
    case FontWeight::bold:
        return bold;
    }
    return regular;
}

std::string lowered(const std::string& text, const icu::Locale& locale) {
    std::string out;
    icu::UnicodeString::fromUTF8(text).toLower(locale).toUTF8String(out);
    return out;
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

// Families in the order a file browser shows names: case-insensitive, digits by value, locale-aware.
void sortByDisplayName(std::vector<FontFamily>& families) {
    // Without a user language (the C locale), ICU would take its POSIX order, which sorts by case
    // like ASCII; the root order is the neutral, case-insensitive one a file browser uses.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") locale = icu::Locale::getRoot();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    // Without a collator the families are still put in a fixed order, by the bytes of their
    // display names.
    if (U_FAILURE(status) || !collator) {
        std::stable_sort(families.begin(), families.end(), [](const FontFamily& a, const FontFamily& b) {
            return a.displayName < b.displayName;
        });
        return;
    }
    // Secondary strength ignores case but still tells accented letters from plain ones. Names that
    // compare equal keep their incoming order through the stable sort.
    collator->setStrength(icu::Collator::SECONDARY);
    // Digit runs compare as numbers, so "Font 2" comes before "Font 10".
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    std::vector<std::pair<std::string, FontFamily>> keyed;
    keyed.reserve(families.size());
    for (auto& f : families) {
        icu::UnicodeString name = icu::UnicodeString::fromUTF8(f.displayName);
        // The first call, without a buffer, only returns the length the key needs, and the second
        // fills it. Each name is collated once here, not again in every comparison of the sort.
        std::string sortKey(std::size_t(collator->getSortKey(name, nullptr, 0)), '\0');
        collator->getSortKey(name, reinterpret_cast<uint8_t*>(sortKey.data()), int32_t(sortKey.size()));
        keyed.emplace_back(std::move(sortKey), std::move(f));
    }
    // Sort keys compare as unsigned bytes (std::string's own < would see bytes above 127 as negative).
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::lexicographical_compare(a.first.begin(), a.first.end(), b.first.begin(), b.first.end(),
                                            [](char x, char y) { return std::uint8_t(x) < std::uint8_t(y); });
    });
    // Every family was moved out into `keyed`, so each slot has to be filled again; both vectors
    // have the same length.
    for (std::size_t i = 0; i < keyed.size(); ++i) families[i] = std::move(keyed[i].second);
}

// The caller must hold the lock. The reference returned is valid only until the lock is released,
// since invalidateCatalog() may then destroy the catalogue.
const std::vector<FontFamily>& catalogLocked(State& s) {
    if (!s.catalogCache) {
        s.catalogCache = catalogFrom(FontLibrary::listFaces());
        s.catalogIndex.clear();
        // Indexed after catalogFrom() has sorted the families, so the positions are final.
        for (std::size_t i = 0; i < s.catalogCache->size(); ++i)
            s.catalogIndex.emplace((*s.catalogCache)[i].name, i);
    }
    return *s.catalogCache;
}

// Gives "ttf" for "Arial.TTF" and an empty string for a name without extension. Only ASCII letters
// are lowered, which is enough for the extensions compared and independent of the locale.
std::string lowerExtension(const std::filesystem::path& p) {
    std::string ext = p.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return ext;
}

// Registers every font file directly inside a folder; a folder that cannot be listed gives nothing.
void registerDirectory(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return;
    std::vector<std::filesystem::path> files;
    // The error_code form of increment does not throw; if listing breaks off midway, the files
    // found so far are still registered.
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (isFontFileExtension(lowerExtension(it->path()))) files.push_back(it->path());
    }
    // A fixed order, so that of two files with one PostScript name the same one wins on every start.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) FontLibrary::registerFile(f);
}

// Compares the normalized absolute paths first, which needs no existing file. A destination that
// does not exist yet fails the second test as well, so a first import counts as two different
// files.
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code ec;
    auto na = std::filesystem::absolute(a, ec).lexically_normal();
    auto nb = std::filesystem::absolute(b, ec).lexically_normal();
    if (na == nb) return true;
    // Also through links: copying a file onto itself would first delete it.
    bool equivalent = std::filesystem::equivalent(a, b, ec);
    return !ec && equivalent;
}

} // namespace

ImportError ImportError::noFonts(std::string fileName) {
    // Built before `fileName` is moved into the error.
    std::string message = "„" + fileName + "“ enthält keine lesbare Schrift.";
    return ImportError(Kind::noFonts, std::move(fileName), message);
}

// Expects lower case without the dot, as lowerExtension() returns it; "TTF" or ".ttf" gives false.
bool isFontFileExtension(std::string_view extension) {
    return extension == "otf" || extension == "ttf" || extension == "ttc" || extension == "otc";
}

// Does not check that the folder exists; registerDirectory() skips one that cannot be listed.
std::optional<std::filesystem::path> bundledFontsDirectory() {
    if (auto resources = resourceDirectory()) return *resources / "Fonts";
    return std::nullopt;
}

std::filesystem::path userFontsDirectory() {
    std::filesystem::path data;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // Relative values are to be ignored, as the desktop's base directory rules say.
    if (xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        data = xdg;
    } else {
        // Without a usable HOME, the home folder comes from the user database, and "/" stands in
        // when there is no entry.
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : "/";
        }
        data = std::filesystem::path(home) / ".local" / "share";
    }
    return data / "Kelvaron" / "Fonts";
}

// Leaves the catalogue alone: one built before this call lacks the new faces until
// invalidateCatalog() runs.
void registerBundled() {
    if (auto dir = bundledFontsDirectory()) registerDirectory(*dir);
    registerDirectory(userFontsDirectory());
}

std::vector<std::string> importFont(const std::filesystem::path& from) {
    const std::string fileName = from.filename().string();
    std::vector<std::string> names = FontLibrary::familiesInFile(from);
    // std::unique removes only neighbouring repeats, so the names must be sorted first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    // Checked before the folder is touched, so a file without readable fonts leaves nothing
    // behind.
    if (names.empty()) throw ImportError::noFonts(fileName);

    const std::filesystem::path dir = userFontsDirectory();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        throw FileError("Der Schriftordner „" + dir.string() + "“ konnte nicht angelegt werden (" +
                            germanReason(ec) + ").",
                        ec);
    }
    const std::filesystem::path destination = dir / from.filename();
    if (!sameFile(from, destination)) {
        // Copy beside the destination under a name no font scan picks up, then move it into place in
        // one step: a failed copy leaves an older file of the same name untouched and registered.
        const std::filesystem::path partial = dir / ("." + fileName + ".kelvaron-import");
        // Clears what an interrupted import may have left. Its error does not matter, because
        // copy_file sets `ec` anew.
        std::filesystem::remove(partial, ec);
        std::filesystem::copy_file(from, partial, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw FileError("„" + fileName + "“ konnte nicht in den Schriftordner kopiert werden (" +
                                germanReason(ec) + ").",
                            ec);
        }
        const bool hadOlder = std::filesystem::exists(destination, ec);
        // registerFile() refuses a path that is already registered, so the older file must be
        // dropped before the new one can be registered under the same path.
        if (hadOlder) FontLibrary::unregisterFile(destination);
        std::filesystem::rename(partial, destination, ec);
        if (ec) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            // The older file was unregistered above but is still in place, so it is registered
            // again and stays usable after the failure.
            if (hadOlder && std::filesystem::exists(destination, ignored))
                FontLibrary::registerFile(destination);
            throw FileError("„" + fileName + "“ konnte nicht in den Schriftordner gelegt werden (" +
                                germanReason(ec) + ").",
                            ec);
        }
    }
    // Also reached when the source is the destination itself. If that file is already registered,
    // the call returns false and changes nothing.
    FontLibrary::registerFile(destination);
    // Takes the lock itself, so importFont() must not be called with it held.
    invalidateCatalog();
    return names;
}

std::mutex& lock() {
    return state().lock;
}

std::vector<FontFamily> catalogFrom(const std::vector<FontLibrary::FaceRecord>& records) {
    std::vector<FontFamily> families;
    std::unordered_map<std::string, std::size_t> byName;
    const icu::Locale& userLocale = icu::Locale::getDefault();
    for (const auto& r : records) {
        // The family groups the faces and the PostScript name is what faceNamed() loads them by; a
        // record lacking either cannot be used.
        if (r.family.empty() || r.postScriptName.empty()) continue;
        if (r.family[0] == '.' || r.postScriptName[0] == '.') continue;
        bool italic = r.slanted;
        // A face not marked as slanted still counts as italic when its style name says so, for
        // example "Light Oblique".
        if (!italic) {
            std::string style = lowered(r.style, userLocale);
            italic = contains(style, "italic") || contains(style, "oblique");
        }
        // `families.size()` is the position a new family is about to get; for a known family
        // try_emplace keeps the stored one. Families are thus first collected in the order of the
        // records.
        auto [it, fresh] = byName.try_emplace(r.family, families.size());
        if (fresh) families.push_back({r.family, r.displayFamily.empty() ? r.family : r.displayFamily, {}});
        families[it->second].faces.push_back({r.postScriptName, r.style, r.weight, r.width, italic});
    }
    for (auto& f : families) {
        std::vector<FontFace> unique;
        for (auto& face : f.faces) {
            // Only faces equal in every field are duplicates; two that share a PostScript name but
            // differ in style name both stay.
            if (std::find(unique.begin(), unique.end(), face) == unique.end())
                unique.push_back(std::move(face));
        }
        std::stable_sort(unique.begin(), unique.end(), [](const FontFace& a, const FontFace& b) {
            if (a.italic != b.italic) return !a.italic;
            if (a.weight != b.weight) return a.weight < b.weight;
            return a.styleName < b.styleName;
        });
        f.faces = std::move(unique);
    }
    sortByDisplayName(families);
    return families;
}

// Returns a copy, so the caller may go on using the result after releasing the lock.
std::vector<FontFamily> loadCatalog() {
    return catalogLocked(state());
}

std::optional<FontFamily> family(std::string_view name) {
    State& s = state();
    std::lock_guard guard(s.lock);
    const auto& catalog = catalogLocked(s);
    auto it = s.catalogIndex.find(std::string(name));
    if (it == s.catalogIndex.end()) return std::nullopt;
    return catalog[it->second];
}

// The lowest score wins. For bold, "Bold" (weight 0.4, width 0) scores 0 − 0.5 = −0.5 and
// "SemiBold" (0.3) scores 1 + 0.6 = 1.6. "Bold Condensed" (0.4, width −0.25) scores 1.5 + 1 = 2.5,
// so a semibold of normal width is taken before a condensed bold.
std::optional<FontFace> face(FontWeight weight, const std::vector<FontFace>& faces) {
    std::vector<const FontFace*> candidates;
    for (const auto& f : faces) {
        if (!f.italic) candidates.push_back(&f);
    }
    // A family with italic faces only is still served, from those.
    if (candidates.empty()) {
        for (const auto& f : faces) candidates.push_back(&f);
    }
    if (candidates.empty()) return std::nullopt;
    const WeightRule& rule = ruleOf(weight);
    const FontFace* best = nullptr;
    double bestScore = 0;
    for (const FontFace* f : candidates) {
        // Root rules keep the result independent of the user's language, as the keywords are plain
        // English words.
        std::string s = lowered(f->styleName, icu::Locale::getRoot());
        double score = std::abs(f->weight - rule.target) * 10 + std::abs(f->width) * 6;
        if (std::find(rule.keywords.begin(), rule.keywords.end(), s) != rule.keywords.end()) score -= 0.5;
        if (weight == FontWeight::bold && (contains(s, "semi") || contains(s, "demi"))) score += 0.6;
        // Comes on top of the width term, so a narrow face is held back even when its width is
        // given as 0.
        if (contains(s, "condense") || contains(s, "narrow") || contains(s, "compress")) score += 1;
        // A strict comparison, so on equal scores the earlier face of the list stays.
        if (!best || score < bestScore) {
            best = f;
            bestScore = score;
        }
    }
    return *best;
}

std::optional<Font> resolvedFont(FontWeight weight, double size, std::string_view family,
                                 const std::optional<std::string>& style) {
    // The size is left out of the key, so all sizes of a face share one cached typeface.
    std::string key = std::string(family) + "|" + std::string(rawValue(weight)) + "|" + style.value_or("");
    State& s = state();
    std::shared_ptr<const Typeface> typeface;
    {
        std::lock_guard guard(s.lock);
        if (auto hit = s.resolvedCache.find(key); hit != s.resolvedCache.end()) {
            typeface = hit->second;
        } else {
            const auto& catalog = catalogLocked(s);
            auto it = s.catalogIndex.find(std::string(family));
            // An unknown family is not cached, so it is found as soon as a rebuilt catalogue
            // contains it.
            if (it == s.catalogIndex.end()) return std::nullopt;
            const FontFamily& fam = catalog[it->second];
            std::optional<FontFace> chosen;
            if (style) {
                auto named = std::find_if(fam.faces.begin(), fam.faces.end(),
                                          [&](const FontFace& f) { return f.styleName == *style; });
                if (named != fam.faces.end()) chosen = *named;
            }
            // A style the family does not have falls back to the choice by weight instead of
            // failing.
            if (!chosen) chosen = face(weight, fam.faces);
            if (!chosen) return std::nullopt;
            typeface = FontLibrary::faceNamed(chosen->postScriptName);
            // A file removed since the catalogue was built: callers take the default font instead.
            if (!typeface) return std::nullopt;
            s.resolvedCache.emplace(std::move(key), typeface);
        }
    }
    return Font(std::move(typeface), size);
}

Font defaultFont(FontWeight weight, double size) {
    for (const auto& name : candidates(weight)) {
        auto typeface = FontLibrary::faceNamed(name);
        // A typeface that bears another PostScript name is passed over, and the next candidate is
        // tried.
        if (typeface && typeface->postScriptName() == name) return Font(std::move(typeface), size);
    }
    return Font(FontLibrary::systemInterfaceFace(), size);
}

// Looks for the regular face only; true does not promise that the semibold or bold one exists.
bool isSourceSansAvailable() {
    for (const char* name : {"SourceSansPro-Regular", "SourceSans3-Regular"}) {
        auto typeface = FontLibrary::faceNamed(name);
        if (typeface && typeface->postScriptName() == name) return true;
    }
    return false;
}

void invalidateCatalog() {
    // Refreshed before the caches are cleared. The other way round, another thread could rebuild
    // the catalogue from the old font list in between, and it would stay.
    FontLibrary::refreshSystemFonts();
    State& s = state();
    std::lock_guard guard(s.lock);
    s.catalogCache.reset();
    s.catalogIndex.clear();
    // Typefaces may come from a file that was replaced or removed. Fonts already handed out share
    // ownership of theirs and are not affected.
    s.resolvedCache.clear();
}

} // namespace Fonts

} // namespace kelvaron
