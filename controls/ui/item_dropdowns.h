// The drop-downs built on the item picker, each choosing one value: the drawing figure of the
// drawing tools, a layer blend mode, and the brush's air map with its popup curve editor.
#pragma once

#include <QPointer>

#include <memory>
#include <string>

#include "brush/paint_mode_tables.h"
#include "brush/tool_model.h"
#include "controls/num_mngr.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/popup_base_form.h"

class TkVGlyphLabel;
class TNumLabelEdit;

// The display name of a blend mode (the document's name of its layer mode).
std::string GetBlendModeName(uint8_t bm);

class TSubPaintDropDown : public TItemPicker {
public:
    explicit TSubPaintDropDown(QWidget* parent = nullptr);
    TSubPaintMode SubPaintMode() const { return FSubPaintMode; }
    void setSubPaintMode(TSubPaintMode m);

protected:
    void UpdateColors() override;
    void UpdateWork() override;
    bool DoPopup(int value) override;
    int GetItemValue() const override { return FSubPaintMode; }

private:
    TSubPaintMode FSubPaintMode = spmDrawLocus;
    TGlyphState FGlyphState = gsNone;
};

class TBlendModeDropDown : public TItemPicker {
public:
    explicit TBlendModeDropDown(QWidget* parent = nullptr);
    TBlendMode BlendMode() const { return FBlendMode; }
    void setBlendMode(TBlendMode m);
    // Decides the menu at the next popup: pass-through only for layer sets.
    uint8_t LayerType = 0;

protected:
    void UpdateWork() override;
    bool DoPopup(int value) override;
    int GetItemValue() const override { return FBlendMode; }

private:
    TBlendMode FBlendMode = bmStandard;
    std::string FBlendModeName;
};

// The face of a falloff-shape button: its curve (the button's "airMap" property) in the grey-text
// colour when disabled, the highlight colour under the pointer, the window-text colour otherwise.
void DrawAirMapButton(TItemPicker* button, TMemoryGraphic& image);

// The curve editor of the air-map popup: a press or drag sets flatness (right half) and lift.
class TAirMapControl : public TGraphicControl {
public:
    explicit TAirMapControl(QWidget* parent = nullptr);
    void SetParams(TPaintAirMap map, float flat, float add);
    TPaintAirMap AirMap() const { return FAirMap; }
    void setAirMap(TPaintAirMap m) { SetParams(m, FFlat, FAdd); }
    float Flat() const { return FFlat; }
    void setFlat(float v) { SetParams(FAirMap, v, FAdd); }
    float Add() const { return FAdd; }
    void setAdd(float v) { SetParams(FAirMap, FFlat, v); }
    TPaintAirMapType AirMapType = pamt4;
    std::function<void()> OnChange;
    const TMemoryGraphic& Image() const { return FImage; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void DrawImages();
    void dragTo(QPointF p);
    TMemoryGraphic FImage;
    TPaintAirMap FAirMap = pamLinear;
    float FFlat = 0, FAdd = 0;
    bool FDragging = false;
};

class TAirMapDropDown : public TItemPicker {
public:
    explicit TAirMapDropDown(QWidget* parent = nullptr);
    ~TAirMapDropDown() override;

    TPaintAirMapType AirMapType() const { return FAirMapType; }
    void setAirMapType(TPaintAirMapType t);
    TPaintAirMap AirMap() const { return FAirMap; }
    void setAirMap(TPaintAirMap m);
    // Percent 0..100.
    float Flat() const { return FNumFlat.Value(); }
    void setFlat(float v);
    float Add() const { return FNumAdd.Value(); }
    void setAdd(float v);

    TPopupBaseForm* PopupForm() const { return FPopupForm; }
    TAirMapControl* CurveControl() const { return FAirMapControl; }
    // The map buttons of the open popup (nullptr when closed or not in the layout).
    TItemButton* MapButton(TPaintAirMap m) const;
    TNumMngr& NumFlat() { return FNumFlat; }
    TNumMngr& NumAdd() { return FNumAdd; }

protected:
    void UpdateWork() override;
    bool DoPopup(int value) override;
    int GetItemValue() const override { return FAirMap; }
    void mousePressEvent(QMouseEvent* e) override;

private:
    bool CreatePopupForm();
    void DestroyPopupForm();
    enum class EParam { Flat, Add, Curve, Button };
    void ParameterChange(EParam from, TItemButton* button = nullptr);
    void PopupFormOpen();
    void PopupFormClose();
    void DrawMapButton(TItemPicker* button, TMemoryGraphic& image);

    TPaintAirMapType FAirMapType = pamt4;
    TPaintAirMap FAirMap = pamLinear;
    TPaintAirMap FOldAirMap = pamLinear;
    float FOldFlat = 0, FOldAdd = 0;
    QPointer<TPopupBaseForm> FPopupForm;
    bool FParameterUpdate = false;
    TItemButton* FButtons[kPaintAirMapCount] = {};
    TNumMngr FNumFlat, FNumAdd;
    TkVGlyphLabel* FLblFlat = nullptr;
    TkVGlyphLabel* FLblAdd = nullptr;
    TNumLabelEdit* FEdtFlat = nullptr;
    TNumLabelEdit* FEdtAdd = nullptr;
    TAirMapControl* FAirMapControl = nullptr;
};
