// The navigator's picture of the document, read from the merged levels: a small preview never
// composes or reads the full-size picture.
#include "document/paper.h"
#include "image/scale_image.h"

void TPaper::makePreviewImage(const sBox& box, bool merge)
{
    (void)merge;
    TMTC& pv = *m_preview;
    if (!pv.isEnable()) return;
    int32_t k = 0;
    for (int32_t i = kMergedLevels - 1; i >= 0; --i) {
        const TTC* m = FMergedImageList[size_t(i)].get();
        if (m && m->isEnable() && m->Width() >= pv.Width()) {
            k = i;
            break;
        }
    }
    const TTC* level = getMergedImage(k);
    if (level == nullptr || !level->isEnable()) return;
    CScaleImageTMTC scaler(level, &pv);
    const sBox src{0, 0, level->Width(), level->Height()};
    scaler.scale(&src, &box);
    mixCanvasBackground(pv, BoxToRect(box), {0, 0});
}
