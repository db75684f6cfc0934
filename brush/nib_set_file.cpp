/*
 * Stores nibs as fixed-size records and reads them back, singly or as a whole set. A record is
 * followed by the nib's name and, for a picture nib, by a separate image chunk that the record's
 * size does not include. Writer and reader each spell out the field order by hand, so a change to
 * one needs the same change in the other. Loading and saving a set run through the shared preset
 * code, which calls back here for the items.
 */
#include "brush/nib_set_file.h"

#include <algorithm>

#include "base/byte_fields.h"
#include "base/modedef.h"
#include "base/profile.h"
#include "brush/pen_shape.h"
#include "brush/preset_file.h"
#include "image/channel.h"

namespace {

constexpr uint16_t kNibSetVersion = 1;

// Values a nib record can hold but no nib of the program has; a nib carrying one is damage and
// is not loaded (the engines would draw it wrongly or not at all).
bool NibValuesValid(const SGradeMapParam& map, const SPenParam& param, const TkV2PenAttr& v2)
{
    return map.mapType < GMAP_MAX_NUM && map.flatRate <= 1000 && map.addRate <= 1000 && param.flatRate <= 1000 &&
           param.degree < 3600 && v2.AirMapType < ABMAP_MAX_NUM;
}

}  // namespace

SImageDescriptor NibImageScrambling()
{
    // Fixed for nib pictures; brush icons and patterns use sets of their own.
    SImageDescriptor d;
    // Holds what all nib pictures share; WriteNibRecord adds the sizes and the raw length.
    d.kind = kImageScrambled;
    d.format = kImageFormatChannel;
    d.groupLen = 5;
    d.key = 0xA6;
    d.step = 3;
    d.tail = 2;
    return d;
}

int WriteNibRecord(TStream& s, const CPenShapeObj& nib)
{
    SPenShapeData data;
    nib.getData(data);
    const bool image = nib.hasImage();
    const SPresetName name = EncodePresetName(nib.Name());
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagPSHP);
    // Covers the record and the name but not the image chunk, whose length the reader reports
    // through consumed.
    w.u32(kNibRecordBytes + uint32_t(name.bytes.size()));
    w.u16(image ? pstImage : pstStd);
    w.u16(name.length);
    w.u16(kNibRecordVersion);
    w.zeros(10);
    w.u16(data.gradeMap.mapType);
    w.u16(0);
    // The record keeps the low 16 bits of each engine value.
    w.u16(uint16_t(data.gradeMap.flatRate));
    w.u16(uint16_t(data.gradeMap.addRate));
    w.zeros(16);
    w.u16(uint16_t(data.penParam.radius));
    w.u16(uint16_t(data.penParam.radiusMin));
    w.u16(uint16_t(data.penParam.flatRate));
    w.u16(uint16_t(data.penParam.degree));
    w.zeros(16);
    w.u32(uint32_t(data.penAttr.antiOff));
    w.zeros(8);
    TkV2PenAttr v2{0, false};
    // Picture nibs store 0 and false here, which is also what the reader sets for them.
    if (!image) nib.getFormerData(v2);
    w.u8(v2.AirMapType);
    w.u8(v2.SmoothEdge ? 1 : 0);
    w.zeros(10);
    w.u16(image ? uint16_t(nib.getZoomRate()) : 0);
    w.u16(0);
    // The range is written but not read back: ReadNibRecord takes only the zoom and leaves the
    // range to the attached picture.
    w.u16(image ? uint16_t(nib.ZoomRange().min) : 0);
    w.u16(image ? uint16_t(nib.ZoomRange().max) : 0);
    w.zeros(24);
    w.bytes(name.bytes.data(), name.bytes.size());
    // The record goes out before its image, so a failing image leaves a partial nib in the stream;
    // SafeWriteNibRecord cuts that back.
    if (!s.WriteBuffer(b.data(), int64_t(b.size()))) return kKviShortWrite;
    if (!image) return kKviOk;
    const TChannel& ch = *nib.Image();
    SImageDescriptor d = NibImageScrambling();
    d.refSize = {ch.Width(), ch.Height()};
    d.imgSize = d.refSize;
    d.rawLen = ch.getImageDataBytes();
    return WriteImageChunk(s, d, ch.Buffer());
}

int SafeWriteNibRecord(TStream& s, const CPenShapeObj& nib)
{
    // Types past pstImage have no record form: WriteNibRecord would store them as standard or
    // picture nibs.
    if (nib.getShapeType() > pstImage) return kKviBadContent;
    return WriteCutBack(s, [&] { return WriteNibRecord(s, nib); });
}

int WriteNibSet(const std::string& path, CPenShapeMngr& mngr)
{
    return SavePresetSet(path, mngr, mngr.Count(), kTagPSST, EncodeSetHeaderV1(kNibSetVersion, mngr.Count(), mngr.getCurIndex()),
                         [&](TStream& s, int i) { return SafeWriteNibRecord(s, *mngr.getObj(i)); });
}

