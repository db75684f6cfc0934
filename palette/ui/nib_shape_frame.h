// The "ペン先設定" page of the brush editor and the whole editing area of the nib editor: radius
// (or an image nib and its scale), minimum radius, flattening, angle, the density falloff with its
// flat and lift values, and anti-aliasing. What is enabled, which falloff shapes are offered and
// the radius range follow the brush's mode.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

#include "brush/paint_mode_tables.h"
#include "image/channel.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TAirMapControl;
class TEditorImageBox;
class TEditorValueRow;
class TkVGlyphLabel;
class TItemButton;
class TNumEdit;
class TNumMngr;
class TPaintParam;
class TMTC;

class TFramePenNibEditor : public QWidget {
public:
    explicit TFramePenNibEditor(QWidget* parent = nullptr);
    ~TFramePenNibEditor() override;

    bool SetPaintParam(const TPaintParam* p);
    bool GetPaintParam(TPaintParam* p);
    void UpdateControls(const TPaintParam* p);
    // An image from a file or the document (nullptr removes the image nib); false when it cannot
    // be turned into a channel.
    bool SetShapeTC(const TMTC* image);
    // An image stored in a brush: width x height bytes, each 255 minus the channel. Data that does
    // not hold the whole image is refused with a warning and leaves a round nib.
    bool SetShapeData(const uint8_t* data, size_t size, int32_t width, int32_t height);
    std::function<void()> OnChange;

    TEditorValueRow& Radius() { return *FRadius; }
    TNumEdit* EdtScale() const { return FEdtScale; }
    TNumMngr& NumScale();
    TEditorValueRow& MinRad() { return *FMinRad; }
    TEditorValueRow& Aspect() { return *FAspect; }
    TEditorValueRow& Degree() { return *FDegree; }
    TEditorValueRow& Flat() { return *FFlat; }
    TEditorValueRow& Add() { return *FAdd; }
    TAirMapControl* AirMapControl() const { return FAirMapControl; }
    TItemButton* MapButton(TPaintAirMap m) const { return FButtons[m]; }
    QCheckBox* ChkAntiAlias() const { return FChkAntiAlias; }
    TkVGlyphLabel* LblAntiAlias() const { return FLblAntiAlias; }
    QPushButton* BtnShapeLoad() const { return FBtnShapeLoad; }
    QPushButton* BtnShapeCreate() const { return FBtnShapeCreate; }
    QPushButton* BtnShapeRemove() const { return FBtnShapeRemove; }
    QLabel* RadiusUnit() const;
    bool HasShapeImage() const { return FShapeCH != nullptr; }

    void BtnShapeLoadClick();
    void BtnShapeCreateClick();
    void BtnShapeRemoveClick();
    // The image nib from a file (the load button after its dialog); false, with a warning and
    // nothing changed, when it cannot be read.
    bool LoadShape(const std::string& path);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutButtons(const std::array<TPaintAirMap, 6>& order, int count);
    void shapeButtonDown(TItemButton* b);
    void curveChanged();
    void showImage();
    void showScale(bool scale);
    void changed();
    TPaintAirMap currentMap() const;

    QGroupBox* FGrpShape;
    QGroupBox* FGrpAirMap;
    QGroupBox* FGrpBitmap;
    std::unique_ptr<TEditorValueRow> FRadius, FMinRad, FAspect, FDegree, FFlat, FAdd;
    std::unique_ptr<TNumMngr> FNumScale;
    TNumEdit* FEdtScale;
    TAirMapControl* FAirMapControl;
    std::array<TItemButton*, kPaintAirMapCount> FButtons{};
    TEditorImageBox* FBoxShape;
    QPushButton* FBtnShapeLoad;
    QPushButton* FBtnShapeCreate;
    QPushButton* FBtnShapeRemove;
    TkVGlyphLabel* FLblAntiAlias;
    QCheckBox* FChkAntiAlias;
    std::unique_ptr<TChannel> FShapeCH;
    TPaintParamTypes FSupport = 0;
    bool FValueUpdate = false;
};
