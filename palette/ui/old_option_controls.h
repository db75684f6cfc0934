// The old layout of the option view: the palette's own brush controls at fixed places in one
// 210 x 162 area (the brush list, the nib with its handles, the drawing figure, the air map and
// the pressure curve on the left; a column of glyph labels and number fields with the pressure
// and anti-aliasing switches on the right; the brush's name with its save, new and delete buttons
// at the bottom). Like the frames of the new layout it only shows values and reports the control
// a person changed; the option view writes the one parameter into the brush.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "controls/num_mngr.h"
#include "events/kv_glyph_type.h"

class CAppProfile;
class QLabel;
class TGraphicProgressBar;
class TTwinColorCell;
class TAirMapDropDown;
class TAspectRotation;
class TkVGlyphButton;
class TkVGlyphLabel;
class TGraphicLabel;
class TLabelEdit;
class TNumLabelEditPopup;
class TPaintParam;
class TPenMethodListView;
class TPressureGamma;
class TSubPaintDropDown;

// The old layout's controls that change the brush.
enum class eOldSender : uint8_t { toolDens, aspRot, airMap, space, efct1, efct2, efct3, prsGam, nibRadius, nibShpScl,
                                  nibMinRad, presDens, presSize, toolAA, smoothLevel, subMode, toolName };

class TOldOptionControls : public QWidget {
public:
    static constexpr int kWidth = 210, kHeight = 162;

    explicit TOldOptionControls(QWidget* parent = nullptr);
    ~TOldOptionControls() override;

    // A person changed a control; loading from the brush reports nothing.
    std::function<void(eOldSender)> OnChange;
    std::function<void()> OnToolSave, OnToolNew, OnToolDel;

    // Every control from the brush.
    void loadParam(const TPaintParam& p);
    // What the brush has shows; while text is edited only its name and the values stay.
    void layoutFor(const TPaintParam& p, uint8_t toolMode, bool textEditing, bool autoSave);
    // The number fields' sliders open upright or across as the preferences say.
    void UpdateSettings(const CAppProfile& p);
    // The drawing figure of the drawing tools (a sub-kind tskDrawLocus .. tskDrawPolygon).
    uint8_t subMode() const;
    void setSubMode(uint8_t sk);

    // ---- while a window plays a recording ----
    // The play controls in place of the brush list, the figure, the name and its buttons; the
    // brush controls only show the played brush. canPause: the recording can pause and step;
    // locked: it is protected.
    void setPlayMode(bool on, bool canPause, bool locked);
    bool playMode() const { return FPlayMode; }
    // The brush being played, shown as the controls show a brush.
    void showPlayParam(const TPaintParam& p, bool useGradation, bool useTone);
    void setPlayColor(uint32_t foreground, uint32_t background);
    void setPlayPaused(bool paused);
    std::function<void()> OnPlayClick, OnStepClick, OnStopClick;
    TTwinColorCell* FPlayCell = nullptr;
    TkVGlyphButton* FBtnPlayBrush = nullptr;
    TkVGlyphButton* FLblLock = nullptr;
    TkVGlyphButton* FBtnPlay = nullptr;
    TkVGlyphButton* FBtnStep = nullptr;
    TkVGlyphButton* FBtnStop = nullptr;
    TkVGlyphButton* FBtnUseGrad = nullptr;
    TkVGlyphButton* FBtnUseTone = nullptr;
    TGraphicProgressBar* FPlayProgress = nullptr;

    // The models of the number fields, in the units they show.
    TNumMngr NumToolDens, NumNibRadius, NumNibShpScl, NumNibMinRad, NumBrushSpace, NumSmoothLevel;
    std::array<TNumMngr, 3> NumBrushEfct;

    TPenMethodListView* FDrpPenMtd = nullptr;
    TAspectRotation* FAspRot = nullptr;
    TSubPaintDropDown* FDrpSubMode = nullptr;
    TAirMapDropDown* FDrpAirMap = nullptr;
    TPressureGamma* FPrsGam = nullptr;
    TkVGlyphLabel* FLblOptDens = nullptr;
    TkVGlyphLabel* FLblNibRadius = nullptr;
    TkVGlyphLabel* FLblNibMinRad = nullptr;
    TkVGlyphLabel* FLblBrushSpace = nullptr;
    TGraphicLabel* FLblSmoothLevel = nullptr;
    std::array<TkVGlyphLabel*, 3> FLblBrushEfct{};
    TNumLabelEditPopup* EdtOptDens = nullptr;
    TNumLabelEditPopup* EdtNibRadius = nullptr;
    TNumLabelEditPopup* EdtNibShpScl = nullptr;
    TNumLabelEditPopup* EdtNibMinRad = nullptr;
    TNumLabelEditPopup* EdtBrushSpace = nullptr;
    TNumLabelEditPopup* EdtSmoothLevel = nullptr;
    std::array<TNumLabelEditPopup*, 3> EdtBrushEfct{};
    QLabel* StaticOptDens = nullptr;
    QLabel* LblNibRadius = nullptr;
    QLabel* StaticNibMinRad = nullptr;
    QLabel* StaticBrushSpace = nullptr;
    TkVGlyphButton* FBtnPresDens = nullptr;
    TkVGlyphButton* FBtnPresSize = nullptr;
    TkVGlyphButton* FBtnToolAA = nullptr;
    TkVGlyphButton* FBtnToolSave = nullptr;
    TkVGlyphButton* FBtnToolNew = nullptr;
    TkVGlyphButton* FBtnToolDel = nullptr;
    TLabelEdit* EdtToolName = nullptr;

protected:
    // The opacity field with its glyph and unit, and the anti-alias switch, keep their distance
    // from the pane's right edge.
    void resizeEvent(QResizeEvent* e) override;

private:
    void raise(eOldSender s);
    std::vector<QWidget*> playControls() const;
    TkVGlyphLabel* makeLabel(TkVGlyphType glyph, int top, TNumMngr& num, bool radius);
    // Places a label of the column at top and makes its drag and double click move num.
    template <class Label>
    void bindLabel(Label* l, int top, TNumMngr& num, bool radius);
    TNumLabelEditPopup* makeEdit(TNumMngr& num, int top, int width, const char* format, eOldSender s);
    TkVGlyphButton* makeToggle(TkVGlyphType glyph, int x, int y, const char* hint, eOldSender s);

    const TPaintParam* FParam = nullptr;
    // The played brush outlives the step that showed it only here.
    std::unique_ptr<TPaintParam> FPlayParam;
    bool FLoading = false;
    bool FPlayMode = false;
};
