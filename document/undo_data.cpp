/*
 * Implements the undo record and the list that keeps records. A record may hold pixels, an alpha
 * plane, plain values, a layer or an attachment; its command name selects a table row with the
 * data type and update flags. Pixels are taken from a layer with copy or makeImage and put back
 * with copyTo, while flips, half turns and inversions are their own inverse and are simply run
 * again through applyLayerCmd. The command name and bNowRedo together decide whether a record owns
 * its layer, and both the destructor and the memory count follow that decision.
 */
#include "document/undo_data.h"

#include <algorithm>
#include <new>

#include "aids/text_data.h"
#include "base/warning.h"
#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "image/utils_debug.h"

namespace {

constexpr udUpdateType B(udUpdateFlag f) { return UdutBit(f); }

// UndoCmdRow indexes this table directly by command number, so the rows must stand in the numeric
// order of udCmdName. A new command needs its row at the matching place, or later commands get the
// flags of a neighbour. Row 0 also answers for numbers out of range.
constexpr SUndoCmdRow kUndoCmdTable[kUndoCmdCount] = {
    {udcnNothing, uddtImage, 0},
    {udcnImageBox, uddtImage, 0},
    {udcnImageAll, uddtImage, 0},
    {udcnImageStroke, uddtImage, 0},
    {udcnImageFont, uddtImage, 0},
    {udcnImagePaste, uddtImage, 0},
    {udcnImageFilter, uddtImage, 0},
    {udcnCmdFlipLR, uddtCmd, 0},
    {udcnCmdFlipTB, uddtCmd, 0},
    {udcnCmdNot, uddtCmd, 0},
    {udcnCmdRot180, uddtCmd, 0},
    {udcnCmdNotAlpha, uddtCmd, 0},
    {udcnCmdVisFlipLR, uddtCmd, B(udutAll)},
    {udcnCmdVisFlipTB, uddtCmd, B(udutAll)},
    {udcnCmdVisNot, uddtCmd, B(udutAll)},
    {udcnCmdVisRot180, uddtCmd, B(udutAll)},
    {udcnAlphaFill, uddtAlpha, B(udutHeavy) | B(udutPtr)},
    {udcnValuePaperColor, uddtValue, B(udutAll)},
    {udcnValueLayerTrans, uddtValue, B(udutAll) | B(udutNoRefreshFlow) | B(udutChgLayerView)},
    {udcnValueLayerGroupTrans, uddtValue, B(udutAll) | B(udutNoRefreshFlow)},
    {udcnValueLayerDither, uddtValue, B(udutAll) | B(udutNoRefreshFlow) | B(udutChgLayerView)},
    {udcnValueLayerMode, uddtValue, B(udutAll) | B(udutNoRefreshFlow) | B(udutChgLayerView)},
    {udcnValueLayerVisible, uddtValue, B(udutAll) | B(udutNoActiveLayer) | B(udutNoRefreshFlow) | B(udutChgLayerView)},
    {udcnValueLayerPos, uddtValue, B(udutAll)},
    {udcnValueLayerSelectPos, uddtValue, B(udutLayer) | B(udutMask) | B(udutAnts)},
    {udcnValueLayerName, uddtValue, B(udutLayer) | B(udutNoChgView)},
    {udcnValueLayerMaskProtected, uddtValue, B(udutLayer)},
    {udcnValueLayerRasterizeText, uddtValue, B(udutLayer)},
    {udcnValueLayerClipping, uddtValue, B(udutAll) | B(udutChgLayerView)},
    {udcnComplexLayerBindClippingGroup, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexLayerReleaseClippingGroup, uddtComplex, B(udutAll) | B(udutPtr)},
    {udcnComplexBindClippingGroupEx, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexTransformLayer, uddtComplex, B(udutAll) | B(udutMask) | B(udutAnts) | B(udutChgLayerView)},
    {udcnMaskTransform, uddtMask, B(udutMask) | B(udutAnts)},
    {udcnComplexAddLayer, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexDelLayer, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexDupLayer, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexPasteLayer, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexMoveLayer, uddtComplex, B(udutAll)},
    {udcnComplexBindLayer, uddtComplex, B(udutAll) | B(udutActSize) | B(udutHeavy)},
    {udcnComplexBindAllLayers, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexMoveLayerPos, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutHeavy)},
    {udcnComplexMoveLayerSelectPos, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutHeavy) | B(udutMask) | B(udutAnts)},
    {udcnComplexMoveLayersPos, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexMoveLayersSelectPos, uddtComplex, B(udutAll) | B(udutHeavy) | B(udutMask) | B(udutAnts)},
    {udcnComplexReplaceLayer, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexSplitWithMask, uddtComplex, B(udutAll) | B(udutHeavy) | B(udutPtr)},
    {udcnComplexLayerGroup, uddtComplex, B(udutAll) | B(udutHeavy) | B(udutLayer)},
    {udcnComplexDelLayerGroup, uddtComplex, B(udutAll) | B(udutHeavy) | B(udutPtr)},
    {udcnComplexBindLayerGroup, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutHeavy)},
    {udcnComplexDelGroupLayers, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexMoveLayerGroup, uddtComplex, B(udutAll) | B(udutLayer)},
    {udcnComplexMoveLayerGroupPos, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutHeavy)},
    {udcnComplexMoveLayerGroupSelPos, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutHeavy) | B(udutMask) | B(udutAnts)},
    {udcnComplexRasterizeTextLayer, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutHeavy)},
    {udcnComplexAddLayerset, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexInsertLayerset, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexDuplicateLayerset, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexDeleteLayerset, uddtComplex, B(udutAll) | B(udutHeavy)},
    {udcnComplexMergeLayerset, uddtComplex, B(udutAll) | B(udutActSize) | B(udutHeavy)},
    {udcnComplexLinkLayer, uddtComplex, B(udutLayer) | B(udutNoChgView)},
    {udcnComplexMoveLayerLinkPos, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutHeavy)},
    {udcnComplexMoveLayerLinkSelPos, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutHeavy) | B(udutMask) | B(udutAnts)},
    {udcnComplexAddTextLayer, uddtComplex, B(udutCanvas)},
    {udcnComplexEditTextLayer, uddtComplex, B(udutCanvas)},
    {udcnComplexMoveTextLayer, uddtComplex, B(udutCanvas)},
    {udcnComplexVisible, uddtComplex, B(udutAll) | B(udutPtr)},
    {udcnComplexVisOnlyLayer, uddtComplex, B(udutAll) | B(udutPtr)},
    {udcnComplexVisAllLayer, uddtComplex, B(udutAll) | B(udutPtr)},
    {udcnComplexVisFlipLayer, uddtComplex, B(udutAll) | B(udutPtr)},
    {udcnComplexVisLayerGroup, uddtComplex, B(udutAll) | B(udutPtr) | B(udutNoActiveLayer) | B(udutNoRefreshFlow)},
    {udcnComplexRot90All, uddtComplex, B(udutAll) | B(udutCanvas)},
    {udcnComplexResize, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutRepos) | B(udutHeavy)},
    {udcnComplexReso, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutRepos) | B(udutHeavy)},
    {udcnComplexCrop, uddtComplex, B(udutAll) | B(udutCanvas) | B(udutRepos) | B(udutHeavy)},
    {udcnMaskInsert, uddtMask, B(udutHeavy) | B(udutMask) | B(udutAnts)},
    {udcnMaskInsert2, uddtMask, B(udutHeavy) | B(udutMask) | B(udutAnts)},
    {udcnMaskRemove, uddtMask, B(udutHeavy) | B(udutMask) | B(udutAnts)},
    {udcnMaskReplace, uddtMask, B(udutHeavy) | B(udutMask) | B(udutAnts)},
    {udcnMaskActivate, uddtMask, B(udutMask) | B(udutAnts)},
    {udcnMaskMove, uddtMask, B(udutMask) | B(udutAnts)},
    {udcnMaskInvert, uddtMask, B(udutMask) | B(udutAnts)},
    {udcnMaskMovePos, uddtMask, B(udutMask) | B(udutAnts)},
    {udcnMaskState, uddtMask, B(udutMask)},
    {udcnMaskBind, uddtMask, B(udutHeavy) | B(udutMask) | B(udutAnts)},
    {udcnMaskName, uddtMask, B(udutNoChgView)},
    {udcnRulerInsert, uddtRuler, B(udutRuler)},
    {udcnRulerDuplicate, uddtRuler, B(udutRuler)},
    {udcnRulerRemove, uddtRuler, B(udutRuler)},
    {udcnRulerMove, uddtRuler, B(udutRuler)},
    {udcnRulerActivate, uddtRuler, B(udutCanvas) | B(udutRuler)},
    {udcnRulerName, uddtRuler, B(udutRuler)},
    {udcnRulerOption, uddtRuler, B(udutCanvas) | B(udutRuler)},
    {udcnRulerDens, uddtRuler, B(udutCanvas) | B(udutRuler)},
    {udcnRulerVisible, uddtRuler, B(udutCanvas) | B(udutRuler)},
    {udcnRulerPersEdit, uddtRuler, B(udutCanvas) | B(udutRuler)},
    {udcnRulerParallelEdit, uddtRuler, B(udutCanvas) | B(udutRuler)},
    {udcnRulerRadiantEdit, uddtRuler, B(udutCanvas) | B(udutRuler)},
};

