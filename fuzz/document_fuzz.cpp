// Fuzz target of the chart document reader: any bytes give a document or none, never a crash, a hang
// or an exception; a document that was read writes and reads back to the same document.
#include "model/chart_config_json.h"
#include "model/validation.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelvaron;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const auto config = ChartConfigJSON::decode(bytes);
        if (!config) return 0;
        // Everything read from JSON is finite and valid UTF-8, so it must write and read back unchanged.
        const auto text = ChartConfigJSON::encode(*config);
        if (!text) std::abort();
        const auto again = ChartConfigJSON::decode(*text);
        if (!again || !(*again == *config)) std::abort();
        // The document's own operations must cope with whatever was read.
        (void)config->validate();
        (void)config->seriesColor();
        (void)config->baseColor(3, 7);
        (void)config->valueText("1,5");
    } catch (...) {
        std::abort(); // the reader promises not to throw
    }
    return 0;
}
