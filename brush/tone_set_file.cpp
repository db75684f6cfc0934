/*
 * Stores a tone set as a header with the item count and selected row, followed by the items, and
 * reads it back into a manager. An item is a chunk of one fixed-size record plus the name, then a
 * separate image chunk. SaveToneSet and LoadToneSet handle the header and give the shared preset
 * routines callbacks for the items, which end in WriteItem and ReadItem. The manager's load and
 * save at the end wrap these calls in error reporting. Writer and readers find fields by position
 * alone, so their order must change together.
 */
#include "brush/tone_set_file.h"

#include <cmath>
#include <memory>

#include "base/byte_fields.h"
#include "base/profile.h"
#include "brush/preset_file.h"
#include "brush/tone_mngr.h"
#include "image/channel.h"

namespace {

constexpr uint16_t kToneSetVersion = 1;
constexpr uint16_t kRecordMarker = 8;
constexpr uint16_t kPatRecordVersion = 2;  // names in UTF-16 from this version on

// Lays out the record for both kinds, 0 for a plain pattern and 1 for a tone. A plain pattern
// writes zeros in the tone fields, so they keep their place. The negative flag is added here, and
// callers pass only the flags of their kind.
void WriteRecord(std::vector<uint8_t>& record, const CPat8& pat, uint16_t kind, uint32_t flags, const SToneAttr* tone)
{
    record.clear();
    EvWriter w(record);
    w.u16(kRecordMarker);
    w.u16(kind);
    w.u16(EncodePresetName(pat.Name()).length);
    w.u16(kPatRecordVersion);
    w.u32(flags | (pat.Nega() ? uint32_t(kPatNega) : 0u));
    w.i32(pat.Zoom());
    w.i32(pat.Offset().x);
    w.i32(pat.Offset().y);
    w.i32(pat.Width());
    w.i32(pat.Height());
    // These bytes are part of the layout: they put the tone fields at byte 40, where
    // ToneAttrFromChunkRecord looks for them.
    w.zeros(8);
    w.i32(tone != nullptr ? tone->pattern : 0);
    w.f32(tone != nullptr ? tone->dpi : 0);
    w.f32(tone != nullptr ? tone->line : 0);
    w.f32(tone != nullptr ? tone->percent : 0);
    w.f32(tone != nullptr ? tone->degree : 0);
    w.i32(tone != nullptr ? tone->band : 0);
    w.zeros(8);
}

int WriteItem(TStream& s, const CPatObj& item)
{
    const auto* pat = dynamic_cast<const CPat8*>(&item);
    if (pat == nullptr) return kKviBadContent;
    const auto* tone = dynamic_cast<const CPat8Tone*>(pat);
    std::vector<uint8_t> record;
    if (tone != nullptr)
        MakeToneChunkRecord(record, *tone);
    else
        MakePatChunkRecord(record, *pat);
    const SPresetName name = EncodePresetName(pat->Name());
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagKPAT);
    // The size covers record and name only. The image chunk that follows is not counted, which is
    // why ReadItem reports its length separately.
    w.u32(kPatRecordBytes + uint32_t(name.bytes.size()));
    w.bytes(record.data(), record.size());
    w.bytes(name.bytes.data(), name.bytes.size());
    if (!s.WriteBuffer(b.data(), int64_t(b.size()))) return kKviShortWrite;
    const TChannel& img = pat->Image();
    SImageDescriptor d = PatternImageScrambling();
    d.format = tone != nullptr ? kImageFormatChannel2 : kImageFormatChannel;
    d.refSize = {img.Width(), img.Height()};
    d.imgSize = d.refSize;
    d.rawLen = img.getImageDataBytes();
    return WriteImageChunk(s, d, img.Buffer());
}

