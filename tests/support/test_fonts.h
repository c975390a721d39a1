// Font set-up shared by the tests: a private user data folder per test process, the bundled Source
// Sans Pro faces registered, and renamed copies of them as fonts of families no machine has.
#pragma once

#include "render/fonts.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

namespace kelvaron::testing {

inline std::filesystem::path bundledFontFile(std::string_view name) {
    return std::filesystem::path(KELVARON_SOURCE_DIR) / "resources" / "Fonts" / std::string(name);
}

// A folder of this test process, removed when the process ends.
inline const std::filesystem::path& scratchDirectory() {
    struct Scratch {
        std::filesystem::path path;
        Scratch() {
            std::string pattern = (std::filesystem::temp_directory_path() / "kelvaron-test-XXXXXX").string();
            if (!mkdtemp(pattern.data())) std::abort();
            path = pattern;
        }
        ~Scratch() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Scratch scratch;
    return scratch.path;
}

// Points the user data folder ($XDG_DATA_HOME) into the scratch folder, so imports never touch the
// user's own fonts folder, and registers the bundled fonts. Call first in every test that uses fonts
// (before any thread starts: it changes the environment once per process).
inline void useTestFonts() {
    static const bool done = [] {
        std::filesystem::path data = scratchDirectory() / "data";
        std::filesystem::create_directories(data);
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        Fonts::registerBundled();
        return true;
    }();
    (void)done;
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& p, std::string_view bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A copy of a bundled face renamed to another family: every "Source Sans Pro" (15 characters) in the
// file, in ASCII and UTF-16BE, becomes `family`, and every "SourceSansPro" (13) becomes
// `postScriptPrefix`. Equal lengths keep every table offset valid.
inline void writeRenamedFont(std::string_view bundledName, const std::filesystem::path& destination,
                             std::string_view family, std::string_view postScriptPrefix) {
    std::string bytes = readFile(bundledFontFile(bundledName));
    auto replaceAll = [&](std::string_view from, std::string_view to) {
        if (from.size() != to.size()) std::abort();
        auto utf16 = [](std::string_view s) {
            std::string out;
            for (char c : s) {
                out.push_back('\0');
                out.push_back(c);
            }
            return out;
        };
        for (auto [a, b] :
             {std::pair{std::string(from), std::string(to)}, std::pair{utf16(from), utf16(to)}}) {
            for (std::size_t at = bytes.find(a); at != std::string::npos; at = bytes.find(a, at + b.size()))
                bytes.replace(at, a.size(), b);
        }
    };
    replaceAll("Source Sans Pro", family);
    replaceAll("SourceSansPro", postScriptPrefix);
    writeFile(destination, bytes);
}

} // namespace kelvaron::testing
