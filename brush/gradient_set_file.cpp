/*
 * Saves gradient sets to files and loads them back, one chunk per gradient behind a set header.
 * The shared preset code runs the item loop, while the functions here supply the header fields,
 * the chunk format and, for loading, a group of callbacks that fill the manager. The special
 * gradient is left out of the file, so indices are converted on the way out. A chunk's stops are
 * decoded into a temporary group and reach the caller's gradient after they have passed the
 * checks.
 */
#include "brush/gradient_set_file.h"

#include <algorithm>
#include <vector>

#include "base/byte_fields.h"
#include "base/profile.h"
#include "brush/grad_mngr.h"
#include "brush/preset_file.h"

namespace {

constexpr uint16_t kGradChunkVersion = 2;  // names in UTF-16 from this version on
constexpr uint16_t kFlagSpecialCurrent = 1;
constexpr uint16_t kFlagOwnAttr = 1;

// The profile's drawing colours as gradient colour words, tagged as the colours they are.
void DrawingColours(sRGBA& fore, sRGBA& back)
{
    const CAppProfile& p = AppProfile();
    fore.R = p.colorFG.R, fore.G = p.colorFG.G, fore.B = p.colorFG.B, fore.A = kGradTagFore;
    back.R = p.colorBG.R, back.G = p.colorBG.G, back.B = p.colorBG.B, back.A = kGradTagBack;
}

}  // namespace

int WriteGradientChunk(TStream& s, const CGradObj& grad)
{
    return WriteCutBack(s, [&]() -> int {
        const CColorSlotGroup& g = grad.getColorSlotGroup();
        // The stops are written as a plain run from index 0, which a group with gaps could not
        // give.
        if (!g.isPacked()) return kKviBadContent;
        const int32_t stops = g.EndIndex() + 1;
        if (stops < 2 || stops > 0xFFFF) return kKviBadContent;
        const SGradAttr& a = grad.getGradAttr();
        const SPresetName name = EncodePresetName(g.getName());
        std::vector<uint8_t> b;
        EvWriter w(b);
        w.u32(kTagKGRD);
        // Counts what follows the tag and size: a name field of 8 bytes and 3 stops of 24 give 28
        // + 8 + 72 = 108.
        w.u32(kGradChunkHeadBytes + uint32_t(name.bytes.size()) + kCRSlotBytes * uint32_t(stops));
        w.u16(a.enbAttr ? kFlagOwnAttr : 0);
        w.u16(kGradChunkVersion);
        w.u16(a.gradType);
        w.u16(a.gradMap);
        w.u16(a.gradRep);
        w.u16(uint16_t(a.gradRepCnt));
        w.zeros(10);
        w.u16(uint16_t(stops));
        w.u16(kCRSlotBytes);
        w.u16(name.length);
        w.bytes(name.bytes.data(), name.bytes.size());
        for (int32_t i = 0; i < stops; ++i) {
            const sCRSlot* slot = g.getSlot(i);
            if (slot == nullptr) return kKviBadContent;
            uint8_t rec[kCRSlotBytes];
            EncodeCRSlot(*slot, rec);
            w.bytes(rec, kCRSlotBytes);
        }
        // One write for the finished buffer: a bad stop above returns before anything reaches the
        // stream.
        return s.WriteBuffer(b.data(), int64_t(b.size())) ? int(kKviOk) : int(kKviShortWrite);
    });
}

int ReadGradientChunk(TStream& s, uint32_t size, CGradObj& grad)
{
    const int64_t start = s.Position();
    if (size < kGradChunkHeadBytes) return kKviShortRead;
    uint8_t head[kGradChunkHeadBytes];
    if (!s.ReadBuffer(head, kGradChunkHeadBytes)) return kKviShortRead;
    EvReader r(head, kGradChunkHeadBytes);
    const uint16_t flags = r.u16();
    const uint16_t version = r.u16();
    const uint16_t type = r.u16(), map = r.u16(), rep = r.u16(), repCnt = r.u16();
    r.skip(14);
    const uint16_t nameLen = r.u16();
    if (version > kGradChunkVersion) return kKviVersion;
    // The name field is padded to a multiple of 4, so a length of 5 takes 8 bytes.
    const uint32_t nameField = (uint32_t(nameLen) + 3) & ~3u;
    if (kGradChunkHeadBytes + nameField > size) return kKviBeyondEnd;
    std::string name;
    int rc = ReadPresetName(s, nameLen, version >= kGradChunkVersion, name);
    if (rc != kKviOk) return rc;
    // Steps over the padding, wherever reading the name left the stream.
    if (!s.SetPosition(start + kGradChunkHeadBytes + nameField)) return kKviShortRead;

    // The stops as long as whole records remain; their count in the head is not needed.
    CColorSlotGroup read(16);
    int32_t n = 0;
    // A size of 86 with an 8-byte name field holds two records; the 2 bytes left over are ignored.
    for (uint32_t at = kGradChunkHeadBytes + nameField; at + kCRSlotBytes <= size; at += kCRSlotBytes, ++n) {
        uint8_t rec[kCRSlotBytes];
        if (!s.ReadBuffer(rec, kCRSlotBytes)) return kKviShortRead;
        if (!read.setColor(n, DecodeCRSlot(rec))) return kPresetRefused;
    }
    if (n < 2) return kKviBadContent;
    // Stops that give no gradient (none enabled, or widths summing to nothing) are damage; the
    // rest are packed so that the evaluator reads them without gaps.
    if (!read.refresh() || read.EnabledCount() < 2) return kKviBadContent;
    std::unique_ptr<CColorSlotGroup> packed = read.makePacked();
    if (packed == nullptr) return kKviBadContent;
    packed->setName(name);
    CColorSlotGroup& g = grad.getColorSlotGroup();
    // The first change to grad: the failures above return with it untouched.
    g.reset(16);
    if (!packed->CopyAll(&g)) return kKviBadContent;

    SGradAttr a;
    a.enbAttr = (flags & kFlagOwnAttr) != 0;
    // Kinds beyond the evaluator's read as the first of theirs.
    a.gradType = type < gtMaxNum ? eGradType(type) : gtLinear;
    a.gradMap = map < gmMaxNum ? eGradMap(map) : gmNormal;
    a.gradRep = rep < grMaxNum ? eGradRep(rep) : grTimes;
    // Taken as stored, 0 included; DrawGradientPreview raises such a count to 1 itself.
    a.gradRepCnt = repCnt;
    grad.copyGradAttr(a);
    return kKviOk;
}

