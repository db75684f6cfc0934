#include "shell/event_report_sheet.h"

#include <algorithm>

#include "controls/memory_graphic.h"
#include "image/tmtc.h"

namespace {
// Cells of 102 pixels from a margin of 4; a picture of at most 96 is centred in the 97 inside.
constexpr int32_t kMargin = 4, kCellStep = 102, kCellInside = 97, kColumns = 5;
}  // namespace

sBox ReportImageBox(int k, int32_t w, int32_t h)
{
    const int32_t i = k / kColumns, j = k % kColumns;
    return {kMargin + kCellStep * j + (kCellInside - w) / 2, kMargin + kCellStep * i + (kCellInside - h) / 2, w, h};
}

void DrawIndexImages(TMemoryGraphic& sheet, const std::array<const TMTC*, kIndexImageCount>& images,
                     TColor32 background, TColor32 frame)
{
    sheet.setColor(background);
    sheet.Clear();
    TColor32 edge = frame;
    edge.a = kReportFrameAlpha;
    for (int k = 0; k < kIndexImageCount; ++k) {
        const TMTC* img = images[size_t(k)];
        if (img == nullptr || !img->isEnable()) continue;
        // Pictures are made no larger than the cells; a larger one is cut to the cell.
        const int32_t w = std::min(img->Width(), kIndexImageSide), h = std::min(img->Height(), kIndexImageSide);
        const sBox b = ReportImageBox(k, w, h);
        for (int32_t y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const TColor32*>(img->pixelAt(0, y));
            sheet.BlendImage(b.x, b.y + y, w, 1, row, 0, 0, img->Width(), 1, BlendNormal, BlendKeep);
        }
        sheet.DrawRectangle({b.x - 1, b.y - 1, b.x + w + 1, b.y + h + 1}, 1, edge, BlendNormal, BlendKeep);
    }
}
