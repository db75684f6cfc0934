// Playback of fill events: shape, colour, gradient and area fills and the wand (group 6), the
// fill and wand regions recorded by the older commands (group 13 codes 0 to 5), and the alpha,
// cut and split commands (group 4 codes 9, 24, 25; group 10 codes 11, 21, 24).
#include <vector>

#include "base/byte_fields.h"
#include "brush/gradation.h"
#include "brush/stroke.h"
#include "playback/player.h"

namespace {

constexpr size_t kShortForm = 54, kLongForm = 72;

sFPos ReadFPos(EvReader& r)
{
    const float x = r.f32();
    return {x, r.f32()};
}

sPos ReadPos(EvReader& r)
{
    const int32_t x = r.i32();
    return {x, r.i32()};
}

sRGBA StopColour(uint32_t bgra)
{
    sRGBA c;
    c.R = uint8_t(bgra >> 16);
    c.G = uint8_t(bgra >> 8);
    c.B = uint8_t(bgra);
    c.A = kGradTagOwn;
    return c;
}

}  // namespace

void CEventPlayer::getPlayGradGroup()
{
    const int v = getRecordedVersion();
    if (!(v < 282 || v == 298 || v == 299)) return;
    // These versions filled from the background colour to the draw colour, whatever the stops.
    CColorSlotGroup g(16);
    g.setColor(0, StopColour(stroke->m_bgCol), 65536, 255);
    g.setColor(1, StopColour(stroke->m_drawColor), 65536, 255);
    g.refresh();
    g.getSlotImage(mngr.curGradGroup);
}

bool CEventPlayer::playFillEvent(uint8_t code, const Payload& p)
{
    EvReader r(p.data(), p.size());
    SEvFillCmd c;
    c.code = code;
    bool resultCounts = false;
    switch (code) {
    case 0: case 1: case 2: case 3: case 5: case 6:
        c.layer = r.u16();
        c.color = r.u32();
        c.p0 = ReadFPos(r);
        c.p1 = ReadFPos(r);
        c.version = code == 3 && getRecordedVersion() < 306 ? 0 : 1;
        break;
    case 4: {
        c.layer = r.u16();
        const uint16_t n = r.u16();
        if (!r.ok() || r.remain() < size_t{n} * 8) return false;
        c.points.resize(n);
        for (sFPos& pt : c.points) pt = ReadFPos(r);
        resultCounts = true;
        break;
    }
    case 7: case 8: case 9:
        c.layer = r.i16();
        c.seed = ReadPos(r);
        c.target = r.u8();
        c.limit = r.u8();
        c.anti = r.u8() != 0;
        c.mat = r.u8();
        break;
    default:
        return false;
    }
    if (!r.ok()) return false;
    if (code == 2) getPlayGradGroup();
    const bool ok = target.fillCommand(c, *stroke);
    playUpdt |= code == 9 ? uint16_t(updtAnts | updtSelectWin) : uint16_t(updtRefresh | updtPreview);
    return ok || !resultCounts;
}

bool CEventPlayer::playFillAlphaEvent(uint8_t code, const Payload& p)
{
    EvReader r(p.data(), p.size());
    SEvFillImage img;
    img.code = code;
    img.layer = r.u16();
    r.skip(2);  // the mask: the older commands always worked on the active one
    const bool longForm = code == 2 || code == 3 || code == 5;
    if (longForm) {
        img.size.x = r.i32();
        img.size.y = r.i32();
        img.pos = ReadPos(r);
        img.ofs = ReadPos(r);
        r.skip(8 + 1 + 1 + 1 + 1);  // zero, kind, zero, fill target, tolerance
        const uint16_t option = r.u16();
        img.mat = uint8_t(option);
        img.anti = (option & 0x100) != 0;
        r.skip(2);
    } else {
        r.skip(8);  // the layer image's size
        img.pos = ReadPos(r);
        r.skip(1);  // kind
        uint8_t options[3];
        r.bytes(options, 3);
        img.anti = options[2] != 0;
        img.mat = uint8_t(r.u16());
    }
    std::vector<uint8_t> plane;
    if (!readAlphaPlane(r, p, longForm ? kLongForm : kShortForm, img.rect, plane)) return false;
    if (!plane.empty()) img.plane = plane.data();
    const bool ok = target.fillImage(img, *stroke);
    if (ok) playUpdt |= (code == 1 || code == 3) ? updtAnts : updtRefresh;
    return ok;
}

bool CEventPlayer::playFillLayerCmd(uint8_t group, uint8_t code, const Payload& p)
{
    EvReader r(p.data(), p.size());
    SEvFillCmd c;
    c.group = group;
    c.code = code;
    c.layer = r.i16();
    if (group == 4) {
        // The cut's mask, or the alpha of the fill.
        const uint16_t second = r.u16();
        c.mask = int16_t(second);
        c.color = second;
    } else {
        c.mask = r.i16();
        if (code == 24) {
            c.version = r.u16();
            c.copy = r.u8() != 0;
        }
    }
    if (!r.ok()) return false;
    const bool ok = target.fillCommand(c, *stroke);
    if (group == 4) {
        if (ok) playUpdt |= updtRefresh;
        return ok || code != 9;
    }
    // The selection commands of these forms play on once read, whatever the command answers.
    playUpdt |= updtRefresh | updtLayerWin | (ok ? uint16_t(updtAnts | updtSelectWin) : uint16_t(0));
    return true;
}