// Whether the record owns its layer at this moment: a layer taken out of the stack belongs to
// the step while it is out.
bool OwnsLayer(udCmdName cn, bool nowRedo)
{
    switch (cn) {
    // These steps put a layer into the stack. Once undone the layer is out of the document, and
    // the record has to keep it for the redo.
    case udcnComplexAddLayer:
    case udcnComplexDupLayer:
    case udcnComplexPasteLayer:
    case udcnComplexAddTextLayer:
    case udcnComplexSplitWithMask:
        return nowRedo;
    // The reverse case: a removed layer is held by the record until an undo returns it to the
    // stack.
    case udcnComplexDelLayer:
    case udcnComplexDelLayerGroup:
        return !nowRedo;
    // These steps hold a layer of their own in both states, so the record is its owner before and
    // after an undo.
    case udcnComplexMoveLayerPos:
    case udcnComplexMoveLayerSelectPos:
    case udcnComplexReplaceLayer:
    case udcnComplexRasterizeTextLayer:
        return true;
    default:
        return false;
    }
}

uint64_t BlockBytes(const CBlockVMTC* img)
{
    // Only committed blocks are counted, so an image with 3 of its 100 blocks committed costs
    // three blocks, not a hundred.
    if (!img || !img->isEnable()) return 0;
    return uint64_t(img->getCommitBlockCount()) * img->BlockBytes();
}

}  // namespace

