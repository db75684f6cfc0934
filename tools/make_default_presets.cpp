// Writes the default preset sets that ship with the program, from the built-in defaults of each
// preset manager and with the program's own set-file writers: brushes (default.pmt), nibs
// (default.psh), screen tones (default.kts), gradients (default.kgs) and swatches (default.kpl).
// The build runs it into the "preset" folder beside the program.
//
//   make_default_presets <preset folder>

#include <cstdio>
#include <filesystem>
#include <string>

#include "brush/brush_set_file.h"
#include "brush/grad_mngr.h"
#include "brush/gradient_set_file.h"
#include "brush/nib_set_file.h"
#include "brush/pen_method.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "brush/tone_set_file.h"

namespace {

// The swatch pane shows the 256 colours in 16 rows of 16 cells.
constexpr sSize kSwatchCell{12, 12};
constexpr sSize kSwatchGrid{16, 16};

bool Report(const std::string& path, int code)
{
    if (code != 0) std::fprintf(stderr, "make_default_presets: %s: error %d\n", path.c_str(), code);
    return code == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_default_presets <preset folder>\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    auto at = [&](const char* name) { return (dir / name).string(); };

    CPenMethodMngr brushes;
    CPenShapeMngr nibs;
    CToneMngr tones;
    CGradMngr gradients(false);
    TSwatchMngr swatches;
    if (!brushes.makeDefault() || !nibs.makeDefault() || !tones.makeDefault() || !gradients.makeDefault() ||
        !swatches.MakeDefault()) {
        std::fprintf(stderr, "make_default_presets: the built-in sets could not be made\n");
        return 1;
    }
    swatches.ItemSize = kSwatchCell;
    swatches.RepeatSize = kSwatchGrid;
    bool ok = Report(at("default.pmt"), WriteBrushSet(at("default.pmt"), brushes));
    ok = Report(at("default.psh"), WriteNibSet(at("default.psh"), nibs)) && ok;
    ok = Report(at("default.kts"), SaveToneSet(at("default.kts"), tones)) && ok;
    ok = Report(at("default.kgs"), SaveGradientSet(at("default.kgs"), gradients)) && ok;
    ok = Report(at("default.kpl"), SaveSwatchPalette(swatches, at("default.kpl"))) && ok;
    return ok ? 0 : 1;
}
