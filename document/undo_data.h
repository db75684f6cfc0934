// One step of the document's memory-only undo history and the stack that holds steps. A record
// keeps what its command needs to go back (and, once applied, forward again): a saved region of a
// layer's tiled image, a saved alpha plane, a self-inverse command to replay, an attribute value,
// or objects taken out of the layer, mask or ruler stacks. The command name picks a row of a
// fixed table that says which kind of record it is and what the caller must refresh afterwards.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/block_vmtc.h"
#include "image/dyn_array.h"
#include "image/geometry.h"

class CLayerData;
class CLayerMngr;
class TFontList;
class TPaper;

enum udDataType : uint8_t {
    uddtNothing,
    uddtImage,
    uddtAlpha,
    uddtCmd,
    uddtValue,
    uddtComplex,
    uddtMask,
    uddtRuler,
};

enum udCmdName : uint8_t {
    udcnNothing, udcnImageBox, udcnImageAll, udcnImageStroke, udcnImageFont, udcnImagePaste, udcnImageFilter,
    udcnCmdFlipLR, udcnCmdFlipTB, udcnCmdNot, udcnCmdRot180, udcnCmdNotAlpha,
    udcnCmdVisFlipLR, udcnCmdVisFlipTB, udcnCmdVisNot, udcnCmdVisRot180,
    udcnAlphaFill,
    udcnValuePaperColor, udcnValueLayerTrans, udcnValueLayerGroupTrans, udcnValueLayerDither,
    udcnValueLayerMode, udcnValueLayerVisible, udcnValueLayerPos, udcnValueLayerSelectPos,
    udcnValueLayerName, udcnValueLayerMaskProtected, udcnValueLayerRasterizeText, udcnValueLayerClipping,
    udcnComplexLayerBindClippingGroup, udcnComplexLayerReleaseClippingGroup, udcnComplexBindClippingGroupEx,
    udcnComplexTransformLayer, udcnMaskTransform,
    udcnComplexAddLayer, udcnComplexDelLayer, udcnComplexDupLayer, udcnComplexPasteLayer,
    udcnComplexMoveLayer, udcnComplexBindLayer, udcnComplexBindAllLayers,
    udcnComplexMoveLayerPos, udcnComplexMoveLayerSelectPos, udcnComplexMoveLayersPos,
    udcnComplexMoveLayersSelectPos, udcnComplexReplaceLayer, udcnComplexSplitWithMask,
    udcnComplexLayerGroup, udcnComplexDelLayerGroup, udcnComplexBindLayerGroup, udcnComplexDelGroupLayers,
    udcnComplexMoveLayerGroup, udcnComplexMoveLayerGroupPos, udcnComplexMoveLayerGroupSelPos,
    udcnComplexRasterizeTextLayer,
    udcnComplexAddLayerset, udcnComplexInsertLayerset, udcnComplexDuplicateLayerset,
    udcnComplexDeleteLayerset, udcnComplexMergeLayerset,
    udcnComplexLinkLayer, udcnComplexMoveLayerLinkPos, udcnComplexMoveLayerLinkSelPos,
    udcnComplexAddTextLayer, udcnComplexEditTextLayer, udcnComplexMoveTextLayer,
    udcnComplexVisible, udcnComplexVisOnlyLayer, udcnComplexVisAllLayer, udcnComplexVisFlipLayer,
    udcnComplexVisLayerGroup, udcnComplexRot90All, udcnComplexResize, udcnComplexReso, udcnComplexCrop,
    udcnMaskInsert, udcnMaskInsert2, udcnMaskRemove, udcnMaskReplace, udcnMaskActivate, udcnMaskMove,
    udcnMaskInvert, udcnMaskMovePos, udcnMaskState, udcnMaskBind, udcnMaskName,
    udcnRulerInsert, udcnRulerDuplicate, udcnRulerRemove, udcnRulerMove, udcnRulerActivate,
    udcnRulerName, udcnRulerOption, udcnRulerDens, udcnRulerVisible, udcnRulerPersEdit,
    udcnRulerParallelEdit, udcnRulerRadiantEdit,
};
inline constexpr int32_t kUndoCmdCount = 98;

// The refresh set: bit k is flag k.
enum udUpdateFlag : uint8_t {
    udutAll, udutCanvas, udutRepos, udutActSize, udutHeavy, udutPtr, udutLayer, udutMask, udutAnts,
    udutRuler, udutNoActiveLayer, udutNoRefreshFlow, udutChgLayerView, udutNoChgView,
};
using udUpdateType = uint16_t;
constexpr udUpdateType UdutBit(udUpdateFlag f) { return udUpdateType(1u << f); }
constexpr bool UdutHas(udUpdateType set, udUpdateFlag f) { return (set & UdutBit(f)) != 0; }

