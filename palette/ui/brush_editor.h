// The brush editor: the palette's brush set in a list, three pages (the brush type frame, the nib
// frame and the stroke options) and a sample stroke painted by the brush's engine; or, as the nib
// editor, the nib set with only the nib frame and the nib's picture. Every edit goes into a
// private working brush; Apply writes it into the selected preset, and the palette's brush that
// paints follows when it is that preset.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "palette/ui/preset_editor_base.h"

class CPenMethodMngr;
class CPenShapeMngr;
class QCheckBox;
class TBrushStrokePreview;
class TEditorValueRow;
class TFramePenMtdEditor;
class TFramePenNibEditor;
class TGraphicTabControl;
class TPaintParam;
class TPenMethodListView;
class TPenNibListView;
class TPenNibPreview;

enum TBrushEditorType : uint8_t { beCreatePenMtd, beCreatePenNib, beEditPenMtd, beEditPenNib };

// The "ストロークオプション" page: hand-shake correction and curve interpolation of the current
// engine's brushes (disabled for the older engines, whose brushes keep their mode's values).
class TFrameStrokeOpt : public QWidget {
public:
    explicit TFrameStrokeOpt(QWidget* parent = nullptr);
    ~TFrameStrokeOpt() override;
    bool GetPaintParam(TPaintParam* p);
    bool SetPaintParam(const TPaintParam* p);
    void UpdateControls(uint8_t mode);
    void SetControlEnabled(bool on);
    std::function<void()> OnChange;
    TEditorValueRow& SmoothLevel() { return *FSmoothLevel; }
    QCheckBox* CheckInterpolate() const { return FCheckInterpolate; }

private:
    std::unique_ptr<TEditorValueRow> FSmoothLevel;
    QCheckBox* FCheckInterpolate;
};

class TFormBrushEditor : public TFormPresetEditor {
public:
    explicit TFormBrushEditor(QWidget* parent = nullptr);
    ~TFormBrushEditor() override;

    TBrushEditorType EditorType() const { return FEditorType; }
    void setEditorType(TBrushEditorType t);

    TkVListView* ListView() const override;
    std::string Path() const override;
    void UpdatePathLabel() override;
    void ButtonOKClick() override;

    TPenMethodListView* PenMtdList() const { return FPenMtdList; }
    TPenNibListView* PenNibList() const { return FPenNibList; }
    TFramePenMtdEditor* GrpPenMtd() const { return FGrpPenMtd; }
    TFramePenNibEditor* GrpPenNib() const { return FGrpPenNib; }
    TFrameStrokeOpt* GrpStrokeOpt() const { return FGrpStrokeOpt; }
    TGraphicTabControl* Tab() const { return FTab; }
    TBrushStrokePreview* StrokePreview() const { return FStrokePreview; }
    TPenNibPreview* NibPreview() const { return FPenNibPreview; }
    const TPaintParam& WorkParam() const { return *FPaintParam; }

    void TabChange();
    void PenMethodListChange();
    void PenNibListChange();
    void FrameValueChange();

protected:
    int PresetSet() const override;
    void BeforeShowModal() override;
    void AfterShowModal() override;

private:
    bool brushMode() const { return FEditorType == beCreatePenMtd || FEditorType == beEditPenMtd; }
    void refreshPreviews();

    CPenMethodMngr* FPenMtdMngr = nullptr;
    CPenShapeMngr* FPenNibMngr = nullptr;
    TPenMethodListView* FPenMtdList = nullptr;
    TPenNibListView* FPenNibList = nullptr;
    std::unique_ptr<TPaintParam> FPaintParam;
    TPenNibPreview* FPenNibPreview = nullptr;
    TBrushStrokePreview* FStrokePreview = nullptr;
    TGraphicTabControl* FTab = nullptr;
    TFramePenMtdEditor* FGrpPenMtd = nullptr;
    TFramePenNibEditor* FGrpPenNib = nullptr;
    TFrameStrokeOpt* FGrpStrokeOpt = nullptr;
    QRect BoxTab;
    TBrushEditorType FEditorType = TBrushEditorType(255);
    bool FValueUpdate = false;
};

// The editors' entry points as the preset lists call them: the editor runs modally on the
// palette's sets and answers whether "閉じる(&C)" closed it. The create forms first append a copy
// of the selected item (or of nib) and select it, so the editor opens on the copy.
bool EditPenMethodItem();
bool CreatePenMethodItem(TPenMethodListView& list);
bool EditPenNibItem();
bool CreatePenNibItem(TPenNibListView& list, const class CPenShapeObj* nib);
