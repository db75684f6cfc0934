/*
 * Decodes the brush-mode pictures at the first valid look-up and hands out pointers to the kept
 * images. Table A goes through an index map because two of its entries share a picture, while
 * table B reads its picture directly.
 */
#include "brush/mode_icons.h"

#include <array>
#include <memory>

#include "base/resource_data.h"
#include "image/tmtc.h"

const char* const kModeIconFileNames[kModeIconFiles] = {
    "mode_pencil.bmp", "mode_watercolor.bmp", "mode_blur.bmp",  "mode_eraser.bmp", "mode_airbrush.bmp",
    "mode_fingertip.bmp", "mode_burn.bmp",    "mode_dodge.bmp", "mode_spread.bmp",
};

namespace {

struct Icons {
    std::array<std::unique_ptr<TMTC>, kModeIconFiles> images;
    Icons() {
        for (int i = 0; i < kModeIconFiles; ++i) {
            const SResourceData res = FindResourceData(kModeIconFileNames[i]);
            // A missing or undecodable picture leaves its place null, so the others keep their
            // indices.
            if (res.data == nullptr) continue;
            auto img = std::make_unique<TMTC>();
            if (!img->loadBitmap(res.data, static_cast<uint32_t>(res.size), nullptr)) continue;
            img->flipTB();  // the BMP's rows come bottom row first
            images[static_cast<size_t>(i)] = std::move(img);
        }
    }
};

const Icons& AllIcons() {
    static const Icons icons;
    return icons;
}

// Table A's entry 4 shows the blur picture of entry 2.
constexpr int kTableA[9] = {0, 1, 2, 3, 2, 4, 5, 6, 7};

}  // namespace

const TMTC* IconA(int index) {
    if (index < 0 || index > 8) return nullptr;
    // Index 5 maps to picture 4, the airbrush. The image stays owned by the table, so callers must
    // not delete it.
    return AllIcons().images[static_cast<size_t>(kTableA[index])].get();
}

const TMTC* IconB(int index) {
    if (index != 0) return nullptr;
    return AllIcons().images[8].get();
}
