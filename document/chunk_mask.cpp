/*
 * Saves masks to the document stream and rebuilds them from it. WriteMasks walks the manager's
 * list and hands each mask to WriteMask, which puts chunk header, mask header and title in one
 * buffer and leaves the tiles to WriteBlockRuns. Reading runs from ReadMaskChunk into
 * ReadMaskBody, which checks the header before it builds a CMaskData and gives the manager only a
 * mask whose blocks were all read without an error. The encoder and decoder must keep the same
 * field order, since the bytes carry no field names.
 */
#include "document/chunk_mask.h"

#include <new>
#include <vector>

#include "document/chunk_blocks.h"
#include "document/chunk_io.h"
#include "document/chunk_layer.h"
#include "document/mask_mngr.h"
#include "base/progress.h"
#include "base/byte_fields.h"
#include "base/resource_strings.h"
#include "base/warning.h"

// Fields go out one by one, so struct padding never reaches the file. They take 4 + 2 + 2 + 24 + 8
// + 8 + 4 + 2 + 2 = 56 bytes and the zeros 16, which makes kMaskHeaderBytes; a new field has to
// take its room from the zeros, or the copy would run past out.
void EncodeMaskHeader(const SMaskHeader& h, uint8_t out[kMaskHeaderBytes])
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.i32(h.index);
    w.u16(h.flags);
    w.u16(0);
    for (const sSize* s : {&h.blkSize, &h.repSize, &h.imgSize}) {
        w.i32(s->x);
        w.i32(s->y);
    }
    w.i32(h.viewPos.x);
    w.i32(h.viewPos.y);
    w.i32(h.docSize.x);
    w.i32(h.docSize.y);
    w.u32(h.initAlpha);
    w.u16(h.nameLength);
    w.u16(h.version);
    w.zeros(16);
    std::copy(b.begin(), b.end(), out);
}

SMaskHeader DecodeMaskHeader(const uint8_t in[kMaskHeaderBytes])
{
    EvReader r(in, kMaskHeaderBytes);
    SMaskHeader h;
    h.index = r.i32();
    h.flags = r.u16();
    // Skips the two zero bytes behind the flags; without this every later field would be read two
    // bytes early.
    r.u16();
    for (sSize* s : {&h.blkSize, &h.repSize, &h.imgSize}) {
        s->x = r.i32();
        s->y = r.i32();
    }
    h.viewPos.x = r.i32();
    h.viewPos.y = r.i32();
    h.docSize.x = r.i32();
    h.docSize.y = r.i32();
    h.initAlpha = r.u32();
    h.nameLength = r.u16();
    h.version = r.u16();
    return h;
}

int WriteMask(TStream& s, const CMaskData& md, const sSize& docSize)
{
    const CBlockVCH* img = md.hasMask() ? md.maskTC() : nullptr;
    // Tested before the first write, so a refused mask puts nothing in the stream.
    if (img && img->BlockUnitSize() != 64) return kKviMaskBlockSize;
    SMaskHeader h;
    h.index = md.getIndex();
    h.docSize = docSize;
    const SStoredTitle title = EncodeTitle(md.title);
    h.nameLength = uint16_t(title.byteLength + 1);
    if (img) {
        h.flags = kMaskHasImage;
        h.blkSize = img->BlockSize();
        h.repSize = img->RepeatSize();
        h.imgSize = {img->Width(), img->Height()};
        h.viewPos = md.viewPos;
        h.initAlpha = img->BgAlpha();
    }
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagKMSK);
    w.u32(kMaskHeaderBytes + uint32_t(title.bytes.size()));
    // Keeps the 8 bytes of tag and size already in the buffer and makes room for the header, which
    // is then encoded in place.
    b.resize(8 + kMaskHeaderBytes);
    EncodeMaskHeader(h, b.data() + 8);
    b.insert(b.end(), title.bytes.begin(), title.bytes.end());
    if (!s.WriteBuffer(b.data(), int64_t(b.size()))) return kKviShortWrite;
    return img ? WriteBlockRuns(s, *img, kMaskBlockFormat) : kKviOk;
}

