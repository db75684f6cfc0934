// The brush options of the option view: the nib preview at the top, the brush's name with its
// save button, and five collapsible panels: the brush values, the drawing method, the stroke
// settings, the pen pressure and the density distribution of the nib. The frame only shows values
// and reports changes: every user change reaches OnChange with the control that changed, and the
// palette writes the one parameter into the brush and reloads the frame through setParam.
#pragma once

#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "controls/num_mngr.h"
#include "palette/brush_options.h"

class QCheckBox;
class QLabel;
class TAspectRotation;
class TCategoryPanel;
class TCategoryPanelGroup;
class TFrameOptBrushImage;
class QTimer;
class TkVGlyphButton;
class TLabeledGraphicTrackbar;
class TNumLabelEdit;
class TPaintParam;
class TPressureGamma;

// Who raised a change of the brush frame.
struct SBrushSender {
    enum eKind : uint8_t { value, strokeMethod, nib } kind = value;
    eBrushControl control = eBrushControl::density;
};

// One numeric row: a value model shown by a captioned slider, an edit and a unit label. The
// slider follows the model and the model the slider; the copying itself reports nothing. The row is
// placed for a frame of its design width, 210 pixels unless set: as the frame grows or narrows, the
// slider stretches with it and the edit and the unit keep their distance from its right edge.
class TOptValueRow {
public:
    TOptValueRow(QWidget* parent, const char* caption, const char* hint, float min, float max, float value,
                 const char* format, const char* unit);
    ~TOptValueRow();
    TOptValueRow(const TOptValueRow&) = delete;
    TOptValueRow& operator=(const TOptValueRow&) = delete;
    TNumMngr num;
    TLabeledGraphicTrackbar* bar = nullptr;
    TNumLabelEdit* edit = nullptr;
    QLabel* unit = nullptr;
    // A user change of the model or the slider.
    std::function<void()> OnChange;
    void setTop(int top);
    int top() const;
    int editBottom() const;
    void setVisible(bool v);
    bool isVisible() const;
    // The centred display of the maximum radius and the image scale.
    void setCentre(float centre);
    void setDesignWidth(int width);
    // The names the row's slider, field and unit are known by (the unit's may be nullptr).
    void setNames(const char* barName, const char* editName, const char* unitName = nullptr);

private:
    // The field's width by design; a wider value takes what it lacks from the slider.
    static constexpr int kEditWidth = 33;
    void place();
    bool FValueUpdate = false;
    int FEditWidth = kEditWidth;
    int FTop = 0;
    int FDesignWidth = 210;
    QPointer<QObject> FAnchor;
};

class TFrameOptBrushUtil : public QWidget {
public:
    // The brush frame's values: the rows that share a place keep their own models.
    static constexpr int kRowCount = 10;

    explicit TFrameOptBrushUtil(QWidget* parent = nullptr);
    ~TFrameOptBrushUtil() override;

    std::function<void(SBrushSender)> OnChange;
    std::function<void()> OnToolSave;

    // Lays the frame out for a brush of paint mode pm with drawing method sk.
    void initView(uint8_t pm, uint8_t sk, const TPaintParam& param);
    // Loads every control from the brush; a call from inside its own change events does nothing.
    void setParam(const TPaintParam& param);
    void setToolName(const QString& name);
    // The image-scale range and the row shown after another brush was chosen.
    void changeBrushMaxRadius(const TPaintParam& param);
    // The drawing method's sub-kind (tskDrawLocus .. tskDrawPolygon).
    uint8_t getSubMode() const;
    void setSubmode(uint8_t sk);

    TOptValueRow& row(eBrushControl c);
    TNumMngr& gammaNum() { return FGammaNum; }
    TNumMngr& smoothNum() { return FSmooth->num; }
    TOptValueRow& flatRow() { return *FFlat; }
    TOptValueRow& addRow() { return *FAdd; }
    TPressureGamma* prsGamma() const { return FPrsGamma; }
    QCheckBox* chkAntiAlias() const { return FChkAntiAlias; }
    QCheckBox* chkDens() const { return FChkDens; }
    QCheckBox* chkSize() const { return FChkSize; }
    TkVGlyphButton* methodButton(int i) const { return FMethod[size_t(i)]; }
    TkVGlyphButton* saveButton() const { return FBtnSave; }
    TAspectRotation* aspRot() const { return FAspRot; }
    // The nib and the brush's sample stroke at the top.
    TFrameOptBrushImage* brushImage() const { return FBrushImage; }
    QLabel* toolNameLabel() const { return FLblToolName; }
    TCategoryPanel* panel(int i) const { return FPanels[size_t(i)]; }
    TCategoryPanelGroup* group() const { return FGroup; }
    // The height the brush values need for the layout last set.
    int brushOptHeight() const;
    const SBrushFrameLayout& layout() const { return FLayout; }

private:
    QWidget* buildBrushValues();
    QWidget* buildStrokeMethod();
    QWidget* buildStroke();
    QWidget* buildGamma();
    QWidget* buildDistribute();
    void raise(SBrushSender s);

    std::array<std::unique_ptr<TOptValueRow>, kRowCount> FRows;
    std::unique_ptr<TOptValueRow> FSmooth, FFlat, FAdd;
    TNumMngr FGammaNum;
    TLabeledGraphicTrackbar* FGammaBar = nullptr;
    TNumLabelEdit* FGammaEdit = nullptr;
    bool FGammaUpdate = false;
    TPressureGamma* FPrsGamma = nullptr;
    QCheckBox* FChkAntiAlias = nullptr;
    QCheckBox* FChkDens = nullptr;
    QCheckBox* FChkSize = nullptr;
    std::array<TkVGlyphButton*, 7> FMethod{};
    TkVGlyphButton* FBtnSave = nullptr;
    QLabel* FLblToolName = nullptr;
    TAspectRotation* FAspRot = nullptr;
    TFrameOptBrushImage* FBrushImage = nullptr;
    QTimer* FStrokeTimer = nullptr;
    TCategoryPanelGroup* FGroup = nullptr;
    std::array<TCategoryPanel*, 5> FPanels{};
    QWidget* FBrushValues = nullptr;
    QWidget* FStroke = nullptr;
    QWidget* FDistribute = nullptr;
    const TPaintParam* FPaintParam = nullptr;
    SBrushFrameLayout FLayout;
    uint8_t FPaintMode = 0;
    bool FUpdate = false;
    bool FMethodUpdate = false;
};
