// Playback of the image commands (canvas size, crop, image size, turns, flips and inversion of the
// document and of layers) and of the free transforms of layers and selections.
#include <vector>

#include "base/byte_fields.h"
#include "playback/player.h"

namespace {

// The view parts that the whole-document commands below refresh; those that can change the canvas
// dimensions add updtSize.
constexpr uint16_t kRefreshAll = updtRefresh | updtPreview | updtCaption;

sFPos ReadCorner(EvReader& r)
{
    const float x = r.f32();
    return {x, r.f32()};
}

sBox ReadBox(EvReader& r)
{
    sBox b;
    b.x = r.i32();
    b.y = r.i32();
    b.w = r.i32();
    b.h = r.i32();
    return b;
}

}  // namespace

bool CEventPlayer::playEditCommand(uint8_t code, const Payload& p)
{
    EvReader r(p.data(), p.size());
    switch (code) {
    // The four codes share one layout but not the meaning of the first word: code 2 splits it, so
    // 0x0103 passes 3 and then 1, while the others hand it on whole along with their code.
    case 2: case 3: case 9: case 12: {
        const uint16_t word = r.u16();
        const int32_t w = r.i32(), h = r.i32();
        // The size may have changed part way: the whole view is asked for also when it failed.
        playUpdt |= kRefreshAll | updtSize;
        if (!r.ok()) return false;
        if (code == 2) target.eventEditResize(w, h, uint8_t(word & 0xFF), word >> 8);
        else target.eventEditResolution(code, w, h, word);
        return true;
    }
    case 4: case 5: {
        if (!target.EventEditRotate(code == 4)) return false;
        playUpdt |= kRefreshAll | updtSize;
        return true;
    }
    case 6: case 11: {
        const int32_t idx = r.i16();
        // Only code 11 stores a version word between the index and the box. Reading one for code 6
        // would shift the box by two bytes, so that form passes 0.
        const int32_t ver = code == 11 ? r.u16() : 0;
        const sBox box = ReadBox(r);
        if (!r.ok() || !target.eventEditCrop(idx, box, ver)) return false;
        playUpdt |= kRefreshAll | updtSize;
        return true;
    }
    case 16: case 17: case 18: case 19:
        // The command number is the offset within the block, so code 18 passes 2.
        target.eventVisLayerCmd(uint8_t(code - 16));
        playUpdt |= kRefreshAll;
        return true;
    case 32: case 33: case 34: case 35:
        target.eventAllLayerCmd(uint8_t(code - 32));
        playUpdt |= kRefreshAll;
        return true;
    default:
        return false;
    }
}

bool CEventPlayer::playLayerImageCommand(uint8_t code, const Payload& p)
{
    EvReader r(p.data(), p.size());
    const int32_t idx = r.i16();
    // Read for every code because the arguments start behind it, at byte 4; only codes 48 to 51
    // pass it on.
    const int32_t second = r.i16();
    switch (code) {
    case 32: case 33: case 34: case 35:
        if (!r.ok()) return false;
        target.eventLayerCmd(idx, uint8_t(code - 32));
        break;
    case 36: case 37:
        if (!r.ok()) return false;
        target.eventLayerRotate90(idx, code == 36);
        break;
    case 38: case 40: {
        const float deg = r.f32();
        if (!r.ok()) return false;
        target.eventLayerRotate(idx, deg, code == 40);
        break;
    }
    case 39: case 41: {
        const int32_t w = r.i32(), h = r.i32();
        if (!r.ok()) return false;
        target.eventLayerZoom(idx, w, h, code == 41);
        break;
    }
    case 48: case 49: case 50: case 51: {
        const uint8_t noprt = r.u8();
        if (!r.ok()) return false;
        target.eventLayerCmdEx(idx, second, uint8_t(code - 48), noprt != 0);
        break;
    }
    default:
        return false;
    }
    // Reached once a known record was read whole; the layer commands' own outcome does not affect
    // the step.
    playUpdt |= updtRefresh;
    return true;
}

bool CEventPlayer::playFreeTransform(uint8_t group, uint8_t code, const Payload& p)
{
    EvReader r(p.data(), p.size());
    const uint16_t refresh = group == 10 ? updtRefresh | updtAnts | updtSelectWin : updtRefresh | updtAnts;
    // These two codes carry a 14-byte header and a counted point list; the others are four corners
    // and a flag, 33 bytes.
    if (code == 80 || code == 33) {
        r.skip(2);
        const uint8_t mode = r.u8(), simple = r.u8(), transTarget = r.u8(), anti = r.u8(), perspective = r.u8();
        r.skip(1);
        const uint16_t count = r.u16();
        r.skip(4);
        // Checked before the points are allocated and read, as the loop does no check of its own:
        // a count of 4 needs 32 more bytes.
        if (!r.ok() || r.remain() < size_t{count} * 8) return false;
        std::vector<sFPos> points(count);
        for (sFPos& pt : points) pt = ReadCorner(r);
        // Unlike the four-corner form below, a refusal by the document fails the step here, and
        // nothing is refreshed.
        if (!target.eventFreeTransformEx(mode, points, simple != 0, transTarget, anti, perspective)) return false;
        playUpdt |= refresh;
        return true;
    }
    sFPos corners[4];
    for (sFPos& c : corners) c = ReadCorner(r);
    const uint8_t simple = r.u8();
    // One check after the last read covers the corners too, so a short record never reaches the
    // document.
    if (!r.ok()) return false;
    target.eventFreeTransform(corners, simple != 0, code);
    playUpdt |= refresh;
    return true;
}
