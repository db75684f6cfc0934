#include "document/image_import.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "image/tmtc.h"
#include "platform/sablewick_image.h"

eImportKind ImportKindOfPath(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".bmp") return eImportKind::bmp;
    if (ext == ".jpg" || ext == ".jpeg" || ext == ".jpe" || ext == ".jif" || ext == ".jfif" || ext == ".jfi")
        return eImportKind::jpeg;
    if (ext == ".png") return eImportKind::png;
    if (ext == ".psd") return eImportKind::psd;
    return eImportKind::none;
}

namespace {

std::unique_ptr<TMTC> FromDecoded(const sablewick::DecodedImage& d)
{
    auto img = std::make_unique<TMTC>(d.width, d.height);
    if (!img->isEnable() || d.pixels.size() != size_t(d.width) * size_t(d.height)) return nullptr;
    for (int32_t y = 0; y < d.height; ++y)
        std::memcpy(img->pixelAt(0, y), d.pixels.data() + size_t(y) * size_t(d.width), size_t(d.width) * 4);
    return img;
}

std::unique_ptr<TMTC> LoadBmp(const std::string& path, int* dpi)
{
    auto img = std::make_unique<TMTC>();
    int fileDpi = 0;
    if (!img->loadBitmap(std::filesystem::path(path), &fileDpi)) return nullptr;
    // The reader leaves the bottom row in image row 0 for top-down and bottom-up files alike.
    sBox all{0, 0, img->Width(), img->Height()};
    img->flipTB(&all);
    // A 32-bit file whose fourth bytes are all zero carries no alpha: it is an opaque picture.
    bool anyAlpha = false;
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

}  // namespace

std::unique_ptr<TMTC> LoadImageFile(const std::string& path, int* dpi)
{
    if (dpi) *dpi = 0;
    try {
        const eImportKind kind = ImportKindOfPath(path);
        if (kind == eImportKind::bmp) return LoadBmp(path, dpi);
        if (kind != eImportKind::jpeg && kind != eImportKind::png) return nullptr;
        sablewick::DecodedImage d;
        const int rc = kind == eImportKind::png ? sablewick::DecodePNG(path, d) : sablewick::DecodeJPEG(path, d);
        if (rc != sablewick::kImageOk) return nullptr;
        auto img = FromDecoded(d);
        if (img && dpi) *dpi = d.dpiX;
        return img;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
