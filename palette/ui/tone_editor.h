// The tone editor: the palette's screen tones in a list, the edited tone rebuilt privately on every
// change and previewed, written back over the selected tone on Apply. A tone is made from the
// pattern controls (dots or lines, named from its values unless the person names it) or from an
// image (a file or the active document), and has a scale, an offset and a negative flag.
#pragma once

#include <memory>

#include "palette/tone_editor_values.h"
#include "palette/ui/preset_editor_base.h"

class CPat8;
class CToneMngr;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TChannel;
class TEditorImageBox;
class TEditorValueRow;
class TNumEdit;
class TNumMngr;
class TTonePreview;
class TToneListView;

class TFormToneEditor : public TFormPresetEditor {
public:
    explicit TFormToneEditor(QWidget* parent = nullptr);
    ~TFormToneEditor() override;

    TkVListView* ListView() const override;
    void ButtonOKClick() override;

    TToneListView* ToneList() const { return FToneList; }
    TTonePreview* Preview() const { return FTonePreview; }
    const CPat8* ToneObj() const { return FToneObj.get(); }
    bool IsPatternTone() const { return FIsPat8Tone; }
    QLineEdit* EdtName() const { return FEdtName; }
    QLabel* StaticType() const { return FStaticType; }
    QComboBox* CmbType() const { return FCmbType; }
    QCheckBox* ChkInvert() const { return FChkInvert; }
    QCheckBox* ChkAutoName() const { return FChkAutoName; }
    TEditorValueRow& Density() { return *FDensity; }
    TEditorValueRow& Degree() { return *FDegree; }
    TEditorValueRow& Blur() { return *FBlur; }
    TEditorValueRow& LineWidth() { return *FLineWidth; }
    TNumMngr& NumScale() { return *FNumScale; }
    TNumMngr& NumLeft() { return *FNumLeft; }
    TNumMngr& NumTop() { return *FNumTop; }
    QPushButton* BtnShapeRemove() const { return FBtnShapeRemove; }
    TEditorImageBox* BoxShape() const { return FBoxShape; }

    // The selected tone into the controls (the list's change).
    void ListViewChange();
    // A control changed: the name follows when it is generated, the tone is built again.
    void ValueChange(bool nameTyped = false);
    // An image becomes the edited tone; false, nothing changed, when no pattern can be made of it.
    bool CreateBitmapTone(const TMTC* image, const std::string& name);
    bool LoadBitmap(const std::string& path);
    void BtnShapeRemoveClick();

protected:
    int PresetSet() const override { return psTones; }
    void BeforeShowModal() override;
    void AfterShowModal() override;

private:
    SToneEditorValues values() const;
    void UpdatePatternControls();
    void setRanges(const CPat8& tone);
    void showThumbnail();

    CToneMngr* FToneMngr = nullptr;
    TToneListView* FToneList = nullptr;
    TTonePreview* FTonePreview = nullptr;
    std::unique_ptr<CPat8> FToneObj;
    std::unique_ptr<TChannel> FToneCh;
    bool FIsPat8Tone = true;
    bool FValueUpdate = false;
    QLineEdit* FEdtName;
    QLabel* FStaticType;
    QComboBox* FCmbType;
    QCheckBox* FChkInvert;
    QCheckBox* FChkAutoName;
    std::unique_ptr<TNumMngr> FNumScale, FNumLeft, FNumTop;
    std::unique_ptr<TEditorValueRow> FDensity, FDegree, FBlur, FLineWidth;
    TEditorImageBox* FBoxShape;
    QPushButton* FBtnShapeLoad;
    QPushButton* FBtnShapeCreate;
    QPushButton* FBtnShapeRemove;
};

// A bitmap tone's picture into work, which it does not clear: the channel at its own size when it
// fits, else shrunk with its aspect kept until the limiting side fills work; centred. Full coverage
// shows black.
void DrawToneThumbnail(TMTC& work, const TChannel& ch);

bool EditToneItem();
bool CreateToneItem(TToneListView& list);
