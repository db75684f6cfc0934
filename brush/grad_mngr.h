// The gradient set: the user's gradient presets, the selected one and a working copy of it that
// the gradient tool paints with; common attributes for every gradient without attributes of its
// own; and, optionally, a special gradient at index 0 from the foreground colour to white, which
// is never saved.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "brush/gradation.h"
#include "brush/preset_mngr.h"

class CGradMngr : public CPresetMngrBase {
public:
    explicit CGradMngr(bool special);
    ~CGradMngr();

    int Count() const { return static_cast<int>(items_.size()); }
    bool isValidIndex(int idx) const { return idx >= 0 && idx < Count(); }
    int getSpecialIdx() const { return specialIdx; }
    int getCurIndex() const { return gradIdx; }
    CGradObj* getCurGrad() const { return curGrad; }
    CGradObj* getActiveGrad() const { return curGrad; }
    CGradObj* getCurModGrad() const { return modGrad.get(); }
    bool hasCurGrad() const { return curGrad != nullptr; }
    CGradObj* getGrad(int idx) const { return isValidIndex(idx) ? items_[size_t(idx)].get() : nullptr; }

    // The special gradient in (at index 0) or out; always true.
    bool useSpecialIndex(bool sw);
    bool hasSpecialGrad() const { return specialIdx >= 0; }
    bool isSpecialIdx(int idx) const { return idx >= 0 && idx == specialIdx; }
    bool isUsingSpecialGrad() const { return hasSpecialGrad() && gradIdx == specialIdx; }
    CGradObj* getSpecialGrad() const { return hasSpecialGrad() ? getGrad(specialIdx) : nullptr; }

    // Deletes every gradient, the special one included; returns how many there were.
    int reset();
    // Clamped into the list; the working copy is made again. -1 for an empty list.
    int setCurGrad(int n);
    int appendGrad(sRGBA c0, sRGBA c1);
    int appendGrad(std::unique_ptr<CGradObj> grad);
    bool deleteGrad(int idx);
    int duplicateGrad(int idx);
    CGradObj* makeModifiedGrad();
    bool changeGradAttr(int idx, const SGradAttr& attr, bool newid);
    bool changeModGradAttr(const SGradAttr& attr, bool newid);
    bool changeGradCrsg(int idx, const CColorSlotGroup& crsg, bool newid);
    // Stops that follow the foreground or background colour take the new colours.
    bool setColors(sRGBA fore, sRGBA back);

    SGradAttr CommonAttr() const;
    void SetCommonAttr(const SGradAttr& attr);
    void saveProfile() const;

    // The four built-in gradients "untitled1" to "untitled4", the first selected.
    bool makeDefault();
    bool createTestGrad();

    // The gradient set file (gradient_set_file.h); a failure is shown with its code.
    bool load(const std::string& path, bool append);
    bool save(const std::string& path);
    bool loadDefault(bool make);

private:
    void insertSpecial();

    std::vector<std::unique_ptr<CGradObj>> items_;
    int specialIdx = -1;
    int gradIdx = -1;
    CGradObj* curGrad = nullptr;
    std::unique_ptr<CGradObj> modGrad;
    SGradAttr comAttr;
};

// The profile's common gradient attributes, each held to the range the evaluator takes.
SGradAttr ProfileGradAttr();
