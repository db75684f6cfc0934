/*
 * Produces small pictures pixel by pixel or from PNG resources. The two getters each hold a
 * function-local static table, filled by its constructor on the first call, and return references
 * that stay valid until the program ends. DrawStopMarker and MakeDisabledImage instead write into
 * the caller's surface on each call.
 */
#include "controls/unit_pictures.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "controls/appearance.h"
#include "controls/picture_draw.h"

namespace {

// 0 outside the diamond, 1 its edge, 2 the band inside it, 3 its core; the barred diamond
// carries the edge value down its middle column.
uint8_t MarkerIndex(int32_t x, int32_t y, bool united)
{
    // Distances are counted in steps from the centre (7, 7): (7, 0) is 7 away and edge, (3, 5) is
    // 6 and band, (5, 6) is 3 and core, (0, 0) is 14 and outside.
    if (united && x == 7) return 1;
    const int32_t d = std::abs(x - 7) + std::abs(y - 7);
    if (d > 7) return 0;
    if (d == 7) return 1;
    if (d >= 5) return 2;
    return 3;
}

struct SStopMarkers {
    std::array<TMemoryGraphic, 4> images;  // [united * 2 + selected]
    SStopMarkers()
    {
        // k runs through the index StopMarkerImage computes: 2, for instance, is united and not
        // selected.
        for (int k = 0; k < 4; ++k) DrawStopMarker(images[size_t(k)], k >= 2, (k & 1) != 0);
    }
};

// In the order of TGrabberPicture, which indexes it; a new enumerator needs its name at the same
// place.
constexpr const char* kGrabberPictureNames[gpCount] = {"Grabber_ZoomCancel", "Grabber_ActualPixel",
                                                        "Grabber_FlipHorizon", "Grabber_FlipHorizon_Press"};

struct SGrabberPictures {
    std::array<TMemoryGraphic, 2 * gpCount> images;  // [active * gpCount + picture]
    SGrabberPictures()
    {
        for (int set = 0; set < 2; ++set)
            for (int k = 0; k < gpCount; ++k) {
                const std::string name = std::string(kGrabberPictureNames[k]) + (set ? "_active.png" : "_normal.png");
                const TPicture png = LoadPictureResource(name);
                // The pictures are compiled in: one that does not decode is a broken build.
                if (png.empty()) throw std::runtime_error("grabber picture " + name + " does not decode");
                TMemoryGraphic& img = images[size_t(set * gpCount + k)];
                img.setColor(MakeColor32(0, 0, 0, 0));
                img.SetSize(png.width, png.height);
                CopyPngImage(img, 0, 0, png, 0, 0, png.width, png.height);
            }
    }
};

}  // namespace

void DrawStopMarker(TMemoryGraphic& img, bool united, bool selected)
{
    TColor32 grey170 = SysColor32GrayText;
    grey170.a = 170;
    // Both palettes are indexed by MarkerIndex: outside, edge, band, core.
    const TColor32 normal[4] = {SysColor32BtnFaceA0, grey170, SysColor32BtnFaceA170, grey170};
    const TColor32 chosen[4] = {SysColor32BtnFaceA0, SysColor32WindowFrame, SysColor32HighlightText,
                                SysColor32Highlight};
    const TColor32* pal = selected ? chosen : normal;
    img.setColor(SysColor32BtnFaceA0);
    img.SetSize(kStopMarkerSide, kStopMarkerSide);
    for (int32_t y = 0; y < kStopMarkerSide; ++y)
        for (int32_t x = 0; x < kStopMarkerSide; ++x) img.SetPixel(x, y, pal[MarkerIndex(x, y, united)]);
}

const TMemoryGraphic& StopMarkerImage(bool united, bool selected)
{
    // The system colours must be set before the first call, since the table is not drawn again
    // when they change.
    static const SStopMarkers markers;
    return markers.images[size_t((united ? 2 : 0) + (selected ? 1 : 0))];
}

const TMemoryGraphic& GrabberPicture(TGrabberPicture picture, bool active)
{
    // If the constructor throws, the table stays unbuilt and the next call tries again. The active
    // gpFlipHorizon is image 4 + 2 = 6; a value past the enum falls back to picture 0.
    static const SGrabberPictures pictures;
    return pictures.images[size_t((active ? gpCount : 0) + (picture < gpCount ? picture : 0))];
}

void MakeDisabledImage(const TMemoryGraphic& src, TMemoryGraphic& dest, TColor32 grey)
{
    dest.SetSize(src.Width(), src.Height());
    // An unprepared source has no pixels to read; dest has then only taken its size.
    if (!src.GetPrepared()) return;
    for (int32_t y = 0; y < src.Height(); ++y)
        for (int32_t x = 0; x < src.Width(); ++x) {
            const TColor32 s = *src.Seek(x, y);
            const float light = float(s.b + s.g + s.r) / 3.0f;
            TColor32 d = grey;
            // Replaces grey's own alpha: an opaque pixel of mean brightness 60 gets 195, opaque
            // white 0, and black of alpha 128 keeps 128.
            d.a = uint8_t((255.0f - light) * float(s.a) / 255.0f);
            *dest.Seek(x, y) = d;
        }
}