int WriteMasks(TStream& s, const CMaskMngr& mngr, TProgressDlg* progress, int* firstError)
{
    int written = 0;
    for (int32_t i = 0; i < mngr.getMaskCount(); ++i) {
        const CMaskData* md = mngr.getMask(i);
        int rc = kKviOk;
        const bool goOn = WriteListedItem(s, progress, rsMask, md->title,
                                          [&] { return rc = WriteMask(s, *md, mngr.PaperSize()); }, firstError);
        if (rc == kKviOk) ++written;
        if (!goOn) break;
    }
    return written;
}

namespace {

int ReadMaskBody(TStream& s, CMaskMngr* mngr, uint32_t chunkSize, TProgressDlg* progress)
{
    // Has to come before the title length is worked out: 71 - 72 in unsigned arithmetic would give
    // 4294967295 bytes.
    if (chunkSize < kMaskHeaderBytes) return kKviWrongSize;
    uint8_t hb[kMaskHeaderBytes];
    if (!s.ReadBuffer(hb, kMaskHeaderBytes)) return kKviShortRead;
    const SMaskHeader h = DecodeMaskHeader(hb);
    if (h.version != 0) return kKviVersion;
    const bool hasImage = (h.flags & kMaskHasImage) != 0;
    if (hasImage) {
        if (h.imgSize.x < 1 || h.imgSize.y < 1) return kKviBadContent;
        if (h.imgSize.x > kMaxStoredLayerEdge || h.imgSize.y > kMaxStoredLayerEdge) return kKviTooLarge;
        // Tiles per side, rounded up: a 100 by 65 image needs (100 + 63) / 64 = 2 by (65 + 63) /
        // 64 = 2. The edge limit tested just before keeps these sums from overflowing.
        if (h.repSize.x != (h.imgSize.x + 63) / 64 || h.repSize.y != (h.imgSize.y + 63) / 64) return kKviMaskLengths;
    }
    const uint32_t titleBytes = chunkSize - kMaskHeaderBytes;
    if (int64_t(titleBytes) > s.BytesLeft()) return kKviShortRead;
    std::string title;
    int rc = DocumentFileVersion() <= 1 ? ReadAnsiText(s, titleBytes, title) : ReadWideText(s, titleBytes, title);
    if (rc != kKviOk) return rc;
    // A failed mask is freed at once, so only the rest of the file bounds what one may cost.
    if (hasImage && !StreamCanHoldRuns(s, int64_t(h.repSize.x) * h.repSize.y, 0)) return kKviShortRead;

    std::unique_ptr<CMaskData> md =
        hasImage ? std::make_unique<CMaskData>(h.index, h.imgSize.x, h.imgSize.y) : std::make_unique<CMaskData>(h.index);
    if (hasImage && !md->hasMask()) return kKviMaskCreate;
    md->viewPos = h.viewPos;
    md->title = title;
    if (progress) progress->setMsg2(FormatResString(rsLoadingFmt, title.c_str()));
    if (hasImage) {
        rc = ReadBlockRuns(s, *md->maskTC(), kMaskBlockFormat);
        if (rc != kKviOk) return rc;
        md->maskTC()->shrinkMemory();
        md->updateMipmap();
    }
    // A null manager is reported only here, after any damage found in the chunk; md frees the
    // finished mask on return.
    if (!mngr) return kKviNoMaskMngr;
    mngr->updatePreview(md.get());
    mngr->renumberIndex();
    // The mask goes to the end of the list, whatever index its header held.
    if (mngr->insertAt(mngr->getMaskCount(), md) < 0) return kKviMaskInsert;
    mngr->renumberIndex();
    return kKviOk;
}

}  // namespace

int ReadMaskChunk(TStream& s, CMaskMngr* mngr, uint32_t chunkSize, TProgressDlg* progress)
{
    return ReadChunkCounted(progress, [&] { return ReadMaskBody(s, mngr, chunkSize, progress); });
}