// One row of the per-command table.
struct SUndoCmdRow {
    udCmdName cmd;
    udDataType kind;
    udUpdateType update;
};
// The row of cn; a value beyond the table gives row 0.
const SUndoCmdRow& UndoCmdRow(uint32_t cn);

// Objects a record of the layer-stack, mask or ruler kinds carries. The record frees them when it
// is destroyed, telling them which side of the history it was on, because an object taken out
// of its stack belongs to the step only while it is outside.
class CUndoAttachment {
public:
    virtual ~CUndoAttachment() = default;
    // Called once before destruction; nowRedo is the record's direction at that moment.
    virtual void release(bool nowRedo) = 0;
    virtual uint64_t memSize(bool nowRedo) const = 0;
};

class CUndoData {
public:
    // Empty record of layer id.
    explicit CUndoData(int32_t id);
    // Record of command cn whose box is first widened in place to whole 32 x 32 blocks; image is
    // an empty image of the widened size.
    CUndoData(int32_t id, sBox& box, udCmdName cn);
    ~CUndoData();
    CUndoData(const CUndoData&) = delete;
    CUndoData& operator=(const CUndoData&) = delete;
    // Copy of an image record: images deep-copied, no attached objects; nullptr on failure.
    static std::unique_ptr<CUndoData> CreateCopy(const CUndoData& src);

    // ---- mechanical setters and queries ----
    void setIndex(int32_t idx) { layerIdx = idx; }
    void setPos(int32_t x, int32_t y) { pos = {x, y}; }
    void setPos(const sPos& p) { pos = p; }
    void setSize(const sSize& s) { size = s; }
    void setBox(const sBox& b) { pos = b.pos(); size = b.size(); }
    void setCmdName(udCmdName cn) { cmdName = cn; }
    // Adopts tc as the saved region.
    void setImage(std::unique_ptr<CBlockVMTC> tc) { image = std::move(tc); }
    // Hands the saved region over (a step that exchanges blocks keeps the other side in it).
    std::unique_ptr<CBlockVMTC> releaseImage() { return std::move(image); }
    bool hasImage() const { return image != nullptr; }
    sBox getBox() const;
    int32_t __replaceLayerID(int32_t id);
    void swapValue01();
    udUpdateType getUpdateType() const { return UndoCmdRow(cmdName).update; }
    // Holds an image or counts against the step limits by its command.
    bool isHeavy() const { return image != nullptr || UdutHas(getUpdateType(), udutHeavy); }

    bool NowRedo() const { return bNowRedo; }
    void setNowRedo(bool v) { bNowRedo = v; }
    void flipNowRedo() { bNowRedo = !bNowRedo; }
    bool isEnable() const { return enable; }
    int32_t getLayerIdx() const { return layerIdx; }
    int32_t getLayerID() const { return layerID; }
    udDataType getDataType() const { return dataType; }
    udCmdName getCmdName() const { return cmdName; }
    CBlockVMTC* getImage() const { return image.get(); }
    CBlockVMTC* getOptImage() const { return dataImage.get(); }
    LDATA getValue0() const { return dataVal[0]; }
    LDATA getValue1() const { return dataVal[1]; }
    LDATA getValue2() const { return dataVal[2]; }
    LDATA getValue3() const { return dataVal[3]; }
    const sPos& getPos() const { return pos; }
    const sSize& getSize() const { return size; }

    // ---- filling a record of one kind (all but setAttr free the image first) ----
    void setImage(int32_t idx, int32_t id, std::unique_ptr<CBlockVMTC> tc, const sBox& box, udCmdName cn);
    void setCmd(int32_t id, const sBox& box, udCmdName cn);
    void setValue(int32_t id, udCmdName cn, LDATA v0, LDATA v1, LDATA v2, LDATA v3);
    void setAttr(bool enb, int32_t id, udDataType dt, udCmdName cn, LDATA v0, LDATA v1, LDATA v2, LDATA v3);
    // Saves the alpha bytes of box of tc (clipped); false when nothing is left or memory fails.
    bool setAlpha(int32_t id, const CBlockVMTC& tc, const sBox& box, udCmdName cn);