// Reads one item from just after its chunk header and appends it to mngr. The length of the image
// chunk behind it is added to following. Nothing is appended until record, name and image have
// been read and checked.
int ReadItem(TStream& s, uint32_t size, int64_t& following, CToneMngr& mngr)
{
    const int64_t start = s.Position();
    if (size < kPatRecordBytes) return kKviBeyondEnd;
    uint8_t rec[kPatRecordBytes];
    if (!s.ReadBuffer(rec, kPatRecordBytes)) return kKviShortRead;
    EvReader r(rec, kPatRecordBytes);
    const uint16_t marker = r.u16();
    const uint16_t kind = r.u16();
    const uint16_t nameLen = r.u16();
    const uint16_t version = r.u16();
    const uint32_t flags = r.u32();
    const int32_t zoom = r.i32();
    sPos ofs;
    ofs.x = r.i32();
    ofs.y = r.i32();
    // The stored name length must fit inside the chunk, or reading the name would run on into the
    // image chunk.
    if (kPatRecordBytes + uint32_t(nameLen) > size) return kKviBeyondEnd;
    std::string name;
    int rc = ReadPresetName(s, nameLen, version >= kPatRecordVersion, name);
    if (rc != kKviOk) return rc;
    // Moves to the chunk's end whatever the name took up, so extra bytes after the name are
    // skipped and the image chunk is read from its start.
    if (!s.SetPosition(start + int64_t(size))) return kKviShortRead;
    if (marker != kRecordMarker) return kKviWrongFormat;
    if (version > kPatRecordVersion) return kKviVersion;
    if (kind > 1) return kKviWrongFormat;

    SImageDescriptor d;
    std::unique_ptr<TChannel> image;
    int64_t len = 0;
    rc = ReadImageChunkAsChannel(s, d, image, len);
    if (rc != kKviOk) return rc;
    following += len;

    SToneAttr attr;
    ToneAttrFromChunkRecord(rec, attr);
    // The tone values are checked for kind 1 only; a plain pattern stores a dpi and line of 0,
    // which ToneAttrValid refuses.
    if (zoom < 1 || (kind == 1 && !ToneAttrValid(attr))) return kKviBadContent;
    int idx;
    if (kind == 0) {
        idx = mngr.appendPattern(*image, zoom, &ofs);
        if (idx < 0) return kPresetRefused;
    } else {
        attr.name = name;
        // The stored picture stays as it is; the maker is left to the tones being painted.
        idx = mngr.appendTone(attr, false, image.get());
        if (idx < 0) return kPresetRefused;
        // Unlike the plain append, appendTone takes no offset or zoom, so both are set on the new
        // row afterwards.
        mngr.getPattern(idx)->setOffset(ofs);
        mngr.getPattern(idx)->setZoom(zoom);
    }
    // The cast holds because both branches append a CPat8 or a CPat8Tone.
    auto* pat = static_cast<CPat8*>(mngr.getPattern(idx));
    pat->setName(name);
    pat->setNega((flags & kPatNega) != 0);
    return kKviOk;
}

}  // namespace

// Gives the settings common to pattern pictures; WriteItem fills in the sizes and changes the
// format for tones.
SImageDescriptor PatternImageScrambling()
{
    // Fixed for pattern pictures, apart from nib pictures and brush icons.
    SImageDescriptor d;
    d.kind = kImageScrambled;
    d.format = kImageFormatChannel;
    d.groupLen = 4;
    d.key = 0x93;
    d.step = 2;
    d.tail = 1;
    return d;
}

void MakePatChunkRecord(std::vector<uint8_t>& record, const CPat8& pat) { WriteRecord(record, pat, 0, kPatPlain, nullptr); }

void MakeToneChunkRecord(std::vector<uint8_t>& record, const CPat8Tone& tone)
{
    WriteRecord(record, tone, 1, tone.Tone().genName ? uint32_t(kPatGenName) : 0u, &tone.Tone());
}

