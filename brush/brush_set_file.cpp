/*
 * Converts brushes between the manager's objects and the bytes of a brush set file, one record
 * chunk per brush with its icon and nib chunks behind it. Loading goes from the manager's load to
 * ReadBrushSet, whose readItem callback turns a chunk into a brush through ReadBrushRecord and
 * appends it; saving goes through WriteBrushSet to WriteBrushRecord for an index at a time. Reader
 * and writer share no layout table, so the field order, the skipped gaps and the order icon before
 * nib must be changed in both together.
 */
#include "brush/brush_set_file.h"

#include <algorithm>

#include "base/byte_fields.h"
#include "base/profile.h"
#include "brush/nib_set_file.h"
#include "brush/pen_method.h"
#include "brush/preset_file.h"
#include "image/tmtc.h"

namespace {

constexpr uint16_t kBrushSetVersion = 1;
constexpr uint16_t kBrushRecordVersion = 4;   // the render version has a byte of its own
constexpr uint16_t kBrushWideNameVersion = 3;  // names in UTF-16 from this version on

// Engine values a brush record can hold but no brush of the program has: a render or shape mode
// beyond the engines', an unknown render version or interpolation, or a spacing that would never
// move the dab walk on.
bool BrushValuesValid(const SPenRenderAttr& a, const SStrokeParam& p)
{
    // The mode and interpolation limits are counts, so a value equal to the limit is refused,
    // while prVersion5 and kMinStrokeSpacing are themselves still accepted.
    return a.renderMode < PRMODE_MAX_NUM && a.shapeMode < PSMODE_MAX_NUM && a.renderVersion <= prVersion5 &&
           p.spacing >= kMinStrokeSpacing && p.interpolateType < iptMaxNum;
}

// The brush chunk's payload and the icon and nib chunks after it; `following` counts the bytes of
// those chunks read whole.
int ReadBrushRecord(TStream& s, uint32_t size, int64_t& following, std::unique_ptr<CPenMethodObj>& out)
{
    const int64_t start = s.Position();
    if (size < kBrushRecordBytes) return kKviBeyondEnd;
    uint8_t rec[kBrushRecordBytes];
    if (!s.ReadBuffer(rec, kBrushRecordBytes)) return kKviShortRead;
    EvReader r(rec, kBrushRecordBytes);
    r.skip(2);
    const uint16_t nameLen = r.u16();
    const uint16_t version = r.u16();
    r.skip(2);
    const uint32_t flags = r.u32();
    r.skip(4);
    // With a chunk size of 80, 8 bytes remain after the 72-byte record, so a nameLen of 9 is
    // refused before anything of the name is read.
    if (kBrushRecordBytes + uint32_t(nameLen) > size) return kKviBeyondEnd;
    std::string name;
    int rc = ReadPresetName(s, nameLen, version >= kBrushWideNameVersion, name);
    if (rc != kKviOk) return rc;
    // Seeks by the chunk's stated size, not from where the name stopped, so extra bytes behind the
    // name are passed over and the icon chunk is read from its first byte.
    if (!s.SetPosition(start + int64_t(size))) return kKviShortRead;
    if (version > kBrushRecordVersion) return kKviVersion;

    std::unique_ptr<TMTC> icon;
    if (flags & kBrushHasIcon) {
        const int64_t at = s.Position();
        rc = ReadImageChunkAsMTC(s, icon);
        if (rc != kKviOk) return rc;
        // Measured from the stream position, and only after success: a failed icon returns above
        // with following unchanged.
        following += s.Position() - at;
    }
    std::unique_ptr<CPenShapeObj> nib;
    if (flags & kBrushHasNib) {
        SChunkHeader h;
        if (ReadChunkHeader(s, h) != kKviOk) return kKviShortRead;
        rc = CheckChunkTag(h, kTagPSHP);
        if (rc != kKviOk) return rc;
        if (int64_t(h.size) > s.BytesLeft()) return kKviSeekFailed;
        int64_t picture = 0;
        rc = ReadNibRecord(s, h.size, picture, nib);
        if (rc != kKviOk) return rc;
        following += kChunkHeaderBytes + int64_t(h.size) + picture;
    }

    // r still holds the record although the stream has moved on, and stands at byte 16 here. The
    // reads below take it to byte 52; the last 20 bytes are not looked at. The init calls come
    // first so that whatever the record does not set keeps their values.
    SPenMethodData data;
    InitPenRenderAttr(data.renderAttr);
    InitStrokeParam(data.strokeParam);
    SPenRenderAttr& a = data.renderAttr;
    a.renderMode = r.u8();
    a.subRenderMode = r.u8();
    a.shapeMode = r.u8();
    const uint8_t renderVersion = r.u8();
    // The byte is consumed for every record to keep r aligned, but counts only from version 4. A
    // version 3 record gets prVersion5 when flag 0x100000 is set and prVersion4 otherwise.
    if (version >= kBrushRecordVersion)
        a.renderVersion = renderVersion;
    else
        a.renderVersion = (flags & kBrushOldVersion5) ? prVersion5 : prVersion4;
    a.renderType = (flags & kBrushRenderType) ? 1 : 0;
    a.param1.all = r.u32();
    a.param2.all = r.u32();
    a.param3.all = r.u32();
    r.skip(8);
    data.renderOpt.enbGrad = (flags & kBrushGradient) != 0;
    data.renderOpt.enbTone = (flags & kBrushTone) != 0;
    SStrokeParam& p = data.strokeParam;
    p.enbPrsRadius = (flags & kBrushPrsRadius) != 0;
    p.enbPrsOpaque = (flags & kBrushPrsOpaque) != 0;
    p.opaque = r.u16();
    p.prsGamma = r.u16();
    p.spacing = r.u16();
    p.everyFreqR = r.u16();
    p.highDensityR = r.u16();
    p.smooth = r.u8();
    p.interpolateType = r.u8();
    if (!BrushValuesValid(a, p)) return kKviBadContent;

    auto preset = std::make_unique<CPenMethodObj>(data);
    preset->setName(name);
    // The icon is only lent: the local unique_ptr frees it on return, so setIcon must not hold on
    // to the pointer. The nib is given away. Either pointer is null when its flag was clear.
    preset->setIcon(icon.get());
    preset->attachShape(std::move(nib));
    out = std::move(preset);
    return kKviOk;
}

}  // namespace

