// The tone set: screen tones and image patterns with the selected entry and a working copy of it,
// which painting reads. CPatMngrBase is the generic owning list with selection, working copy,
// Modified flag, last path and change event; CToneMngr adds the tones, the shared tone maker and
// the per-pixel modulation strokes and fills go through.
//
// A tone manager is no singleton: the tool palette owns one, and every document being played
// back owns its own, filled from the recording.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/pattern.h"
#include "brush/preset_mngr.h"
#include "brush/tone_maker.h"
#include "image/channel.h"

class CPatMngrBase : public CPresetMngrBase {
public:
    CPatMngrBase();
    virtual ~CPatMngrBase();

    int Count() const { return static_cast<int>(items_.size()); }
    bool isValidIndex(int idx) const { return idx >= 0 && idx < Count(); }
    virtual bool hasCurPat() const { return Count() > 0 && isValidIndex(patIdx); }
    int getCurIndex() const { return patIdx; }
    CPatObj* getCurPat() const { return curPat; }
    CPatObj* getCurModPat() const { return modPat.get(); }
    CPatObj* getPattern(int idx) const { return isValidIndex(idx) ? items_[size_t(idx)].get() : nullptr; }
    const sPos& OffsetPos() const { return ofsPos; }

    // Frees every item and clears the selection; the working copy stays until the next selection.
    virtual int reset();
    virtual void freeModPattern();
    bool changeName(int idx, const std::string& name);
    // Clamped into the list; the working copy is made again. -1 for an empty list.
    int setCurPat(int n);
    int appendPattern(std::unique_ptr<CPatObj> pat);
    bool deletePattern(int idx);
    // The pattern at idx becomes pat (the same row, a fresh object); the working copy is made
    // again when it is the selected one. False for an invalid row or no pattern.
    bool replacePattern(int idx, std::unique_ptr<CPatObj> pat);
    virtual CPatObj* makeModifiedPattern() = 0;
    virtual CPatObj* updateModifiedPatParam();

protected:
    std::vector<std::unique_ptr<CPatObj>> items_;
    sPos ofsPos{0, 0};
    int patIdx = -1;
    CPatObj* curPat = nullptr;
    std::unique_ptr<CPatObj> modPat;
};

class CToneMngr : public CPatMngrBase {
public:
    static constexpr int32_t kWorkEdge = 256;

    CToneMngr();
    ~CToneMngr() override;

    CToneMaker& maker() { return toneMaker; }
    CPat8* getActiveTone() const { return dynamic_cast<CPat8*>(curPat); }
    CPat8Tone* getToneObj(int idx) const { return dynamic_cast<CPat8Tone*>(getPattern(idx)); }

    // A w x h pattern of anti-aliased dots of radius r on a square grid of pitch pit.
    std::unique_ptr<CPat8> createPattern(float w, float h, float pit, float r);
    int appendPattern(float w, float h, float pit, float r);
    // A plain pattern holding a copy of ch, with zoom and (when given) offset.
    std::unique_ptr<CPat8> createPattern(const TChannel& ch, int32_t zoom, const sPos* ofs);
    int appendPattern(const TChannel& ch, int32_t zoom, const sPos* ofs);
    // A tone built on the manager's maker (mk, ch: CPat8Tone::build) and named attr.name.
    std::unique_ptr<CPat8Tone> createTone(const SToneAttr& attr, bool mk, const TChannel* ch);
    int appendTone(const SToneAttr& attr, bool mk, const TChannel* ch);
    int duplicateTone(int idx);
    bool changeToneAttr(int idx, const SToneAttr& attr, bool newid);
    using CPatMngrBase::appendPattern;

    // a through the working copy at (x, y): a x v / 255 with v the pattern's value there; a
    // unchanged without a working copy.
    uint32_t effectScreenTone(int32_t x, int32_t y, uint32_t a) const;

    CPatObj* makeModifiedPattern() override;
    CPatObj* makeModifiedTone() { return makeModifiedPattern(); }
    CPatObj* updateModifiedPatParam() override;

    // Two 64 x 64 dot patterns, pitch 8 radius 2 and pitch 16 radius 3, the first selected.
    bool makeDefault();
    bool createTestTones();

    // The tone set file (tone_set_file.h); a failure is shown with its code. True for code 0.
    bool load(const std::string& path, bool append);
    bool save(const std::string& path);
    bool loadDefault(bool make);

private:
    CToneMaker toneMaker;
    TChannel patWork;
};
