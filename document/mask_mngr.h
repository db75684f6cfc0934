// The selection masks of a document: an ordered owning list with one active entry, a caption
// counter for new masks, the combining modes by which a new selection joins the active mask, and
// the list operations the selection commands and their undo steps use. Masks handed out through
// an out-parameter belong to the caller (usually an undo record).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/mask_data.h"
#include "image/channel.h"
#include "image/scale_image.h"

class TPaper;

enum eMaskAddType : uint8_t { matNew, matAdd, matSub, matAnd };
enum eMaskLayerConv : uint8_t { mlcValue, mlcMask };

using CMaskDataPtr = std::unique_ptr<CMaskData>;

// The area-averaging resampler between two mask images.
class CScaleMaskImage : public CScaleImage8 {
public:
    CScaleMaskImage(CBlockVCH& src, CBlockVCH& dst);
    uint8_t* seekSrc(int32_t x, int32_t y) override { return srcImg.seekPixel(x, y); }
    uint8_t* seekDst(int32_t x, int32_t y) override { return dstImg.seekPixel(x, y); }

private:
    CBlockVCH& srcImg;
    CBlockVCH& dstImg;
};

// Resamples the whole of src onto the whole of dst, then releases dst's uniform blocks.
bool ScaleMaskImageHQ(CBlockVCH& src, CBlockVCH& dst);

// Menu caption of a combining mode; empty for any other value.
std::string GetMaskAddTypeCaption(int32_t mat);

class CMaskMngr {
public:
    // One empty mask, active, titled with the number 1.
    CMaskMngr(TPaper* obj, int32_t cap);
    ~CMaskMngr();
    CMaskMngr(const CMaskMngr&) = delete;
    CMaskMngr& operator=(const CMaskMngr&) = delete;

    TPaper* getOwnerObj() const { return ownerObj; }
    // The paper size the masks are cut to and resampled for; the document keeps it current.
    void setPaperSize(const sSize& s) { paperSize = s; }
    const sSize& PaperSize() const { return paperSize; }

    bool chkIndex(int32_t idx) const { return idx >= 0 && idx < getMaskCount(); }
    int32_t getMaskCount() const { return int32_t(list_.size()); }
    int32_t getMaxIndex() const { return getMaskCount() - 1; }
    CMaskData* getMask(int32_t idx) const { return chkIndex(idx) ? list_[size_t(idx)].get() : nullptr; }
    CMaskData* getActiveMask() const { return getMask(curIndex); }
    bool hasMask(int32_t idx) const { return getMask(idx) != nullptr; }
    bool hasMask() const { return !list_.empty(); }
    bool hasActiveMask() const { return getActiveMask() != nullptr; }
    int32_t getCurIndex() const { return curIndex; }
    int32_t ActiveIndex() const { return curIndex; }
    int32_t TotalNumber() const { return totalNum; }

    int32_t setCurIndex(int32_t idx);
    void chkCurIndex();
    void renumberIndex();
    int32_t resetTotalNum(int32_t n);
    bool setDefaultCaption(int32_t idx, int32_t d);
    int32_t findLastIndexMaskImage() const;
    bool getMaskRect(const CMaskData* md, sRect& r) const;
    int32_t findMaxRect(sRect& ar) const;
    bool hasExtendSize(int32_t idx, const sSize& APaperSize) const;
    uint64_t calcMemSize() const;

    // ---- raw list operations ----
    int32_t insertAt(int32_t idx, CMaskDataPtr& md);
    CMaskDataPtr replaceAt(int32_t idx, CMaskDataPtr md);
    CMaskDataPtr removeAt(int32_t idx);
    void deleteAt(int32_t idx);
    int32_t deleteAll();

    // ---- combining a selection (box (0, 0, sz) of src, placed with view position ofs) ----
    CMaskDataPtr createMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs, eMaskAddType mat);
    CMaskDataPtr createNewMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs)
    {
        return createMask(idx, src, sz, ofs, matNew);
    }
    CMaskDataPtr createAddMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs)
    {
        return createMask(idx, src, sz, ofs, matAdd);
    }
    CMaskDataPtr createSubMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs)
    {
        return createMask(idx, src, sz, ofs, matSub);
    }
    CMaskDataPtr createAndMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs)
    {
        return createMask(idx, src, sz, ofs, matAnd);
    }
    bool insertMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs, eMaskAddType mat);
    bool replaceMask(int32_t idx, const TChannel& src, const sSize& sz, const sPos& ofs, CMaskDataPtr& mask,
                     eMaskAddType mat);

    // ---- list commands ----
    bool deleteMask(int32_t idx, CMaskDataPtr& md);
    bool removeMask(int32_t idx, CMaskDataPtr& md);
    // Exchanges md with entry idx.
    bool replaceMask(int32_t idx, CMaskDataPtr& md);
    int32_t insertMask(int32_t idx);
    int32_t insertMask(int32_t idx, CMaskDataPtr& md);
    int32_t duplicateMask(int32_t idx);
    int32_t moveMask(int32_t dst, int32_t src);
    bool copyMask(int32_t dst, int32_t src, CMaskDataPtr& md);
    bool bindMask(int32_t dst, int32_t src, CMaskDataPtr& md, eMaskAddType mat);
    bool makeExtendMask(const CMaskData& md, CMaskDataPtr& nmd) const;
    bool invertMask(int32_t idx);
    bool invertMaskEx(int32_t idx, CMaskDataPtr& omd);
    bool cutOutside(int32_t idx, CMaskDataPtr& md);
    bool cutOutside(int32_t idx);
    bool shrinkSize(int32_t idx, CMaskDataPtr& md);
    bool shrinkSize(int32_t idx);

    // ---- resampling for a new paper size (mode 1: older point sampling, 2: area average) ----
    CMaskDataPtr makeResizeMask(int32_t idx, const sSize& size, int32_t mode) const;
    CMaskDataPtr makeResizeMaskOld(int32_t idx, const sSize& size) const { return makeResizeMask(idx, size, 1); }
    CMaskDataPtr makeResizeMaskHQ(int32_t idx, const sSize& size) const { return makeResizeMask(idx, size, 2); }
    bool changeResolution(const sSize& size, int32_t mode);
    bool changeResolutionOld(const sSize& size) { return changeResolution(size, 1); }
    bool changeResolutionHQ(const sSize& size) { return changeResolution(size, 2); }
    std::unique_ptr<CMaskMngr> makeZoomMask(const sSize& size, int32_t mode) const;
    std::unique_ptr<CMaskMngr> makeZoomMaskOld(const sSize& size) const { return makeZoomMask(size, 1); }
    std::unique_ptr<CMaskMngr> makeZoomMaskHQ(const sSize& size) const { return makeZoomMask(size, 2); }

    bool updatePreview(CMaskData* md) const;
    bool updatePreview() const { return updatePreview(getActiveMask()); }
    void updatePreviewAll() const;
    // The active mask's value at a position of level k; 0 without an image or outside it.
    int32_t getMaskValue(int32_t x, int32_t y, int32_t k) const;

private:
    // A zeroed mask of sz with index idx (nullptr when memory runs short).
    CMaskDataPtr newMask(int32_t idx, const sSize& sz) const;
    void finishMask(CMaskData& md) const;

    std::vector<CMaskDataPtr> list_;
    TPaper* ownerObj;
    int32_t capacity;
    int32_t curIndex = -1;
    int32_t totalNum = 0;
    sSize paperSize{0, 0};
};