const SUndoCmdRow& UndoCmdRow(uint32_t cn)
{
    // A negative number converted to uint32_t becomes huge and so also falls back to row 0, which
    // carries no update flags.
    return kUndoCmdTable[cn < uint32_t(kUndoCmdCount) ? cn : 0];
}

// ---------------------------------------------------------------- CUndoData

CUndoData::CUndoData(int32_t id) : layerID(id) {}

// The box is taken by reference and widened to whole blocks, so the caller sees the widened box
// too. The image gets exactly that size, which lets later copies work on whole blocks.
CUndoData::CUndoData(int32_t id, sBox& box, udCmdName cn) : layerID(id), cmdName(cn)
{
    AlignBoxToBlock(&box);
    setBox(box);
    image = std::make_unique<CBlockVMTC>(box.w, box.h);
}

CUndoData::~CUndoData()
{
    enable = false;
    // The layer is deleted only while it is outside the document; deleting it in the other state
    // would leave the layer stack with a dangling pointer. bNowRedo must therefore be right
    // whenever a record is destroyed.
    if (dataLayer && OwnsLayer(cmdName, bNowRedo)) delete dataLayer;
    dataLayer = nullptr;
    // The attachment is told the undo state before it is destroyed, so it can make the same
    // decision about what it holds.
    if (attachment) attachment->release(bNowRedo);
    attachment.reset();
    BytePlaneFree(alpha);
}

// Copies images, alpha plane, values and text deeply, but neither dataLayer nor the attachment, so
// two records never own the same layer. Returns nullptr when an image or the plane cannot be
// copied; the partly filled record is then freed by its unique_ptr.
std::unique_ptr<CUndoData> CUndoData::CreateCopy(const CUndoData& src)
{
    auto r = std::make_unique<CUndoData>(src.layerID);
    r->enable = src.enable;
    r->pos = src.pos;
    r->size = src.size;
    r->dataType = src.dataType;
    r->cmdName = src.cmdName;
    r->dataVal = src.dataVal;
    r->dataStr = src.dataStr;
    r->kept = src.kept;
    if (src.image) {
        r->image = CBlockVMTC::CreateCopy(*src.image);
        if (!r->image) return nullptr;
    }
    if (src.dataImage) {
        r->dataImage = CBlockVMTC::CreateCopy(*src.dataImage);
        if (!r->dataImage) return nullptr;
    }
    if (BytePlaneIsValid(src.alpha)) {
        if (!BytePlaneAlloc(r->alpha, src.alpha.width, src.alpha.height)) return nullptr;
        std::copy_n(src.alpha.data, BytePlaneBytes(src.alpha), r->alpha.data);
    }
    return r;
}

