/*
 * Builds a document's thumbnail from its merged images, stores it as an image chunk, and finds
 * such a chunk again in a stream. Writing fits the document into the thumbnail square, picks a
 * merged level to reduce, and passes the opaque pixels on with a descriptor. Reading walks from
 * chunk to chunk by their computed ends until a 32-bit thumbnail turns up.
 */
#include "document/chunk_image.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "document/chunk_io.h"
#include "base/byte_fields.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "platform/sablewick_compress.h"

SImageDescriptor ThumbnailScrambling()
{
    SImageDescriptor d;
    d.kind = kImageScrambled;
    d.groupLen = 7;
    d.key = 0x3C;
    d.step = 2;
    d.tail = 4;
    return d;
}

int ChooseThumbnailSource(const std::array<const TMTC*, 5>& levels, const sSize& thumb, bool taller)
{
    // Goes from the smallest level up and stops at the first whose longer edge is strictly larger
    // than the thumbnail's. With a 256 wide thumbnail and widths 2000, 1000, 500, 250, 125 it
    // gives level 2. A null level counts as 0 and is passed over. Level 0 is returned untested, so
    // the caller must check it for null.
    int k = 4;
    while (k > 0) {
        const TMTC* src = levels[size_t(k)];
        const int32_t have = src ? (taller ? src->Height() : src->Width()) : 0;
        if ((taller ? thumb.y : thumb.x) < have) break;
        --k;
    }
    return k;
}

int WriteThumbnailChunk(TStream& s, const std::array<const TMTC*, 5>& levels, const sSize& docSize, bool scrambled)
{
    return WriteCutBack(s, [&] {
        sBox fit{};
        FitBox(fit, sBox{0, 0, kThumbnailEdge, kThumbnailEdge}, docSize);
        TMTC thumb(fit.w, fit.h);
        if (!thumb.isEnable()) return int(kKviNoMemory);
        const int k = ChooseThumbnailSource(levels, {fit.w, fit.h}, docSize.y > docSize.x);
        if (!levels[size_t(k)]) return int(kKviBadContent);
        levels[size_t(k)]->FilterSmallenHQ(thumb);
        thumb.setAlphaAll(255);
        SImageDescriptor d = scrambled ? ThumbnailScrambling() : SImageDescriptor{};
        d.format = kImageFormatBGRA;
        d.refSize = docSize;
        d.imgSize = {fit.w, fit.h};
        d.rawLen = thumb.getImageDataBytes();
        return WriteImageChunk(s, d, thumb.Buffer());
    });
}

int FindThumbnailChunk(TStream& s, std::unique_ptr<TMTC>& out)
{
    out.reset();
    const int64_t fileSize = s.Size();
    while (s.Position() < fileSize) {
        const int64_t start = s.Position();
        SChunkHeader h;
        if (ReadChunkHeader(s, h) != kKviOk) return kKviShortRead;
        if (h.tag == kTagKTNL) {
            uint8_t db[40];
            if (!s.ReadBuffer(db, 40)) return kKviShortRead;
            if (DecodeImageDescriptor(db).format == kImageFormatBGRA) {
                // The header and descriptor are already consumed, so the chunk is read again from
                // its start.
                if (!s.SetPosition(start)) return kKviSeekFailed;
                return ReadImageChunkAsMTC(s, out);
            }
        }
        int64_t end = 0;
        const int rc = ChunkEnd(s, h, start, end);
        if (rc != kKviOk) return rc;
        if (end > fileSize) return kKviBeyondEnd;
        if (!s.SetPosition(end)) return kKviSeekFailed;
    }
    return kKviOk;
}