    // ---- images ----
    // Saves the blocks of src under box (widened to src's blocks) into image at (0, 0).
    bool copy(const CBlockVMTC& src, sBox box);
    // Puts the saved blocks back into dst at pos.
    bool copyTo(CBlockVMTC& dst) const;
    // From now on copy and copyTo take only the blocks keep marks (one flag a block of the
    // record's image, row by row); the others are the layer's own on both sides of the step, which
    // does not change them. Empty keeps every block.
    void setKeptBlocks(std::vector<uint8_t> keep) { kept = std::move(keep); }
    const std::vector<uint8_t>& keptBlocks() const { return kept; }
    bool copyOptImage(const CBlockVMTC& src, sBox box);
    bool copyOptImageTo(CBlockVMTC& dst) const;
    // A new w x h image holding box of tc at (0, 0).
    bool makeImage(int32_t w, int32_t h, const CBlockVMTC& tc, const sBox& box);
    bool makeOptImage(int32_t w, int32_t h, const CBlockVMTC& tc, const sBox& box);

    // ---- replay ----
    bool doAlpha(CBlockVMTC& tc) const;
    // uddtCmd: the command on the attached layer over the record's box.
    bool doCmd(CBlockVMTC& tc);
    // uddtCmd: the command on every layer of the stack, each over its whole image.
    bool doCmd(CLayerMngr& layers);

    uint64_t getUsedMemSize() const;

    // ---- typed attachments (the slots that held pointers) ----
    // The layer a command or layer-stack step concerns. Commands whose step owns it while it is
    // out of the stack free it by the ownership rule of the command (see the destructor).
    CLayerData* dataLayer = nullptr;
    // The document of a canvas-colour step (only referenced).
    TPaper* dataPaper = nullptr;
    // The text list of a rasterize step (owned).
    std::unique_ptr<TFontList> dataTextList;
    // The strings of the title steps (old and new title, mask and ruler names), in place of heap
    // strings in the value words.
    std::array<std::string, 4> dataStr;
    // Objects of the layer-stack, mask and ruler steps.
    std::unique_ptr<CUndoAttachment> attachment;

private:
    friend class CUndoMngr;
    friend class CUndoMngrEx;
    bool makeImageInto(std::unique_ptr<CBlockVMTC>& dst, int32_t w, int32_t h, const CBlockVMTC& tc,
                       const sBox& box);
    void freeImage() { image.reset(); }

    bool enable = false;
    bool bNowRedo = false;
    sPos pos{0, 0};
    sSize size{0, 0};
    int32_t layerIdx = -1;
    int32_t layerID = -1;
    std::unique_ptr<CBlockVMTC> image;
    std::vector<uint8_t> kept;
    udDataType dataType = uddtImage;
    udCmdName cmdName = udcnNothing;
    std::unique_ptr<CBlockVMTC> dataImage;
    SBytePlane alpha{0, 0, nullptr};
    std::array<LDATA, 4> dataVal{};
};

// Value 0 of a command step over the stack that reached only the visible layers.
inline constexpr int32_t kUndoCmdVisibleOnly = 1;

// The replay of one self-inverse command on one layer; tc is that layer's level-0 image.
bool applyLayerCmd(CLayerData& layer, udCmdName cn, CBlockVMTC& tc, const sBox& box);

// A stack of records, index 0 the newest; it owns its records.
class CUndoList {
public:
    CUndoList(int32_t max, bool ext) { changeLimit(max, ext); }
    ~CUndoList() { deleteAll(); }
    CUndoList(const CUndoList&) = delete;
    CUndoList& operator=(const CUndoList&) = delete;

    void changeLimit(int32_t lmt, bool ext);
    bool canExtend() const { return bCanExtend; }
    int32_t capacity() const { return capacity_; }
    int32_t count() const { return int32_t(items_.size()); }
    void addTop(std::unique_ptr<CUndoData> undo);
    // Inserts at the top without the capacity rule (the heavy-limit adds do their own trimming).
    void insertTop(std::unique_ptr<CUndoData> undo) { items_.insert(items_.begin(), std::move(undo)); }
    CUndoData* getAt(int32_t idx) const;
    std::unique_ptr<CUndoData> extractAt(int32_t idx);
    bool deleteAt(int32_t idx);
    bool deleteBottom() { return deleteAt(count() - 1); }
    int32_t deleteAll();
    int32_t heavyCount() const;
    bool copy(const CUndoList& src);
    uint64_t getUsedMemSize() const;

private:
    std::vector<std::unique_ptr<CUndoData>> items_;
    bool bCanExtend = false;
    int32_t capacity_ = 4;
};