// Takes the tone values out of a raw record and leaves attr.name to the caller. The first skip
// passes the four 16-bit fields; the second passes zoom, offset, size and the zero bytes, 28 in
// all, to reach byte 40.
void ToneAttrFromChunkRecord(const uint8_t* record, SToneAttr& attr)
{
    EvReader r(record, kPatRecordBytes);
    r.skip(8);
    attr.genName = (r.u32() & kPatGenName) != 0;
    r.skip(28);
    attr.pattern = r.i32();
    attr.dpi = r.f32();
    attr.line = r.f32();
    attr.percent = r.f32();
    attr.degree = r.f32();
    attr.band = r.i32();
}

bool ToneAttrValid(const SToneAttr& attr)
{
    // The quotient is the pitch and needs its own check, since two finite values can still
    // overflow: 1e30 / 1e-30 is infinite as a float. Testing line > 0 first also keeps the
    // division from meeting a zero.
    return std::isfinite(attr.dpi) && attr.dpi > 0 && std::isfinite(attr.line) && attr.line > 0 &&
           std::isfinite(attr.percent) && std::isfinite(attr.degree) && std::isfinite(attr.dpi / attr.line);
}

int SaveToneSet(const std::string& path, CToneMngr& mngr)
{
    std::vector<uint8_t> head;
    EvWriter w(head);
    w.u16(0);
    w.u16(kToneSetVersion);
    w.u16(uint16_t(mngr.Count()));
    // Written signed so that -1, no selection, survives the round trip.
    w.i16(int16_t(mngr.getCurIndex()));
    return SavePresetSet(path, mngr, mngr.Count(), kTagPTST, head, [&](TStream& s, int i) {
        return WriteCutBack(s, [&] { return WriteItem(s, *mngr.getPattern(i)); });
    });
}

int LoadToneSet(const std::string& path, CToneMngr& mngr, bool append)
{
    std::unique_ptr<TStream> s;
    const int rc = OpenPresetFile(path, s);
    return rc != kKviOk ? rc : LoadToneSet(*s, path, mngr, append);
}

// Checks the header before anything touches the manager, so a file with a wrong first field or a
// newer version leaves the present set alone. The callbacks capture locals by reference, which
// works because they are used within this call.
int LoadToneSet(TStream& s, const std::string& path, CToneMngr& mngr, bool append)
{
    uint8_t head[kSetHeaderSize];
    const int rc = ReadSetHeader(s, kTagPTST, head);
    if (rc != kKviOk) return rc;
    EvReader h(head, kSetHeaderSize);
    const uint16_t zero = h.u16();
    const uint16_t version = h.u16();
    const int count = h.u16();
    const int curIndex = h.i16();
    if (zero != 0) return kKviWrongFormat;
    if (version > kToneSetVersion) return kKviVersion;
    SPresetSetLoad how;
    how.itemTag = kTagKPAT;
    how.count = count;
    how.setName = rsToneSetName;
    how.reset = [&] { mngr.reset(); };
    how.readItem = [&](const SChunkHeader& c, int64_t& following) { return ReadItem(s, c.size, following, mngr); };
    // setCurPat clamps the stored row, so -1 or a row beyond the items read still selects an
    // existing one.
    how.select = [&] { mngr.setCurPat(curIndex); };
    return LoadPresetSetItems(s, path, append, mngr, how);
}

// ---- the tone set's file operations ----

bool CToneMngr::load(const std::string& path, bool append)
{
    return ReportPresetLoad(rsToneSetName, path, [&] { return LoadToneSet(path, *this, append); });
}

bool CToneMngr::save(const std::string& path)
{
    return ReportPresetSave(rsToneSetName, path, [&] { return SaveToneSet(path, *this); });
}

bool CToneMngr::loadDefault(bool make)
{
    // Passes on two ways to fill the set: loading a file in place of the present items, or
    // building the two dot patterns of makeDefault.
    return LoadDefaultPresetSet(*this, AppProfile().toneFile, "default.kts", make,
                                [this](const std::string& path) { return load(path, false); },
                                [this] { return makeDefault(); });
}
