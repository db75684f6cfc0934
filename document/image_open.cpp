#include "document/image_open.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/length_units.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "document/chunk_io.h"
#include "document/chunk_layer.h"
#include "document/flow_image.h"
#include "document/image_import.h"
#include "document/layer_attr.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "image/block_vmtc.h"
#include "image/tmtc.h"
#include "platform/sablewick_image.h"

namespace {

CLayerData* ActiveLayerData(TPaper& paper)
{
    CLayerMngr* lm = paper.__getLayerMngr();
    return lm ? lm->getLayer(paper.ActiveLayer()) : nullptr;
}

// A picture whose stated resolution a document cannot hold opens with the nearest one it can; the
// user is told, as of any other part of a file that could not be taken as it stands.
void WarnResolutionPulledIn(const std::string& path, int32_t stated)
{
    const int32_t held = ClampDocumentDpi(stated);
    if (held != stated) ShowWarningMessage(FormatResString(rsResolutionPulledInFmt, stated, held, path.c_str()));
}

// A new document whose one layer of w x h is to take the picture, on a canvas of the same size
// or of the given one.
bool CreateDocument(TPaper& paper, const std::string& name, int32_t w, int32_t h, int32_t dpi,
                    const sSize* canvas = nullptr)
{
    if (!paper.startPaintModeKV5()) return false;
    const sSize c = canvas ? *canvas : sSize{w, h};
    if (!paper.eventEditCreate(name, paper.getActiveFlow(), c.x, c.y, w, h, ClampDocumentDpi(dpi), false, true))
        return false;
    const CLayerData* ld = ActiveLayerData(paper);
    return ld && ld->Image() && ld->Image()->Width() == w && ld->Image()->Height() == h;
}

// Once the layer holds the picture: the recording gets it as it became the document (cut to the
// paper, not as read), and the layer becomes the active one with its preview and the merged
// image brought up to date.
void FinishDocument(TPaper& paper, int32_t w, int32_t h, const SOlyHeader* hdr = nullptr,
                    const std::string* title = nullptr)
{
    const int32_t layer = paper.ActiveLayer();
    CLayerData& ld = *ActiveLayerData(paper);
    const CBlockVMTC& img = *ld.Image();
    std::vector<uint8_t> header;
    std::u16string wtitle;
    if (hdr) {
        header.resize(kOlyHeaderBytes);
        EncodeOlyHeader(*hdr, header.data());
        if (title) wtitle = Utf8ToUtf16(*title);
    }
    if (CEventMngr* m = paper.__getEventMngr())
        m->pushEventImageRows(uint16_t(layer), w, h, [&img, w](int32_t y, uint32_t* out) { img.readRow(0, y, out, w); },
                              header, wtitle, 5);
    if (hdr) ApplyClipLayerAttr(ld, *hdr, title);
    paper.EventLayerActive(&paper.getActiveFlow(), layer);
    paper.updatePreviewAll();
    paper.makeMergedImage();
}

// Lays rows [y0, y1) of a picture, row y at rowAt(y), into the blocks of the layer image whose
// first block row they make up (y0 on a block row's first row). Every block of that row is
// written whole: pixels beyond the picture keep the block's solid value, as a block committed
// and then copied into would.
template <class RowAt>
bool LayBlockRow(CBlockVMTC& img, int32_t y0, int32_t y1, RowAt&& rowAt)
{
    const int32_t unit = img.BlockUnitSize(), shift = img.BlockShift();
    const int32_t by = y0 >> shift, cols = img.RepeatSize().x, w = img.Width();
    const int32_t first = img.blockIndex(0, by);
    std::vector<uint32_t> solid(static_cast<size_t>(cols));
    for (int32_t bx = 0; bx < cols; ++bx) {
        if (img.isCommitted(first + bx)) return false;
        solid[size_t(bx)] = img.blockColor(first + bx);
    }
    uint8_t* run = img.commitRunForOverwrite(first, cols);
    std::vector<uint32_t*> mem(static_cast<size_t>(cols));
    for (int32_t bx = 0; bx < cols; ++bx) {
        mem[size_t(bx)] = reinterpret_cast<uint32_t*>(run ? run + size_t(bx) * img.BlockBytes()
                                                          : img.commitBlockForOverwrite(first + bx));
        if (!mem[size_t(bx)]) return false;
    }
    for (int32_t r = 0; r < unit; ++r) {
        const int32_t y = y0 + r;
        const uint32_t* src = y < y1 ? rowAt(y) : nullptr;
        for (int32_t bx = 0; bx < cols; ++bx) {
            uint32_t* d = mem[size_t(bx)] + size_t(r) * size_t(unit);
            const int32_t x0 = bx << shift, n = src ? std::clamp(w - x0, 0, unit) : 0;
            if (n) std::memcpy(d, src + x0, size_t(n) * 4);
            std::fill(d + n, d + unit, solid[size_t(bx)]);
        }
    }
    return true;
}

// A decoder's rows laid straight into the new document's layer a block row at a time, so that
// the picture is never held whole outside it. Rows beyond the largest paper are passed over. A
// decoder that hands a row out again before it is done with the ones before (an interlaced file)
// gets a whole picture to write into instead, laid when its rows are done.
class CLayerRowsTarget final : public sablewick::IDecodeTarget {
public:
    CLayerRowsTarget(TPaper& p, const std::string& n) : paper(p), name(n) {}

