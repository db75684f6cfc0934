/*
 * Turns a picture file into a newly allocated TMTC, picking the reader by the extension of the
 * path. BMP pixels come from ReadBmpPicture, a PSD composite is put together plane by plane, and
 * the JPEG and PNG decoders fill an image through CImageTarget. LoadImageFile gathers the
 * resolution from whichever reader ran and derives the clamped value from it. Failures, running
 * out of memory included, come back as nullptr.
 */
#include "document/image_import.h"

#include <cstring>
#include <utility>

#include "base/ascii_text.h"
#include "base/length_units.h"
#include "image/bmp_file.h"
#include "image/streams.h"
#include "image/tmtc.h"
#include "platform/sablewick_image.h"
#include "platform/sablewick_psd.h"

// Goes by the name alone and does not open the file. The extension is lowered first, so "A.JPG"
// compares as ".jpg"; a new entry here has to be in lower case with its dot.
eImportKind ImportKindOfPath(const std::string& path)
{
    const std::string ext = AsciiLoweredExtension(path);
    if (ext == ".bmp") return eImportKind::bmp;
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jif" || ext == ".jfif" || ext == ".jfi")
        return eImportKind::jpeg;
    if (ext == ".png") return eImportKind::png;
    if (ext == ".psd") return eImportKind::psd;
    return eImportKind::none;
}

namespace {

// The decoders write straight into the rows of the new image.
class CImageTarget final : public sablewick::IDecodeTarget {
public:
    bool allocate(int32_t w, int32_t h) override { return image->Resize(w, h) && image->isEnable(); }
    // The decoder writes on from this address, so allocate must have succeeded first and a row's
    // pixels must lie next to each other in memory.
    uint32_t* row(int32_t y) override { return &image->pixelAt(0, y)->all; }

    // LoadImageFile moves this out after a successful decode; otherwise it is freed with the
    // target.
    std::unique_ptr<TMTC> image = std::make_unique<TMTC>();
};

std::unique_ptr<TMTC> LoadBmp(const std::string& path, int* dpi)
{
    std::unique_ptr<TFileStream> f = TryCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
    if (!f) return nullptr;
    auto img = std::make_unique<TMTC>();
    int fileDpi = 0;
    if (!ReadBmpPicture(*f, *img, &fileDpi)) return nullptr;
    // A 32-bit file whose fourth bytes are all zero carries no alpha: it is an opaque picture.
    bool anyAlpha = false;
    // One non-zero alpha byte settles the question, so both loops stop at the first one found.
    for (int32_t y = 0; y < img->Height() && !anyAlpha; ++y) {
        const sBGRA* p = img->pixelAt(0, y);
        for (int32_t x = 0; x < img->Width(); ++x)
            if (p[x].A) {
                anyAlpha = true;
                break;
            }
    }
    if (!anyAlpha) img->setAlphaAll(255);
    if (dpi) *dpi = fileDpi;
    return img;
}

// The composite picture a PSD file stores, opaque: grey and bitmap files come out grey.
std::unique_ptr<TMTC> LoadPsdComposite(const std::string& path, int* dpi)
{
    sablewick::PsdReader r;
    if (r.open(path) != sablewick::kPsdOk) return nullptr;
    const sablewick::PsdDocInfo& info = r.info();
    auto img = std::make_unique<TMTC>(info.width, info.height);
    if (!img->isEnable()) return nullptr;
    // RGB needs three planes; another mode takes channel 0 alone and spreads it over R, G and B.
    const int32_t channels = info.colorMode == sablewick::kPsdModeRGB ? 3 : 1;
    sablewick::PsdPlane plane;
    for (int32_t ch = 0; ch < channels; ++ch) {
        if (r.documentChannel(ch, plane) != sablewick::kPsdOk) return nullptr;
        for (int32_t y = 0; y < info.height; ++y) {
            // Rows are stepped by the plane's own rowBytes, not by the width, since a bitmap packs
            // eight pixels to a byte.
            const uint8_t* row = plane.bytes.data() + size_t(y) * size_t(plane.rowBytes);
            sBGRA* d = img->pixelAt(0, y);
            for (int32_t x = 0; x < info.width; ++x) {
                uint8_t v = row[x];
                // The leftmost pixel is the highest bit, and a set bit is black. For x = 10 the
                // byte is row[1] and the shift 7 - 2 = 5; a 1 there gives 0, a 0 gives 255.
                if (info.colorMode == sablewick::kPsdModeBitmap) v = (row[x >> 3] >> (7 - (x & 7))) & 1 ? 0 : 255;
                if (channels == 1) {
                    d[x] = sBGRA{v, v, v, 255};
                } else {
                    (ch == 0 ? d[x].R : ch == 1 ? d[x].G : d[x].B) = v;
                    d[x].A = 255;
                }
            }
        }
    }
    if (dpi) *dpi = info.dpiX;
    return img;
}

}  // namespace

std::unique_ptr<TMTC> LoadPsdMergedImage(const std::string& path, TProgressDlg*)
{
    if (ImportKindOfPath(path) != eImportKind::psd) return nullptr;
    try {
        return LoadPsdComposite(path, nullptr);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::unique_ptr<TMTC> LoadImageFile(const std::string& path, int* dpi, int* statedDpi)
{
    // Cleared before anything can fail, so a caller that gets nullptr finds 0 in both.
    if (dpi) *dpi = 0;
    if (statedDpi) *statedDpi = 0;
    int stated = 0;
    std::unique_ptr<TMTC> img;
    try {
        const eImportKind kind = ImportKindOfPath(path);
        if (kind == eImportKind::bmp) {
            img = LoadBmp(path, &stated);
        } else if (kind == eImportKind::psd) {
            img = LoadPsdComposite(path, &stated);
        } else if (kind == eImportKind::jpeg || kind == eImportKind::png) {
            CImageTarget target;
            sablewick::ImageInfo info;
            const int rc = kind == eImportKind::png ? sablewick::DecodePNG(path, target, info)
                                                    : sablewick::DecodeJPEG(path, target, info);
            if (rc != sablewick::kImageOk) return nullptr;
            stated = info.dpiX;
            img = std::move(target.image);
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (img) {
        // The clamped and the stated value go out separately, so that a caller can tell when the
        // resolution had to be changed.
        if (dpi) *dpi = ClampDocumentDpi(stated);
        if (statedDpi) *statedDpi = stated;
    }
    return img;
}