sBox CUndoData::getBox() const
{
    // With an image present its size wins over the stored one; only the position comes from the
    // record.
    if (image) return MakeBox(pos, *image->PSZ());
    return MakeBox(pos, size);
}

int32_t CUndoData::__replaceLayerID(int32_t id)
{
    const int32_t old = layerID;
    layerID = id;
    return old;
}

void CUndoData::swapValue01() { std::swap(dataVal[0], dataVal[1]); }

// Takes over tc and replaces the previous image. Box must have the size of tc, because getBox
// reports the image's own size as soon as there is one.
void CUndoData::setImage(int32_t idx, int32_t id, std::unique_ptr<CBlockVMTC> tc, const sBox& box, udCmdName cn)
{
    enable = true;
    layerID = id;
    layerIdx = idx;
    dataType = uddtImage;
    cmdName = cn;
    setBox(box);
    image = std::move(tc);
}

void CUndoData::setCmd(int32_t id, const sBox& box, udCmdName cn)
{
    // A command is replayed from its name and box alone, so stored pixels are dropped.
    freeImage();
    enable = true;
    layerID = id;
    dataType = uddtCmd;
    cmdName = cn;
    setBox(box);
}

void CUndoData::setValue(int32_t id, udCmdName cn, LDATA v0, LDATA v1, LDATA v2, LDATA v3)
{
    freeImage();
    enable = true;
    layerID = id;
    dataType = uddtValue;
    cmdName = cn;
    dataVal = {v0, v1, v2, v3};
}

// Unlike setValue this leaves stored images alone, so it can be used on a record that already
// holds its data, as the canvas steps do when they rewrite their values.
void CUndoData::setAttr(bool enb, int32_t id, udDataType dt, udCmdName cn, LDATA v0, LDATA v1, LDATA v2, LDATA v3)
{
    enable = enb;
    layerID = id;
    dataType = dt;
    cmdName = cn;
    dataVal = {v0, v1, v2, v3};
}

bool CUndoData::setAlpha(int32_t id, const CBlockVMTC& tc, const sBox& box, udCmdName cn)
{
    freeImage();
    sBox b = box;
    // The clipped box is the one stored below, so the plane and its position agree even when the
    // requested box reached over the image's edge. A box wholly outside the image gives false.
    if (!tc.isEnable() || !tc.clipping(&b)) return false;
    if (!BytePlaneAlloc(alpha, b.w, b.h)) return false;
    std::vector<uint32_t> row(size_t(b.w));
    for (int32_t y = 0; y < b.h; ++y) {
        tc.readRow(b.x, b.y + y, row.data(), b.w);
        uint8_t* d = BytePlanePixel(alpha, 0, y);
        // Alpha is the top byte of the pixel: 0x80FF0000 stores 0x80.
        for (int32_t x = 0; x < b.w; ++x) d[x] = uint8_t(row[size_t(x)] >> 24);
    }
    enable = true;
    layerID = id;
    dataType = uddtAlpha;
    cmdName = cn;
    pos = b.pos();
    size = b.size();
    return true;
}

namespace {

// Runs fn(record block, layer block) over the blocks keep marks, the record's image lying at pos
// (whole blocks) in the layer's.
template <class Fn>
bool ForKeptBlocks(const CBlockVMTC& rec, const CBlockVMTC& layer, sPos pos, const std::vector<uint8_t>& keep, Fn&& fn)
{
    const int32_t shift = rec.BlockShift(), cols = rec.RepeatSize().x, rows = rec.RepeatSize().y;
    // Or-ing x and y tests both for block alignment at once. Blocks can be paired one to one only
    // with equal block sizes, an aligned position and one mark for each block of the record.
    if (layer.BlockShift() != shift || ((pos.x | pos.y) & rec.BlockMask()) != 0 || keep.size() != size_t(cols) * size_t(rows))
        return false;
    bool ok = true;
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j) {
            if (!keep[size_t(i) * size_t(cols) + size_t(j)]) continue;
            // With a shift of 6, a record at x = 128 starts in layer column 2, so its own column 1
            // is layer column 3. A negative index means the block lies outside the layer; it is
            // skipped and does not count as a failure.
            const int32_t li = layer.blockIndex((pos.x >> shift) + j, (pos.y >> shift) + i);
            // fn stands before ok, so the remaining blocks are still copied after one has failed.
            if (li >= 0) ok = fn(rec.blockIndex(j, i), li) && ok;
        }
    return ok;
}

}  // namespace

