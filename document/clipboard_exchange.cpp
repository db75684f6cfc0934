#include "document/clipboard_exchange.h"

#include <algorithm>
#include <cstring>

#include "base/byte_fields.h"
#include "base/text_encoding.h"
#include "document/chunk_io.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "image/bmp_file.h"
#include "image/streams.h"
#include "image/tmtc.h"
#include "platform/sablewick_image.h"

namespace {

// A pasted picture becomes a layer at most this large on a side, and never more pixels than the
// largest paper holds.
constexpr int64_t kMaxPastePixels = int64_t(kMaxPaperEdge) * kMaxPaperEdge;
constexpr uint32_t kMinLayerAttrSize = 72;  // the size field must exceed 71
// Where the flags of the layer header lie in the attribute bytes: after the chunk header and
// the layer's index.
constexpr size_t kLayerAttrFlagsOffset = 8 + 4;

bool PastableSize(int64_t w, int64_t h)
{
    return w > 0 && h > 0 && w <= kMaxStoredLayerEdge && h <= kMaxStoredLayerEdge && w * h <= kMaxPastePixels;
}

std::unique_ptr<TMTC> ImageFromPixels(int32_t w, int32_t h, const uint32_t* px)
{
    if (!PastableSize(w, h)) return nullptr;
    auto img = std::make_unique<TMTC>(w, h);
    if (img->Width() != w || img->Height() != h) return nullptr;
    for (int32_t y = 0; y < h; ++y) std::memcpy(img->pixelAt(0, y), px + size_t(y) * size_t(w), size_t(w) * 4);
    return img;
}

std::unique_ptr<TMTC> ReadPng(const std::vector<uint8_t>& bytes)
{
    // The header's size first: a picture too large to paste is refused before it is inflated.
    sablewick::DecodedImage d;
    if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0) {
        const auto be = [&](size_t at) {
            return int64_t(bytes[at]) << 24 | int64_t(bytes[at + 1]) << 16 | int64_t(bytes[at + 2]) << 8 | bytes[at + 3];
        };
        if (!PastableSize(be(16), be(20))) return nullptr;
    }
    if (sablewick::DecodePNGMemory(bytes.data(), bytes.size(), d) != sablewick::kImageOk) return nullptr;
    return ImageFromPixels(d.width, d.height, d.pixels.data());
}

std::unique_ptr<TMTC> ReadBmp(const std::vector<uint8_t>& bytes)
{
    CFixedMemStream s(bytes.data(), int64_t(bytes.size()));
    auto img = std::make_unique<TMTC>();
    int dpi = 0;
    if (!ReadBmpPicture(s, *img, &dpi) || !PastableSize(img->Width(), img->Height())) return nullptr;
    return img;
}

}  // namespace

// ---- copying ----

