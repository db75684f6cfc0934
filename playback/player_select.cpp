// Playback of selection events: group 10 (selection commands) and the selection images of
// group 13 (text shapes, colour-range results). Codes that other commands own go on to the
// document's generic handler as before.
#include <algorithm>
#include <vector>

#include "aids/color_mask.h"
#include "base/byte_fields.h"
#include "brush/stroke.h"
#include "playback/player.h"
#include "platform/sablewick_compress.h"

namespace {

// No selection image is larger than the largest paper; a damaged record that claims more is
// refused before anything is allocated.
constexpr uint64_t kMaxSelectPlaneBytes = uint64_t{10000} * 10000;
constexpr uint32_t kAlphaShortForm = 54;

sFPos ReadFPos(EvReader& r)
{
    const float x = r.f32();
    return {x, r.f32()};
}

}  // namespace

bool CEventPlayer::playSelectEvent(uint8_t code, const Payload& p)
{
    EvReader r(p.data(), p.size());
    SEvSelectCmd c;
    c.code = code;
    // Whether the step follows the command's result; the other records play on once read.
    bool resultCounts = false;
    switch (code) {
    case 11: case 21: case 24:
        return playFillLayerCmd(10, code, p);
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 20:
        c.layer = r.i16();
        c.mask = r.i16();
        break;
    case 7: case 8: case 9: case 10: case 13: case 14: case 22: case 25: case 26: case 34:
        c.layer = r.i16();
        c.mask = r.i16();
        c.d1 = r.i32();
        c.d2 = r.i32();
        break;
    case 16: case 17: case 19:
        c.layer = r.i16();
        c.mask = r.i16();
        c.mat = r.u8();
        r.skip(1);
        c.p0 = ReadFPos(r);
        c.p1 = ReadFPos(r);
        c.version = code == 17 && getRecordedVersion() < 306 ? 0 : 1;
        break;
    case 18: {
        c.layer = r.i16();
        c.mask = r.i16();
        c.mat = r.u8();
        r.skip(1);
        const uint16_t n = r.u16();
        if (!r.ok() || r.remain() < size_t{n} * 8) return false;
        c.points.resize(n);
        for (sFPos& pt : c.points) pt = ReadFPos(r);
        resultCounts = true;
        break;
    }
    case 12: case 15: {
        c.mask = r.u16();
        const uint16_t bytes = r.u16();
        if (!r.ok() || bytes > r.remain()) return false;
        if (code == 15) {
            for (uint32_t i = 0; i + 1 < bytes; i += 2) {
                const char16_t ch = r.u16();
                if (ch == 0) break;
                c.name.push_back(ch);
            }
        } else {
            for (uint32_t i = 0; i < bytes && p[r.pos() + i]; ++i) c.name.push_back(char16_t(p[r.pos() + i]));
        }
        resultCounts = true;
        break;
    }
    case 32: case 33:
        return playFreeTransform(10, code, p);
    default:
        // Splitting a selection into a layer and the free transforms arrive with their commands.
        return target.layerCommand(10, code, p.data(), static_cast<uint32_t>(p.size()));
    }
    if (!r.ok()) return false;
    const bool ok = target.selectCommand(c);
    if (ok) playUpdt |= updtAnts | updtSelectWin;
    return ok || !resultCounts;
}

bool CEventPlayer::readAlphaPlane(EvReader& r, const Payload& p, size_t fixedLen, sRect& rect,
                                  std::vector<uint8_t>& plane)
{
    rect.x0 = r.i32();
    rect.y0 = r.i32();
    rect.x1 = r.i32();
    rect.y1 = r.i32();
    const uint32_t stored = r.u32(), raw = r.u32(), compressed = r.u32();
    if (!r.ok() || r.pos() != fixedLen || compressed > stored || stored > r.remain()) return false;
    const int64_t w = int64_t(rect.x1) - rect.x0, h = int64_t(rect.y1) - rect.y0;
    if (w < 0 || h < 0 || uint64_t(w) * uint64_t(h) != raw || raw > kMaxSelectPlaneBytes) return false;
    plane.clear();
    if (raw == 0) return true;
    plane.assign(raw, 0);
    size_t produced = 0;
    return sablewick::Decompress(p.data() + r.pos(), compressed, plane.data(), plane.size(), &produced) ==
               sablewick::CompressResult::Ok &&
           produced == raw;
}

bool CEventPlayer::playAlphaEvent(uint8_t code, const Payload& p)
{
    if (code != 16 && code != 17 && code != 32)
        return target.layerCommand(13, code, p.data(), static_cast<uint32_t>(p.size()));
    // A colour-range result is played with the colours recorded in front of it, and only once.
    std::vector<uint8_t> block;
    block.swap(colorRange);
    EvReader r(p.data(), p.size());
    SEvSelectImage img;
    img.code = code;
    img.layer = r.u16();
    img.mask = r.u16();
    r.skip(4 + 4 + 8 + 1);  // image size, offset, kind
    uint8_t options[3];
    r.bytes(options, 3);
    r.skip(2);
    std::vector<uint8_t> plane;
    if (!readAlphaPlane(r, p, kAlphaShortForm, img.rect, plane)) return false;
    if (!plane.empty()) img.plane = plane.data();
    SColorMask param;
    std::vector<SPicCol> cols;
    if (code == 16 || code == 17) {
        // The text shapes go to the layer the play stroke draws on, the active one.
        img.layer = target.ActiveLayer();
        stroke->SetDrawLayer(img.layer);
        img.mat = options[0] <= 3 ? options[0] : 0;
        // The oldest text is painted in the stroke's colour through the shapes.
        if (code == 16) img.stroke = stroke.get();
    } else {
        if (block.empty() || !ReadColorRangeRecord(block.data(), block.size(), param, cols)) return false;
        img.param = &param;
        img.cols = cols.data();
    }
    const bool ok = target.selectImage(img);
    if (ok) playUpdt |= updtAnts;
    return ok;
}