SImageDescriptor BrushIconScrambling()
{
    // Fixed for brush icons, apart from the nib pictures' set.
    SImageDescriptor d;
    d.kind = kImageScrambled;
    d.format = kImageFormatBGRA3;
    d.groupLen = 6;
    d.key = 0x59;
    d.step = 1;
    d.tail = 3;
    return d;
}

// Header, record and name are gathered in b and go out in one write; the icon and nib follow as
// chunks of their own. A failure midway returns with the earlier bytes still in the stream, which
// SafeWriteBrushRecord cuts back.
int WriteBrushRecord(TStream& s, const CPenMethodObj& preset)
{
    SPenMethodData data;
    preset.getData(data);
    const SPenRenderAttr& a = data.renderAttr;
    const SStrokeParam& p = data.strokeParam;
    const bool icon = preset.hasIcon();
    const bool nib = preset.hasShape();
    uint32_t flags = 0;
    if (nib) flags |= kBrushHasNib;
    if (icon) flags |= kBrushHasIcon;
    // Only bit 0 survives a save: a renderType of 3 is read back as 1.
    if (a.renderType & 1) flags |= kBrushRenderType;
    if (data.renderOpt.enbGrad) flags |= kBrushGradient;
    if (data.renderOpt.enbTone) flags |= kBrushTone;
    if (p.enbPrsRadius) flags |= kBrushPrsRadius;
    if (p.enbPrsOpaque) flags |= kBrushPrsOpaque;
    const SPresetName name = EncodePresetName(preset.Name());
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagPMTD);
    // The size covers the record and the name alone, so a name of 10 bytes gives 82; the chunks
    // behind it are not included.
    w.u32(kBrushRecordBytes + uint32_t(name.bytes.size()));
    w.u16(0);
    w.u16(name.length);
    w.u16(kBrushRecordVersion);
    w.u16(0);
    w.u32(flags);
    w.u32(0);
    w.u8(a.renderMode);
    w.u8(a.subRenderMode);
    w.u8(a.shapeMode);
    w.u8(a.renderVersion);
    w.u32(a.param1.all);
    w.u32(a.param2.all);
    w.u32(a.param3.all);
    w.zeros(8);
    // The stroke values keep their low 16 bits.
    w.u16(uint16_t(p.opaque));
    w.u16(uint16_t(p.prsGamma));
    w.u16(uint16_t(p.spacing));
    w.u16(uint16_t(p.everyFreqR));
    w.u16(uint16_t(p.highDensityR));
    w.u8(uint8_t(p.smooth));
    w.u8(p.interpolateType);
    // The fields so far fill 52 of the 72 bytes. A new field must take its room from these zeros,
    // or the record no longer matches kBrushRecordBytes.
    w.zeros(20);
    w.bytes(name.bytes.data(), name.bytes.size());
    if (!s.WriteBuffer(b.data(), int64_t(b.size()))) return kKviShortWrite;
    if (icon) {
        const TMTC& img = *preset.getOrgIconTC();
        SImageDescriptor d = BrushIconScrambling();
        d.refSize = {img.Width(), img.Height()};
        d.imgSize = d.refSize;
        d.rawLen = img.getImageDataBytes();
        const int rc = WriteImageChunk(s, d, img.Buffer());
        if (rc != kKviOk) return rc;
    }
    return nib ? SafeWriteNibRecord(s, *preset.getShapeObj()) : int(kKviOk);
}