bool CUndoData::copy(const CBlockVMTC& src, sBox box)
{
    if (!image || !src.isEnable()) return false;
    AlignBoxToBlock(&box);
    // With marks set, they alone choose the blocks and the size of box plays no part. Its aligned
    // corner must still be the record's position, or the marks would refer to other blocks.
    if (!kept.empty()) {
        if (box.pos() != pos) return false;
        CWarningBatch oneWarning;
        if (!ForKeptBlocks(*image, src, pos, kept, [&](int32_t ri, int32_t li) { return image->copyBlock(ri, src, li); }))
            return false;
        enable = true;
        return true;
    }
    // The record's image starts at the widened box's corner, so the shift is whole blocks.
    if (!image->simpleCopy(src, {box.x - pos.x, box.y - pos.y}, box)) return false;
    enable = true;
    return true;
}

bool CUndoData::copyTo(CBlockVMTC& dst) const
{
    if (!image) return false;
    // copy left the unmarked blocks unfilled, so they must be skipped here as well; a copy of the
    // whole image would overwrite layer pixels the record never saved.
    if (!kept.empty()) {
        CWarningBatch oneWarning;
        return ForKeptBlocks(*image, dst, pos, kept, [&](int32_t ri, int32_t li) { return dst.copyBlock(li, *image, ri); });
    }
    return dst.simpleCopy(*image, pos, SizeToBox(*image->PSZ()));
}

// The second image shares pos with the first, but the marks in kept are not applied to it: the
// whole aligned box is copied.
bool CUndoData::copyOptImage(const CBlockVMTC& src, sBox box)
{
    if (!dataImage || !src.isEnable()) return false;
    AlignBoxToBlock(&box);
    if (!dataImage->simpleCopy(src, {box.x - pos.x, box.y - pos.y}, box)) return false;
    enable = true;
    return true;
}

bool CUndoData::copyOptImageTo(CBlockVMTC& dst) const
{
    if (!dataImage) return false;
    return dst.simpleCopy(*dataImage, pos, SizeToBox(*dataImage->PSZ()));
}

bool CUndoData::makeImageInto(std::unique_ptr<CBlockVMTC>& dst, int32_t w, int32_t h, const CBlockVMTC& tc,
                              const sBox& box)
{
    // The old image is freed before the new one is allocated, which lowers the peak memory use.
    // After a failure dst is therefore empty, not what it was before.
    dst.reset();
    try {
        auto img = std::make_unique<CBlockVMTC>(w, h);
        // An image that could not be set up and a failed copy are thrown as bad_alloc, so that all
        // failures end in the one handler below. Neither pos nor the stored size is set here; the
        // caller has to do that.
        if (!img->isEnable() || !img->copyArea(tc, {0, 0}, box)) throw std::bad_alloc();
        dst = std::move(img);
        enable = true;
        return true;
    } catch (const std::bad_alloc&) {
        DebugOut("CUndoData::makeImage: out of memory!\\n");
        return false;
    }
}

bool CUndoData::makeImage(int32_t w, int32_t h, const CBlockVMTC& tc, const sBox& box)
{
    return makeImageInto(image, w, h, tc, box);
}

bool CUndoData::makeOptImage(int32_t w, int32_t h, const CBlockVMTC& tc, const sBox& box)
{
    return makeImageInto(dataImage, w, h, tc, box);
}