int ReadNibRecord(TStream& s, uint32_t size, int64_t& consumed, std::unique_ptr<CPenShapeObj>& out)
{
    // Cleared first, so that out is null after any failure.
    out.reset();
    const int64_t start = s.Position();
    if (size < kNibRecordBytes) return kKviBeyondEnd;
    uint8_t rec[kNibRecordBytes];
    if (!s.ReadBuffer(rec, kNibRecordBytes)) return kKviShortRead;
    EvReader r(rec, kNibRecordBytes);
    const uint16_t type = r.u16();
    const uint16_t nameLen = r.u16();
    const uint16_t version = r.u16();
    if (kNibRecordBytes + uint32_t(nameLen) > size) return kKviBeyondEnd;
    std::string name;
    int rc = ReadPresetName(s, nameLen, version >= kNibRecordVersion, name);
    if (rc != kKviOk) return rc;
    // Goes to the end of the payload whatever the name took, since a picture nib's image chunk
    // starts there.
    if (!s.SetPosition(start + int64_t(size))) return kKviShortRead;
    if (version > kNibRecordVersion) return kKviVersion;

    std::unique_ptr<TChannel> image;
    if (type == pstImage) {
        SImageDescriptor d;
        int64_t len = 0;
        rc = ReadImageChunkAsChannel(s, d, image, len);
        if (rc != kKviOk) return rc;
        // Added to the caller's count, because size did not include these bytes.
        consumed += len;
    } else if (type != pstStd) {
        return kKviWrongFormat;
    }

    SGradeMapParam map;
    SPenParam param;
    SPenAttr attr;
    TkV2PenAttr v2;
    EvReader f(rec, kNibRecordBytes);
    // Passes type, name length, version and 10 reserved bytes: 2 + 2 + 2 + 10 = 16.
    f.skip(16);
    map.mapType = uint8_t(f.u16());
    f.skip(2);
    map.flatRate = f.u16();
    map.addRate = f.u16();
    f.skip(16);
    param.radius = f.u16();
    param.radiusMin = f.u16();
    param.flatRate = f.u16();
    param.degree = f.u16();
    f.skip(16);
    attr.antiOff = f.i32();
    f.skip(8);
    v2.AirMapType = f.u8();
    v2.SmoothEdge = f.u8() != 0;
    f.skip(10);
    const int32_t zoom = f.u16();
    // Done before the check, so leftover bytes in a picture nib's record cannot get it refused.
    if (type == pstImage) v2 = TkV2PenAttr{0, false};
    if (!NibValuesValid(map, param, v2)) return kKviBadContent;

    auto nib = std::make_unique<CPenShapeObj>();
    nib->setData(&map, &param, &attr);
    if (image != nullptr) {
        // The picture is attached before the zoom is set, because attaching chooses a zoom of its
        // own.
        if (!nib->attachImage(std::move(image), false)) return kPresetRefused;
        // A stored zoom outside the picture's range keeps the one the picture chose.
        if (zoom != nib->getZoomRate()) nib->changeZoom(zoom);
    } else {
        nib->setFormerData(v2);
    }
    nib->setName(name);
    out = std::move(nib);
    return kKviOk;
}

int ReadNibSet(const std::string& path, CPenShapeMngr& mngr, bool append)
{
    std::unique_ptr<TStream> s;
    const int rc = OpenPresetFile(path, s);
    return rc != kKviOk ? rc : ReadNibSet(*s, path, mngr, append);
}

int ReadNibSet(TStream& s, const std::string& path, CPenShapeMngr& mngr, bool append)
{
    uint8_t head[kSetHeaderSize];
    const int rc = ReadSetHeader(s, kTagPSST, head);
    if (rc != kKviOk) return rc;
    const SSetHeaderV1 h = DecodeSetHeaderV1(head);
    if (h.version > kNibSetVersion) return kKviVersion;
    SPresetSetLoad how;
    how.itemTag = kTagPSHP;
    how.count = h.count;
    how.setName = rsNibSetName;
    how.reset = [&] { mngr.reset(); };
    how.readItem = [&](const SChunkHeader& c, int64_t& following) {
        std::unique_ptr<CPenShapeObj> nib;
        const int r = ReadNibRecord(s, c.size, following, nib);
        if (r != kKviOk) return r;
        // A negative result from appendShape means the manager did not take the nib.
        return mngr.appendShape(std::move(nib)) >= 0 ? int(kKviOk) : int(kPresetRefused);
    };
    // A stored index of 12 in a set of 5 becomes 4. The upper bound is Count() - 1, so the set
    // must hold a nib by now.
    how.select = [&] { mngr.setCurIndex(std::clamp(h.curIndex, 0, mngr.Count() - 1)); };
    return LoadPresetSetItems(s, path, append, mngr, how);
}

// ---- the nib set's file operations ----

bool CPenShapeMngr::load(const std::string& path, bool append)
{
    return ReportPresetLoad(rsNibSetName, path, [&] { return ReadNibSet(path, *this, append); });
}

bool CPenShapeMngr::save(const std::string& path)
{
    return ReportPresetSave(rsNibSetName, path, [&] { return WriteNibSet(path, *this); });
}

bool CPenShapeMngr::loadDefault(bool make)
{
    // The load callback passes append as false, so the file replaces the nibs already in the set.
    return LoadDefaultPresetSet(*this, AppProfile().nibFile, "default.psh", make,
                                [this](const std::string& path) { return load(path, false); },
                                [this] { return makeDefault(); });
}