int SaveGradientSet(const std::string& path, CGradMngr& mngr)
{
    const bool special = mngr.hasSpecialGrad();
    // Maps a position in the file to an index in the manager: with the special gradient at 0 and
    // two others, it holds 1 and 2.
    std::vector<int> written;
    for (int i = 0; i < mngr.Count(); ++i)
        if (!mngr.isSpecialIdx(i)) written.push_back(i);
    int cur = mngr.getCurIndex();
    // Leaving out the special gradient moves the later ones down by one: with it at 0, current
    // index 3 is saved as 2.
    if (special && !mngr.isUsingSpecialGrad() && cur > mngr.getSpecialIdx()) --cur;
    std::vector<uint8_t> head;
    EvWriter w(head);
    w.u16(kGradientSetVersion);
    w.u16(uint16_t(written.size()));
    w.u16(mngr.isUsingSpecialGrad() ? kFlagSpecialCurrent : 0);
    w.u16(0);
    w.u16(uint16_t(std::max(cur, 0)));
    w.i16(int16_t(mngr.getSpecialIdx()));
    return SavePresetSet(path, mngr, int(written.size()), kTagGRST, head,
                         [&](TStream& s, int i) { return WriteGradientChunk(s, *mngr.getGrad(written[size_t(i)])); });
}

int LoadGradientSet(const std::string& path, CGradMngr& mngr, bool append)
{
    std::unique_ptr<TStream> s;
    const int rc = OpenPresetFile(path, s);
    // s keeps the stream alive until the other overload returns.
    return rc != kKviOk ? rc : LoadGradientSet(*s, path, mngr, append);
}

int LoadGradientSet(TStream& s, const std::string& path, CGradMngr& mngr, bool append)
{
    uint8_t head[kSetHeaderSize];
    const int rc = ReadSetHeader(s, kTagGRST, head);
    if (rc != kKviOk) return rc;
    EvReader h(head, kSetHeaderSize);
    const uint16_t version = h.u16();
    const int count = h.u16();
    const uint16_t flags = h.u16();
    h.skip(2);
    // Used by select for first-version sets alone: a stored 2 becomes 3, as reset put one gradient
    // in front.
    const int stored = h.u16();
    if (version > kGradientSetVersion) return kKviVersion;
    sRGBA fore, back;
    // Read once, so that the gradient added in reset and the setColors call in loaded get the same
    // two colours.
    DrawingColours(fore, back);
    SPresetSetLoad how;
    how.itemTag = kTagKGRD;
    how.count = count;
    how.setName = rsGradientSetName;
    how.reset = [&] {
        mngr.reset();
        // A first-version set was saved with the foreground-to-background gradient in front.
        if (version < 2) mngr.appendGrad(fore, back);
    };
    how.readItem = [&](const SChunkHeader& c, int64_t&) {
        auto grad = std::make_unique<CGradObj>();
        const int r = ReadGradientChunk(s, c.size, *grad);
        // The manager gets the gradient only once its whole chunk has been read; on failure it is
        // freed here.
        if (r == kKviOk) mngr.appendGrad(std::move(grad));
        return r;
    };
    // A set of this version starts on its first gradient, as does one saved while the special
    // gradient was current; only a first-version set takes its stored index, behind the gradient
    // put in front of it.
    how.select = [&] { mngr.setCurGrad(version >= 2 || (flags & kFlagSpecialCurrent) != 0 ? 0 : stored + 1); };
    how.loaded = [&] {
        mngr.setColors(fore, back);
        mngr.SetCommonAttr(mngr.CommonAttr());
    };
    return LoadPresetSetItems(s, path, append, mngr, how);
}

// ---- the gradient set's file operations ----

bool CGradMngr::load(const std::string& path, bool append)
{
    return ReportPresetLoad(rsGradientSetName, path, [&] { return LoadGradientSet(path, *this, append); });
}

bool CGradMngr::save(const std::string& path)
{
    return ReportPresetSave(rsGradientSetName, path, [&] { return SaveGradientSet(path, *this); });
}

bool CGradMngr::loadDefault(bool make)
{
    // The load callback passes append as false, so the file replaces the set.
    return LoadDefaultPresetSet(*this, AppProfile().gradFile, "default.kgs", make,
                                [this](const std::string& path) { return load(path, false); },
                                [this] { return makeDefault(); });
}