// Writes the stored alpha back and keeps the colours now in tc. The plane is only read, so the
// alpha being overwritten is not saved by this call.
bool CUndoData::doAlpha(CBlockVMTC& tc) const
{
    if (!enable || !BytePlaneIsValid(alpha) || dataType != uddtAlpha) return false;
    sBox b{pos.x, pos.y, alpha.width, alpha.height};
    if (!tc.clipping(&b)) return false;
    std::vector<uint32_t> row(size_t(b.w));
    bool ok = true;
    for (int32_t y = 0; y < b.h; ++y) {
        tc.readRow(b.x, b.y + y, row.data(), b.w);
        // When clipping has moved the corner, reading starts further inside the plane: with pos.x
        // = -4 and b.x = 0 the first byte used is column 4.
        const uint8_t* s = BytePlanePixel(alpha, b.x - pos.x, b.y - pos.y + y);
        // A pixel 0x80112233 with a stored alpha of 0x40 becomes 0x40112233.
        for (int32_t x = 0; x < b.w; ++x) row[size_t(x)] = (row[size_t(x)] & 0x00FFFFFFu) | (uint32_t(s[x]) << 24);
        ok = tc.writeRow(b.x, b.y + y, row.data(), b.w) && ok;
    }
    const sRect r = BoxToRect(b);
    tc.shrinkMemory(&r, false);
    return ok;
}

uint64_t CUndoData::getUsedMemSize() const
{
    if (!enable) return 0;
    uint64_t n = BlockBytes(image.get()) + BlockBytes(dataImage.get());
    if (dataType == uddtAlpha && BytePlaneIsValid(alpha)) n += BytePlaneBytes(alpha);
    if (dataLayer && dataType == uddtComplex) {
        // A layer that is in the document is counted there, so it is added here only while the
        // record owns it.
        if (OwnsLayer(cmdName, bNowRedo)) n += dataLayer->calcMemSize();
        // A split adds one byte a pixel in either state, on top of the layer: 1000 x 500 adds
        // 500000 bytes.
        if (cmdName == udcnComplexSplitWithMask && dataLayer->Image())
            n += uint64_t(dataLayer->Image()->Width()) * uint64_t(dataLayer->Image()->Height());
    }
    if (attachment) n += attachment->memSize(bNowRedo);
    return n;
}

// ---------------------------------------------------------------- self-inverse commands

bool applyLayerCmd(CLayerData& layer, udCmdName cn, CBlockVMTC& tc, const sBox& box)
{
    // The variants for several layers do the same to each single layer; which layers are reached
    // is decided in doCmd(CLayerMngr&).
    switch (cn) {
    case udcnCmdVisFlipLR: cn = udcnCmdFlipLR; break;
    case udcnCmdVisFlipTB: cn = udcnCmdFlipTB; break;
    case udcnCmdVisNot: cn = udcnCmdNot; break;
    case udcnCmdVisRot180: cn = udcnCmdRot180; break;
    default: break;
    }
    const int32_t W = tc.Width(), H = tc.Height();
    // A text layer is changed through its box, position and colour, and the pixels in tc are left
    // alone. The false returned for it thus does not mean that nothing changed. An alpha inversion
    // has no effect on it.
    if (layer.isTextLayer()) {
        sBox tb = layer.textBox();
        sPos dp = layer.textDstPos();
        const bool lr = cn == udcnCmdFlipLR || cn == udcnCmdRot180;
        const bool tb2 = cn == udcnCmdFlipTB || cn == udcnCmdRot180;
        if (lr) {
            // Mirrors the box within the view: in a view 800 wide, a box at 100 with width 50 goes
            // to 650, and a second run brings it back to 100.
            const int32_t nx = layer.viewSize.x - (tb.x + tb.w);
            dp.x = layer.viewSize.x - (dp.x + tb.w);
            tb.x = nx;
        }
        if (tb2) {
            const int32_t ny = layer.viewSize.y - (tb.y + tb.h);
            dp.y = layer.viewSize.y - (dp.y + tb.h);
            tb.y = ny;
        }
        layer.setTextBox(tb);
        layer.setTextDstPos(dp);
        if (cn == udcnCmdNot) layer.invertTextColor();
        return false;
    }
    if (!layer.isDrawable()) return false;
    bool r = false;
    switch (cn) {
    case udcnCmdFlipLR:
        // The view has to be mirrored along with the pixels. In an image 1000 wide, a view at 100
        // with width 600 moves to 300, and the same command returns it to 100.
        layer.viewPos.x = W - (layer.viewPos.x + layer.viewSize.x);
        r = tc.flipLR(box);
        break;
    case udcnCmdFlipTB:
        layer.viewPos.y = H - (layer.viewPos.y + layer.viewSize.y);
        r = tc.flipTB(box);
        break;
    case udcnCmdRot180:
        layer.viewPos.x = W - (layer.viewPos.x + layer.viewSize.x);
        layer.viewPos.y = H - (layer.viewPos.y + layer.viewSize.y);
        r = tc.rot180(box);
        break;
    case udcnCmdNot:
        // The mask flips the three colour bytes and spares alpha: 0x80102030 becomes 0x80EFDFCF.
        // The alpha command below uses the opposite mask. XOR with the same mask a second time
        // restores the pixel.
        r = tc.effectXor(box, 0x00FFFFFF);
        break;
    case udcnCmdNotAlpha:
        r = tc.effectXor(box, 0xFF000000u);
        break;
    default:
        return false;
    }
    // tc may be an image other than the layer's own, and the mipmaps must follow only the layer's
    // own pixels.
    if (&tc == layer.Image()) layer.updateMipmapCaches(box);
    layer.updatePreview();
    return r;
}

