/*
 * Stores rulers and the active ruler's index in the document stream and restores them. WriteRuler
 * turns a ruler into header, title and a body whose layout depends on its kind; ReadRulerBody
 * checks those parts, lets MakeRuler build the matching object, then sets the common properties
 * and appends it. ReadRulerInfo compares its count with the list, so it has to run after the ruler
 * chunks have been read. Kinds are told apart in RulerBodyLength, EncodeRulerBody and MakeRuler,
 * and these three must agree.
 */
#include "document/chunk_ruler.h"

#include <new>
#include <string>
#include <vector>

#include "aids/ruler_data.h"
#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "aids/text_data.h"
#include "document/chunk_io.h"
#include "base/progress.h"
#include "base/byte_fields.h"
#include "base/resource_strings.h"
#include "base/warning.h"

// The fields take 4 + 4 + 5 * 2 = 18 bytes and the zeros 8, together kRulerHeaderBytes.
// DecodeRulerHeader reads the same order and leaves the zeros unread.
void EncodeRulerHeader(const SRulerHeader& h, uint8_t out[kRulerHeaderBytes])
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.i32(h.index);
    w.u32(h.kind);
    w.u16(h.dens);
    w.u16(h.visible);
    w.u16(h.titleLength);
    w.u16(h.version);
    w.u16(h.bodyLength);
    w.zeros(8);
    std::copy(b.begin(), b.end(), out);
}

SRulerHeader DecodeRulerHeader(const uint8_t in[kRulerHeaderBytes])
{
    EvReader r(in, kRulerHeaderBytes);
    SRulerHeader h;
    h.index = r.i32();
    h.kind = r.u32();
    h.dens = r.u16();
    h.visible = r.u16();
    h.titleLength = r.u16();
    h.version = r.u16();
    h.bodyLength = r.u16();
    return h;
}

// The reader takes 0 as a kind it cannot load and gives up on it. A new kind therefore needs its
// length here besides its branches in EncodeRulerBody and MakeRuler.
uint32_t RulerBodyLength(uint32_t kind)
{
    if (IsPerspectiveRuler(int(kind))) return uint32_t(kPersBodySize);
    if (kind == typeRulerParallel) return uint32_t(kParallelRecordSize);
    if (kind == typeRulerRadiation) return uint32_t(kRadiantRecordSize);
    return 0;
}

namespace {

// The header's title length is 16 bits wide: a longer title is cut so that the field stays true.
constexpr size_t kMaxTitleUnits = 0xFFFE / 2;

// Returns the title itself if it fits, else its first 32767 UTF-16 units. A title of 40000 units
// shrinks to 65534 bytes, and the stored length of 65534 + 1 = 65535 still fits 16 bits. If the
// cut falls right after the first half of a surrogate pair, that half goes too and 32766 units
// stay.
std::string StorableTitle(const std::string& utf8)
{
    std::u16string w = Utf8ToUtf16(utf8);
    if (w.size() <= kMaxTitleUnits) return utf8;
    w.resize(kMaxTitleUnits);
    if (w.back() >= 0xD800 && w.back() < 0xDC00) w.pop_back();  // no half of a pair
    return Utf16ToUtf8(w);
}

// The body of r in its stored form; false when r's object is not of the kind it names.
bool EncodeRulerBody(const TRulerData& r, std::vector<uint8_t>& body)
{
    const uint32_t kind = r.rulerType();
    // Sized and zeroed before the kind is looked at, because the write calls below get only a bare
    // pointer to fill. A kind without a layout gets an empty body and ends at the final false.
    body.assign(RulerBodyLength(kind), 0);
    if (IsPerspectiveRuler(int(kind))) {
        const auto* p = dynamic_cast<const TPerspectiveData*>(&r);
        if (!p) return false;
        p->writeBody(body.data());
        return true;
    }
    if (kind == typeRulerParallel) {
        const auto* p = dynamic_cast<const TParallelData*>(&r);
        if (!p) return false;
        WriteParallelRecord(p->rulerData(), body.data());
        return true;
    }
    if (kind == typeRulerRadiation) {
        const auto* p = dynamic_cast<const TRadiantData*>(&r);
        if (!p) return false;
        WriteRadiantRecord(p->rulerData(), body.data());
        return true;
    }
    return false;
}

}  // namespace

