// Saving pictures and layers: the merged picture as JPEG with its options, one layer as a 32-bit
// BMP or PNG with its transparency, and the dated BMP beside the document.
#include "window/ui/draw_window.h"

#include <QPointer>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "document/layer_data.h"
#include "image/block_vmtc.h"
#include "image/ttc.h"
#include "image/utils_cursor.h"
#include "platform/sablewick_image.h"

namespace fs = std::filesystem;

namespace {

// An image's rows as the encoders read them, whatever order the image keeps them in.
class CImageRows final : public sablewick::IEncodeSource {
public:
    explicit CImageRows(const TMTC& img) : m_img(img) {}
    const uint32_t* row(int32_t y) const override { return &m_img.pixelAt(0, y)->all; }

private:
    const TMTC& m_img;
};

// A title becomes part of a proposed file name: no separator may lead it into another folder.
std::string FileNamePart(const std::string& s)
{
    std::string out = s;
    for (char& c : out)
        if (c == '/' || c == '\0') c = '_';
    return out;
}

bool SavedNameExists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

}  // namespace

std::string MakeDatedBmpPath(const std::string& folder, const std::tm& date)
{
    const std::string stem = FormatText("%d-%.2d-%.2d", date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
    fs::path p = fs::path(folder) / (stem + ".bmp");
    for (int n = 2; SavedNameExists(p); ++n) p = fs::path(folder) / FormatText("%s(%d).bmp", stem.c_str(), n);
    return p.string();
}

int TDrawWindow::saveJpegImage(const std::string& path)
{
    IDocumentDialogs* d = dialogs();
    TJpegSaveOption o;
    const QPointer<TDrawWindow> self(this);
    if (!d || !d->ShowJpegOptionDialog(o) || !self) return 2;
    // What the dialog left in errno is no cause of this save.
    errno = 0;
    waitMergeLevel0();
    CWaitCursorScope wait;
    std::lock_guard lk(m_docMutex);
    const TTC* merged = paper->GetVRAM();
    if (!merged || merged->Width() <= 0) return 1;
    sablewick::JpegOptions jo;
    jo.quality = o.Quality;
    jo.progressive = o.Progressive;
    jo.grayscale = o.Grayscale;
    jo.smoothing = o.Smooth;
    jo.dpi = paper->PaperDPI();
    // The merged image keeps its rows bottom-up: the encoder gets them packed top-down.
    const auto encode = [&](const TMTC& img) {
        std::vector<uint32_t> rows;
        try {
            rows.resize(size_t(img.Width()) * size_t(img.Height()));
        } catch (const std::bad_alloc&) {
            return int(sablewick::kImageNoMemory);
        }
        for (int32_t y = 0; y < img.Height(); ++y)
            std::memcpy(rows.data() + size_t(y) * size_t(img.Width()), img.pixelAt(0, y), size_t(img.Width()) * 4);
        return sablewick::EncodeJPEG(path, rows.data(), img.Width(), img.Height(), img.Width(), jo);
    };
    if (paper->isVisCanvasColor()) return encode(*merged) == 0 ? 0 : 1;
    // The hidden canvas comes back in its colour, as the other flat formats have it.
    TMTC flat(*merged);
    flat.convert32to24(paper->CanvasColor());
    return encode(flat) == 0 ? 0 : 1;
}

bool TDrawWindow::saveLayer(int32_t idx)
{
    if (!canSave() || !paper->isIndexValid(idx)) return false;
    const CLayerData* ld = paper->getLayerData(idx);
    const std::string title = FileNamePart(ld->Caption());
    const std::string proposed =
        hasFileName() ? FormatResString(rsLayerFileFmt, FileNamePart(fs::path(m_filePath).stem().string()).c_str(),
                                        idx, title.c_str())
                      : FormatResString(rsUntitledLayerFileFmt, idx, title.c_str());
    std::string path;
    if (!m_shell.executeFileDialog(path, eFileDialogKind::ofLayerImagesW, proposed, StartFolder(paper->Filename())))
        return false;
    const bool ok = saveLayer(path, idx);
    if (ok) RememberFolder(path);
    return ok;
}

bool TDrawWindow::saveLayer(const std::string& path, int32_t idx)
{
    if (!paper) return false;
    std::string message;
    bool ok = false;
    int cause = 0;
    {
        CWaitCursorScope wait;
        std::lock_guard lk(m_docMutex);
        const CLayerData* ld = paper->getLayerData(idx);
        if (!ld || !ld->Image()) return false;
        // The layer is read as it is stored; the working image keeps the active layer.
        const CBlockVMTC& img = *ld->Image();
        TMTC flat(img.Width(), img.Height());
        if (flat.Width() != img.Width() || flat.Height() != img.Height()) {
            ShowWarningMessage(LoadResString(rsOutOfMemoryNotRun));
            return false;
        }
        img.CopyToEx(flat, {0, 0}, SizeToBox(*img.PSZ()));
        errno = 0;
        switch (GetFormatTypeByExt(path)) {
            case frmtBMP: ok = flat.saveBitmap32(path, paper->PaperDPI()); break;
            case frmtPNG: {
                sablewick::PngOptions po;
                po.withAlpha = true;
                po.dpi = paper->PaperDPI();
                ok = sablewick::EncodePNG(path, CImageRows(flat), flat.Width(), flat.Height(), po) == 0;
                break;
            }
            default: message = FormatResString(rsFormatUnsupportedFmt, fs::path(path).extension().string().c_str());
        }
        if (!ok) cause = errno;
    }
    if (ok) {
        ShowInfoMessage(LoadResString(rsSavedLayer));
    } else if (message.empty()) {
        // Which file, and why.
        message = std::string(LoadResString(rsLayerSaveFailed)) + "\r" + path;
        if (const std::string why = FileFailureWords(path, cause); !why.empty()) message += ": " + why;
    }
    if (!ok) ShowWarningMessage(message);
    return ok;
}

bool TDrawWindow::saveAutoBmp()
{
    if (!canSave()) return false;
    std::string folder = FolderOf(paper->Filename());
    if (!FolderExists(folder)) {
        const CAppProfile& p = AppProfile();
        folder = (p.FileIODir & 2) ? p.savePath : p.loadPath;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string path = MakeDatedBmpPath(folder, local);
    const bool ok = savePaper(path, true);
    if (ok) RememberFolder(path);
    return ok;
}
