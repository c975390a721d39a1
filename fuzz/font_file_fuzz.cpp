// Fuzz target of font files as a user may import them: any bytes are refused or read, and a face
// that loads shapes and outlines a text, never a crash or a hang.
#include "render/font_library.h"
#include "render/text_shaper.h"
#include "render/typeface.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// One file per process, rewritten for every input (the readers take files, as the import does).
const std::filesystem::path& scratchFile() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("kelvaron-font-fuzz-" + std::to_string(getpid()) + ".otf");
    // Registered once the path exists, so it runs at exit before the path is destroyed.
    static const bool removedAtExit = std::atexit([] {
                                          std::error_code ec;
                                          std::filesystem::remove(path, ec);
                                      }) == 0;
    (void)removedAtExit;
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvaron;
    {
        std::ofstream out(scratchFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const bool wellFormed = isWellFormedFontFile(scratchFile());
    const auto families = FontLibrary::familiesInFile(scratchFile());
    if (!wellFormed && !families.empty()) std::abort(); // only complete files may name families
    for (unsigned index : {0u, 1u}) {
        auto face = Typeface::load(scratchFile(), index, "Fuzz");
        if (!face) continue;
        if (!wellFormed) std::abort();
        Font font(face, 40, index == 1);
        TextShape shape = TextShaper::shape("Umsatz 2024 \u00C4\u00D6 \u05D0\u05D1 1234,5", font);
        if (!(shape.width == shape.width)) std::abort(); // widths are numbers
    }
    return 0;
}