int WriteRuler(TStream& s, const TRulerData& r)
{
    std::vector<uint8_t> body;
    // The body is made first, so a ruler that cannot be stored leaves the stream untouched.
    if (!EncodeRulerBody(r, body)) return kKviRulerKind;
    const SStoredTitle title = EncodeTitle(StorableTitle(r.title()));
    SRulerHeader h;
    h.index = r.idx();
    h.kind = r.rulerType();
    h.dens = r.dens();
    h.visible = r.visible() ? 1 : 0;
    h.titleLength = uint16_t(title.byteLength + 1);
    h.bodyLength = uint16_t(body.size());
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagKRLR);
    // The chunk size leaves the body out; readers learn its length from the header. With a title
    // padded to 12 bytes, a parallel ruler stores 26 + 12 = 38 here, yet 8 + 38 + 10 = 56 bytes
    // are written.
    w.u32(kRulerHeaderBytes + uint32_t(title.bytes.size()));
    b.resize(kChunkHeaderBytes + kRulerHeaderBytes);
    EncodeRulerHeader(h, b.data() + kChunkHeaderBytes);
    b.insert(b.end(), title.bytes.begin(), title.bytes.end());
    b.insert(b.end(), body.begin(), body.end());
    // 34 header bytes, a title padded to 4 and a body of 214, 10 or 14 bytes end on the 4-byte
    // grid without padding, which the body's stored length would not cover.
    return s.WriteBuffer(b.data(), int64_t(b.size())) ? kKviOk : kKviShortWrite;
}

int32_t WriteRulers(TStream& s, const TRulerMngr& mngr, TProgressDlg* progress, int* firstError)
{
    int32_t written = 0;
    for (int32_t i = 0; i < mngr.count(); ++i) {
        const TRulerData* r = mngr.getRulerData(i);
        int rc = kKviOk;
        // The lambda keeps the code in rc as well as returning it, so the loop can count what was
        // written.
        const bool goOn = WriteListedItem(s, progress, rsRuler, r->title(), [&] { return rc = WriteRuler(s, *r); }, firstError);
        if (rc == kKviOk) ++written;
        if (!goOn) break;
    }
    return written;
}

int WriteRulerInfo(TStream& s, const TRulerMngr* mngr)
{
    if (!mngr) return kKviNoRulerMngr;
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagKRLI);
    w.u32(kRulerInfoBytes);
    w.i32(mngr->totalNum());
    w.i32(mngr->activeIndex());
    w.zeros(8);
    return s.WriteBuffer(b.data(), int64_t(b.size())) ? kKviOk : kKviShortWrite;
}