int SafeWriteBrushRecord(TStream& s, const CPenMethodObj& preset)
{
    return WriteCutBack(s, [&] { return WriteBrushRecord(s, preset); });
}

int WriteBrushSet(const std::string& path, CPenMethodMngr& mngr)
{
    return SavePresetSet(path, mngr, mngr.Count(), kTagPMST, EncodeSetHeaderV1(kBrushSetVersion, mngr.Count(), mngr.getCurIndex()),
                         [&](TStream& s, int i) { return SafeWriteBrushRecord(s, *mngr.getObj(i)); });
}

int ReadBrushSet(const std::string& path, CPenMethodMngr& mngr, bool append)
{
    std::unique_ptr<TStream> s;
    const int rc = OpenPresetFile(path, s);
    return rc != kKviOk ? rc : ReadBrushSet(*s, path, mngr, append);
}

int ReadBrushSet(TStream& s, const std::string& path, CPenMethodMngr& mngr, bool append)
{
    uint8_t head[kSetHeaderSize];
    const int rc = ReadSetHeader(s, kTagPMST, head);
    if (rc != kKviOk) return rc;
    const SSetHeaderV1 h = DecodeSetHeaderV1(head);
    // Nothing has touched the manager yet, so a bad header or a newer version leaves its brushes
    // as they were.
    if (h.version > kBrushSetVersion) return kKviVersion;
    SPresetSetLoad how;
    how.itemTag = kTagPMTD;
    how.count = h.count;
    how.setName = rsBrushSetName;
    how.reset = [&] { mngr.reset(); };
    how.readItem = [&](const SChunkHeader& c, int64_t& following) {
        std::unique_ptr<CPenMethodObj> preset;
        const int r = ReadBrushRecord(s, c.size, following, preset);
        if (r != kKviOk) return r;
        return mngr.appendMethod(std::move(preset)) >= 0 ? int(kKviOk) : int(kPresetRefused);
    };
    // A stored index of 7 with 5 brushes in the manager selects 4, and a negative one selects 0.
    // At least one brush must be there, as std::clamp needs its bounds in order.
    how.select = [&] { mngr.setCurIndex(std::clamp(h.curIndex, 0, mngr.Count() - 1)); };
    return LoadPresetSetItems(s, path, append, mngr, how);
}

// ---- the brush set's file operations ----

bool CPenMethodMngr::load(const std::string& path, bool append)
{
    // The read's outcome is not returned: the answer is true when the manager passes check()
    // afterwards or a default set could be made, even if the file failed.
    ReportPresetLoad(rsBrushSetName, path, [&] { return ReadBrushSet(path, *this, append); });
    return check() || makeDefault();
}

bool CPenMethodMngr::save(const std::string& path)
{
    return ReportPresetSave(rsBrushSetName, path, [&] { return WriteBrushSet(path, *this); });
}

bool CPenMethodMngr::loadDefault(bool make)
{
    const std::string path = FindDefaultPresetFile(AppProfile().brushFile, "default.pmt");
    // load falls back to makeDefault by itself, so with a file found the last line is reached only
    // when that failed too.
    if (!path.empty() && load(path, false)) return true;
    return make ? makeDefault() : check();
}