bool CUndoData::doCmd(CBlockVMTC& tc)
{
    if (dataType != uddtCmd || !dataLayer) return false;
    return applyLayerCmd(*dataLayer, cmdName, tc, getBox());
}

bool CUndoData::doCmd(CLayerMngr& layers)
{
    if (dataType != uddtCmd) return false;
    // Value 0 marks a command that reached only the layers shown: visibility changes made after
    // it are undone before it, so the same layers are shown now.
    const bool visibleOnly = dataVal[0].all == kUndoCmdVisibleOnly;
    for (int32_t i = 0; i < layers.getLayerCount(); ++i) {
        CLayerData* ld = layers.getLayer(i);
        if (!ld || !ld->Image() || (visibleOnly && !ld->Visible())) continue;
        // The result is ignored because text layers answer false even when changed. Each layer is
        // treated over its whole image, not over the record's box.
        applyLayerCmd(*ld, cmdName, *ld->Image(), SizeToBox(*ld->Image()->PSZ()));
    }
    return true;
}

// ---------------------------------------------------------------- CUndoList

void CUndoList::changeLimit(int32_t lmt, bool ext)
{
    bCanExtend = ext;
    // The capacity is never below 4. Lowering it removes no records at this point.
    capacity_ = lmt > 4 ? lmt : 4;
}

void CUndoList::addTop(std::unique_ptr<CUndoData> undo)
{
    // Room is made before the insertion, so a full list stays at its capacity. When extending is
    // allowed nothing is dropped and the list keeps growing.
    if (count() >= capacity_ && !bCanExtend) deleteBottom();
    insertTop(std::move(undo));
}

CUndoData* CUndoList::getAt(int32_t idx) const
{
    return idx >= 0 && idx < count() ? items_[size_t(idx)].get() : nullptr;
}

std::unique_ptr<CUndoData> CUndoList::extractAt(int32_t idx)
{
    if (idx < 0 || idx >= count()) return nullptr;
    // The record is moved out before its slot is erased, so it survives and belongs to the caller.
    // Records behind it move down by one index.
    auto r = std::move(items_[size_t(idx)]);
    items_.erase(items_.begin() + idx);
    return r;
}

bool CUndoList::deleteAt(int32_t idx)
{
    if (idx < 0 || idx >= count()) return false;
    // Erasing destroys the record, and with it a layer it owns at that moment.
    items_.erase(items_.begin() + idx);
    return true;
}

int32_t CUndoList::deleteAll()
{
    // The count is taken first, as the records are then destroyed one at a time from the back, a
    // fixed order that clearing the container would not promise.
    const int32_t n = count();
    while (!items_.empty()) items_.pop_back();
    return n;
}

int32_t CUndoList::heavyCount() const
{
    int32_t n = 0;
    for (const auto& r : items_) n += r->isHeavy() ? 1 : 0;
    return n;
}

bool CUndoList::copy(const CUndoList& src)
{
    // The old records are gone before copying starts, so src must be another list. A failed copy
    // leaves this list with the records copied up to then.
    changeLimit(src.capacity_, src.bCanExtend);
    deleteAll();
    for (const auto& r : src.items_) {
        auto c = CUndoData::CreateCopy(*r);
        if (!c) return false;
        // Appending directly keeps the order of src and avoids the capacity check of addTop, which
        // could drop records during the copy.
        items_.push_back(std::move(c));
    }
    return true;
}

uint64_t CUndoList::getUsedMemSize() const
{
    uint64_t n = 0;
    // The sum depends on the state of each record: an undo or redo can change it without adding or
    // removing a record, as layers pass between document and step.
    for (const auto& r : items_) n += r->getUsedMemSize();
    return n;
}