namespace {

// The ruler object a stored body describes, or the code why there is none.
int MakeRuler(uint32_t kind, const std::vector<uint8_t>& body, std::unique_ptr<TRulerData>& out)
{
    // Running out of memory while building a ruler becomes an error code, so the caller sees it as
    // one more failed ruler.
    try {
        if (IsPerspectiveRuler(int(kind))) {
            auto p = std::make_unique<TPerspectiveData>(false);
            if (!p->readBody(body.data(), body.size(), int32_t(kind))) return kKviBadContent;
            out = std::move(p);
        } else if (kind == typeRulerParallel) {
            SParallelData d;
            if (!ReadParallelRecord(body.data(), body.size(), d)) return kKviBadContent;
            auto p = std::make_unique<TParallelData>(false);
            p->setAngle(d.angle, true);
            p->setColor(d.color, true);
            p->setSpace(d.space, true);
            p->copyDataTmpToOrg();
            out = std::move(p);
        } else {
            // Every kind that is neither perspective nor parallel lands here, so the caller must
            // already have refused those for which RulerBodyLength gives 0.
            SRadiantData d;
            if (!ReadRadiantRecord(body.data(), body.size(), d)) return kKviBadContent;
            auto p = std::make_unique<TRadiantData>(sRect{0, 0, 0, 0}, false);
            p->copyData(d);
            out = std::move(p);
        }
    } catch (const std::bad_alloc&) {
        return kKviRulerCreate;
    }
    return out ? kKviOk : kKviRulerCreate;
}

int ReadRulerBody(TStream& s, TRulerMngr* mngr, uint32_t chunkSize, TProgressDlg* progress)
{
    if (!mngr) return kKviNoRulerMngr;
    if (chunkSize < kRulerHeaderBytes) return kKviWrongSize;
    uint8_t hb[kRulerHeaderBytes];
    if (!s.ReadBuffer(hb, kRulerHeaderBytes)) return kKviShortRead;
    const SRulerHeader h = DecodeRulerHeader(hb);
    const uint32_t bodyLength = RulerBodyLength(h.kind);
    // Versions 0 and 1 pass. An unknown kind gets the same code as a newer version, since its body
    // cannot be laid out either way.
    if (bodyLength == 0 || h.version > kRulerVersion) return kKviVersion;
    if (h.bodyLength != bodyLength) return kKviShortRead;
    // Titles are UTF-16 whatever the document file version.
    const uint32_t titleBytes = chunkSize - kRulerHeaderBytes;
    // Title and body are both checked against the rest of the stream before memory is taken for
    // them. The sum is made in 64 bits: 4294967200 + 214 would wrap to 118 in 32 bits and pass.
    if (int64_t(titleBytes) + bodyLength > s.BytesLeft()) return kKviShortRead;
    std::string title;
    int rc = ReadWideText(s, titleBytes, title);
    if (rc != kKviOk) return rc;
    if (progress) progress->setMsg2(FormatResString(rsLoadingFmt, title.c_str()));
    std::vector<uint8_t> body(bodyLength);
    if (!s.ReadBuffer(body.data(), bodyLength)) return kKviShortRead;
    // The file keeps the density in 16 bits but the ruler takes 8; without this test 256 would be
    // narrowed to 0.
    if (h.dens > 255) return kKviBadContent;
    std::unique_ptr<TRulerData> r;
    rc = MakeRuler(h.kind, body, r);
    if (rc != kKviOk) return rc;
    r->setTitle(title);
    r->setRulerType(int32_t(h.kind));
    r->setDens(uint8_t(h.dens));
    r->setTmpDens(uint8_t(h.dens));
    r->setVisible(h.visible != 0);
    // Rulers are placed in the order their chunks are read; the index in the header has no say in
    // it.
    return mngr->insertData(mngr->totalNum(), r) ? kKviOk : kKviRulerInsert;
}

}  // namespace

int ReadRulerChunk(TStream& s, TRulerMngr* mngr, uint32_t chunkSize, TProgressDlg* progress)
{
    return ReadChunkCounted(progress, [&] { return ReadRulerBody(s, mngr, chunkSize, progress); });
}

int ReadRulerInfo(TStream& s, TRulerMngr* mngr, uint32_t chunkSize)
{
    try {
        // A longer payload would leave the loop inside this chunk.
        if (chunkSize != kRulerInfoBytes) return kKviWrongSize;
        uint8_t b[kRulerInfoBytes];
        if (!s.ReadBuffer(b, kRulerInfoBytes)) return kKviShortRead;
        // Tested after the read, so the payload is already consumed when a missing list is
        // reported.
        if (!mngr) return kKviNoRulerMngr;
        EvReader r(b, kRulerInfoBytes);
        const int32_t count = r.i32();
        const int32_t active = r.i32();
        // If the file says 3 and only 2 rulers were read, the stored index could point at the
        // wrong one, so the active ruler is left as it is.
        if (count != mngr->count()) return kKviRulerCount;
        // -1 is a list with no active ruler; any other index must name a ruler.
        if (active == -1 || (active == 0 && count == 0)) return kKviOk;
        return mngr->setActiveIndex(active) ? kKviOk : kKviBadContent;
    } catch (...) {
        return kKviException;
    }
}

// Takes rulers from the end, so no remaining ruler changes its index during the loop.
void RemoveAllRulers(TRulerMngr& mngr)
{
    while (mngr.count() > 0) mngr.removeData(mngr.count() - 1);
}