bool TClipboardCopy::putImage(const TMTC& image, const sBox& box, bool alpha)
{
    sBox b = box;
    if (!image.isEnable() || !image.clipping(&b)) return false;
    platform::ClipboardImage out;
    out.width = b.w;
    out.height = b.h;
    out.alpha = alpha;
    try {
        // Filled row by row as it grows: the picture's memory is written once, never cleared first.
        out.pixels.reserve(size_t(b.w) * size_t(b.h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t y = 0; y < b.h; ++y) {
        const uint32_t* src = &image.pixelAt(b.x, b.y + y)->all;
        const size_t at = out.pixels.size();
        out.pixels.insert(out.pixels.end(), src, src + b.w);
        // A 24-bit picture carries no alpha: whatever the image holds there reads as opaque.
        if (!alpha)
            for (uint32_t* p = out.pixels.data() + at; p != out.pixels.data() + out.pixels.size(); ++p) *p |= 0xFF000000u;
    }
    m_content.setImage(std::move(out));
    return true;
}

std::vector<uint8_t> EncodeLayerAttr(const CLayerData& layer)
{
    TMemoryStream s;
    if (WriteLayerChunk(s, layer, nullptr) != 0) return {};
    std::vector<uint8_t> bytes(size_t(s.Size()));
    std::memcpy(bytes.data(), s.Memory(), bytes.size());
    if (bytes.size() > kLayerAttrFlagsOffset) bytes[kLayerAttrFlagsOffset] |= uint8_t(kOlyClipboard);
    return bytes;
}

bool TClipboardCopy::putLayerAttr(const CLayerData& layer)
{
    std::vector<uint8_t> bytes = EncodeLayerAttr(layer);
    if (bytes.empty()) return false;
    m_content.setData(kMimeLayerAttr, std::move(bytes));
    return true;
}

void TClipboardCopy::putClipBox(const sBox& box)
{
    std::vector<uint8_t> bytes;
    EvWriter w(bytes);
    w.i32(box.x);
    w.i32(box.y);
    w.i32(box.w);
    w.i32(box.h);
    m_content.setData(kMimeClipBox, std::move(bytes));
}

bool TClipboardCopy::commit() { return platform::ClipboardPut(std::move(m_content)); }

// ---- reading ----

bool ParseLayerAttr(const uint8_t* data, size_t size, SOlyHeader& hdr, std::string& title)
{
    if (data == nullptr || size < kLayerAttrTitleOffset) return false;
    EvReader r(data, size);
    const uint32_t tag = r.u32(), chunkSize = r.u32();
    if (tag != kTagKLYR || chunkSize < kMinLayerAttrSize) return false;
    hdr = DecodeOlyHeader(data + 8);
    // The title ends at its zero, at the end of the chunk or at the end of the data, whichever
    // comes first.
    const size_t end = std::min<uint64_t>(size, uint64_t(8) + chunkSize);
    title = end > kLayerAttrTitleOffset ? Utf16LEToUtf8(data + kLayerAttrTitleOffset, end - kLayerAttrTitleOffset)
                                        : std::string();
    // Sizes and position from another program's bytes stay within what a document can hold.
    hdr.viewSize.x = std::clamp(hdr.viewSize.x, 1, kMaxPaperEdge);
    hdr.viewSize.y = std::clamp(hdr.viewSize.y, 1, kMaxPaperEdge);
    hdr.viewPos.x = std::clamp(hdr.viewPos.x, -kMaxPaperEdge, kMaxPaperEdge);
    hdr.viewPos.y = std::clamp(hdr.viewPos.y, -kMaxPaperEdge, kMaxPaperEdge);
    hdr.imgSize.x = std::clamp(hdr.imgSize.x, 0, kMaxStoredLayerEdge);
    hdr.imgSize.y = std::clamp(hdr.imgSize.y, 0, kMaxStoredLayerEdge);
    return true;
}

bool ParseClipBox(const uint8_t* data, size_t size, sBox& box)
{
    if (data == nullptr || size < kClipBoxBytes) return false;
    EvReader r(data, size);
    box.x = r.i32();
    box.y = r.i32();
    box.w = r.i32();
    box.h = r.i32();
    return r.ok();
}

bool ClipboardHasImage() { return platform::ClipboardHasImage(); }

bool ClipboardHasText() { return platform::ClipboardHasText(); }

bool HasLayerAttrFormat() { return platform::ClipboardHasFormat(kMimeLayerAttr); }

std::unique_ptr<TMTC> GetClipboardImage()
{
    std::unique_ptr<TMTC> img;
    try {
        if (auto png = platform::ClipboardBytes(kMimePng); png && !png->empty())
            img = ReadPng(*png);
        else if (auto bmp = platform::ClipboardBytes(kMimeBmp); bmp && !bmp->empty())
            img = ReadBmp(*bmp);
        else if (auto d = platform::ClipboardDecodedImage(kMaxPastePixels); d && PastableSize(d->width, d->height))
            img = ImageFromPixels(d->width, d->height, d->pixels.data());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!img) return nullptr;
    if (!HasLayerAttrFormat())
        for (int32_t y = 0; y < img->Height(); ++y) {
            sBGRA* p = img->pixelAt(0, y);
            for (int32_t x = 0; x < img->Width(); ++x) p[x].A = 255;
        }
    return img;
}

bool GetLayerAttrFromClipboard(SOlyHeader& hdr, std::string& title)
{
    const auto bytes = platform::ClipboardBytes(kMimeLayerAttr);
    return bytes && ParseLayerAttr(bytes->data(), bytes->size(), hdr, title);
}

bool GetClipBoxFromClipboard(sBox& box)
{
    const auto bytes = platform::ClipboardBytes(kMimeClipBox);
    return bytes && ParseClipBox(bytes->data(), bytes->size(), box);
}

bool SetClipboardText(const std::string& text)
{
    platform::ClipboardContent c;
    c.setText(text);
    return platform::ClipboardPut(std::move(c));
}

std::string GetClipboardText() { return platform::ClipboardText(); }
