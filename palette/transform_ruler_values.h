// The numbers the tool options show while a free transform runs or the ruler tool edits a ruler,
// and the palette's answers to them: the transform's pivot, scale, rotation and perspective, and
// the active ruler's angle, opacity and height lock. The values flow both ways: the document
// window reports what the mouse does (shown without calling back), and a value typed or dragged
// here is turned into a change of the transform or the ruler. Ruler values preview on the working
// record while a slider moves and are recorded as one undoable event at its release. Headless:
// the frames that show the values are in palette/ui.
#pragma once

#include <cstdint>
#include <functional>

#include "aids/select_transform.h"
#include "controls/num_mngr.h"
#include "image/geometry.h"

class TPaper;
class TRulerData;

// What the option handlers need of the document window they are bound to.
class IToolOptionWindow {
public:
    virtual ~IToolOptionWindow() = default;
    virtual TPaper* optionPaper() const = 0;
    virtual bool optionPlaying() const = 0;
    // The transform: a numeric change, the perspective, the flips, its end, and the fast preview
    // while a value is dragged.
    virtual bool transformParam(eTransformType type, float x, float y, float angle) = 0;
    virtual bool setPerspectiveRatio(int32_t ratio) = 0;
    virtual bool TransformFlipLR() = 0;
    virtual bool TransformFlipTB() = 0;
    virtual bool transformEnd(bool apply) = 0;
    virtual void changeTransformParamStart() = 0;
    virtual void changeTransformParamEnd() = 0;
    // The ruler: the editing flag that shows the working record, and the overlay drawn again.
    virtual void setIsRulerEditing(bool flag) = 0;
    virtual void rulerRedraw() = 0;
    // The document changed: marked modified.
    virtual void optionModified() = 0;
};

class TTransformOptionValues {
public:
    enum ESender : uint8_t {
        sndX, sndY, sndWidth, sndHeight, sndRot, sndRotDial, sndFix, sndPers, sndPersBar, sndFlipLR, sndFlipTB,
        sndOk, sndCancel,
    };
    TTransformOptionValues();

    // The window the handlers act on (nullptr: none bound, every change is ignored).
    void bind(IToolOptionWindow* w) { FWindow = w; }
    const IToolOptionWindow* window() const { return FWindow; }
    // A transform starts on a paper of w x h with its pivot at (x, y).
    void initView(int32_t w, int32_t h, float x, float y);
    // The window's reports, shown without acting.
    void setTransScale(float width, float height);
    void setTransAngle(float degrees);
    void setTransDat(float x, float y);
    void setTransPers(int32_t ratio);
    // A value changed by the user.
    void TransformOptionChange(ESender sender);
    // The perspective slider: the fast preview while it is held.
    void BeginTransformParamChange();
    void EndTransformParamChange();

    TNumMngr NumMngrX, NumMngrY, NumMngrWidth, NumMngrHeight, NumMngrRot, NumMngrPers;
    bool chkFix = false;
    // The option view is rebuilt after the transform ended.
    std::function<void()> OnEnd;

private:
    void changed(ESender s);
    IToolOptionWindow* FWindow = nullptr;
    bool FOptionUpdate = false;
    bool FValueInit = false;
};

class TRulerOptionValues {
public:
    enum ESender : uint8_t { sndRot, sndRotBar, sndOpacity, sndOpacityBar, sndLockHeight, sndEdtRot, sndEdtOpacity };
    TRulerOptionValues();

    void bind(IToolOptionWindow* w) { FWindow = w; }
    // Loads the ruler's values (its working record when useEditData); false for none.
    bool initView(const TRulerData* obj, bool useEditData);
    // The rows the frame shows for the ruler's kind.
    bool rotShown = false, opacityShown = false, lockShown = false;

    void RulerOptionChange(ESender sender);
    void RulerTrackBarMouseDown(ESender sender);
    void RulerTrackBarMouseUp(ESender sender);
    void RulerEditStart(ESender sender);
    void RulerEditEnd(ESender sender);
    bool isEditing() const { return FIsEditing; }

    TNumMngr numRot, numOpacity;
    bool lockHeight = false;

private:
    TRulerData* ruler() const;
    int32_t rulerIndex() const;
    // The release of a slider or the end of an edit: the change recorded when it differs from
    // the committed ruler.
    void commit(ESender sender, bool fromEdit);
    IToolOptionWindow* FWindow = nullptr;
    bool FOptionUpdate = false;
    bool FIsEditing = false;
};