    bool allocate(int32_t w, int32_t h) override
    {
        sablewick::ImageInfo info;
        info.width = w;
        info.height = h;
        return begin(info);
    }

    bool begin(const sablewick::ImageInfo& info) override
    {
        fileWidth = info.width;
        fileHeight = info.height;
        statedDpi = info.dpiX;
        width = std::min(info.width, kMaxPaperEdge);
        height = std::min(info.height, kMaxPaperEdge);
        if (width <= 0 || height <= 0 || !CreateDocument(paper, name, width, height, info.dpiX)) return false;
        image = ActiveLayerData(paper)->Image();
        unit = image->BlockUnitSize();
        try {
            band.resize(size_t(fileWidth) * size_t(unit));
            if (info.height > height) spare.resize(size_t(fileWidth));
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }

    uint32_t* row(int32_t y) override
    {
        if (y >= height) return spare.data();  // below the paper: decoded and dropped
        if (!whole.empty()) return whole.data() + size_t(y) * size_t(fileWidth);
        if (y >= bandTop && y < bandTop + unit) return band.data() + size_t(y - bandTop) * size_t(fileWidth);
        // Asked for a row out of turn: from here on the rows go into a whole picture.
        whole.resize(size_t(fileWidth) * size_t(height));
        const size_t kept = size_t(std::min(unit, height - bandTop)) * size_t(fileWidth);
        std::copy(band.begin(), band.begin() + ptrdiff_t(kept), whole.begin() + ptrdiff_t(size_t(bandTop) * size_t(fileWidth)));
        band = {};
        return row(y);
    }

    void rowsDone(int32_t end) override
    {
        end = std::min(end, height);
        while (!failed && bandTop < height && (end >= bandTop + unit || end == height)) {
            const int32_t y1 = std::min(bandTop + unit, height);
            const bool ok = whole.empty()
                                ? LayBlockRow(*image, bandTop, y1,
                                              [&](int32_t y) { return band.data() + size_t(y - bandTop) * size_t(fileWidth); })
                                : LayBlockRow(*image, bandTop, y1,
                                              [&](int32_t y) { return whole.data() + size_t(y) * size_t(fileWidth); });
            failed = !ok;
            bandTop = y1;
        }
    }

    // The layer holds every row of the picture.
    bool complete() const { return !failed && image && bandTop >= height; }

    int32_t width = 0, height = 0, statedDpi = 0, fileWidth = 0, fileHeight = 0;

private:
    TPaper& paper;
    const std::string& name;
    CBlockVMTC* image = nullptr;
    int32_t unit = 32, bandTop = 0;
    bool failed = false;
    std::vector<uint32_t> band, whole, spare;
};

}  // namespace

bool BuildDocumentFromImage(TPaper& paper, const std::string& name, const TMTC& image, int32_t dpi,
                            const SOlyHeader* hdr, const std::string* title)
{
    const int32_t w = std::min(image.Width(), kMaxPaperEdge), h = std::min(image.Height(), kMaxPaperEdge);
    if (w <= 0 || h <= 0) return false;
    // A pasted layer keeps its place on a canvas of the size it was copied from.
    const sSize canvas = hdr ? sSize{std::clamp(hdr->viewSize.x, 1, kMaxPaperEdge),
                                     std::clamp(hdr->viewSize.y, 1, kMaxPaperEdge)}
                             : sSize{w, h};
    if (!CreateDocument(paper, name, w, h, dpi, &canvas)) return false;
    if (!ActiveLayerData(paper)->bltFrom(image, sPos{0, 0}, sBox{0, 0, w, h}, 255)) return false;
    FinishDocument(paper, w, h, hdr, title);
    return true;
}

bool OpenImageFileAsDocument(TPaper& paper, const std::string& path, const std::string& name, sSize* pictureSize)
{
    try {
        const eImportKind kind = ImportKindOfPath(path);
        if (kind == eImportKind::none) return false;
        if (kind == eImportKind::png) {
            CLayerRowsTarget target(paper, name);
            sablewick::ImageInfo info;
            if (sablewick::DecodePNG(path, target, info) != sablewick::kImageOk || !target.complete()) return false;
            ActiveLayerData(paper)->updateMipmapCaches();
            FinishDocument(paper, target.width, target.height);
            WarnResolutionPulledIn(path, target.statedDpi);
            if (pictureSize) *pictureSize = {target.fileWidth, target.fileHeight};
            return true;
        }
        int dpi = 0, stated = 0;
        const std::unique_ptr<TMTC> img = LoadImageFile(path, &dpi, &stated);
        if (!img || !BuildDocumentFromImage(paper, name, *img, dpi)) return false;
        WarnResolutionPulledIn(path, stated);
        if (pictureSize) *pictureSize = {img->Width(), img->Height()};
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
