// The program's entry: registers the fonts, runs a batch mode when the command line asks for one,
// and otherwise would start the application window.
#include "app/batch_modes.h"
#include "render/fonts.h"

#include <cstdio>

int main(int argc, char** argv) {
    // Fonts first, so that batch output uses the same fonts as the window.
    kelvaron::Fonts::registerBundled();
    if (std::optional<int> status = kelvaron::BatchModes::run(argc, argv)) return *status;

    // The window arrives with the application shell; until then only the batch modes run.
    std::fputs("Das Programmfenster ist in dieser Version nicht verfügbar; verwenden Sie --selftest, "
               "--icon oder --dmg-background.\n",
               stderr);
    return 1;
}
