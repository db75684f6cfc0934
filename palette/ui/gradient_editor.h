// The gradient editor: the palette's gradient set in a list, the selected gradient's stops on the
// stop bar with the selected stop ("制御点") and, for a united pair, its second stop ("結合点"),
// the gradient's name and shape, and a preview. Stop edits go into the list's working gradient
// and reach the preset on Apply; shape edits reach the set at once (a gradient's own shape, or
// the shape shared by every gradient without one).
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "brush/gradation.h"
#include "controls/num_mngr.h"
#include "palette/ui/preset_editor_base.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class CGradMngr;
class TGradientEdit;
class TGradientListView;
class TGradientPreview;
class TGraphicTrackbar;
class TNumEdit;
class TPickerColorCell;
class TDropDownMenu;

// The drawing colours the stop bar shows for stops that follow them (0x00RRGGBB words); the
// palette installs them while it lives, black on white without.
void SetGradientEditorColours(std::function<std::pair<uint32_t, uint32_t>()> colours);

class TFormGradEditor : public TFormPresetEditor {
public:
    explicit TFormGradEditor(CGradMngr& mngr, QWidget* parent = nullptr);
    ~TFormGradEditor() override;

    TkVListView* ListView() const override;
    TGradientListView* GradList() const { return FGradList; }
    TGradientEdit* GradEdit() const { return FGradEdit; }
    TGradientPreview* Preview() const { return FGradPreview; }

    void ButtonOKClick() override;
    SGradAttr GetAttrFromControls() const;
    void SetAttrToControls(const SGradAttr& a);
    // The stop controls from the stop bar.
    void GradEditChange();

    // The controls, for the window's own use and for tests that drive it.
    QLineEdit* EdtName = nullptr;
    QComboBox* CmbType = nullptr;
    TNumMngr NumRepeat, NumPosition, NumLOpaque, NumROpaque;
    TNumEdit *EdtRepeat = nullptr, *EdtPosition = nullptr, *EdtLOpaque = nullptr, *EdtROpaque = nullptr;
    QCheckBox *ChkInfinity = nullptr, *ChkAround = nullptr, *ChkUnique = nullptr;
    QRadioButton *RadLFixed = nullptr, *RadLFore = nullptr, *RadLBack = nullptr;
    QRadioButton *RadRFixed = nullptr, *RadRFore = nullptr, *RadRBack = nullptr;
    TPickerColorCell *FColorCellL = nullptr, *FColorCellR = nullptr;
    TGraphicTrackbar *FTrkLOpaque = nullptr, *FTrkROpaque = nullptr;
    QPushButton *BtnCenter = nullptr, *BtnUnionL = nullptr, *BtnUnionR = nullptr, *BtnDisunion = nullptr,
                *BtnFlip = nullptr, *BtnSplit = nullptr;
    TDropDownMenu *DropPosition = nullptr, *DropColor = nullptr;
    QGroupBox *GrpControl = nullptr, *GrpRColor = nullptr;
    QMenu *PopSplit = nullptr, *PopPosition = nullptr, *PopColor = nullptr;
    // ActSplit2 .. ActSplit10 at 2 .. 10, ActSplit (custom) at 0.
    QAction* ActSplit[11] = {};
    QAction *ActUnionL = nullptr, *ActUnionR = nullptr, *ActDisunion = nullptr;
    QAction *ActCopyL1 = nullptr, *ActCopyR1 = nullptr, *ActCopyL2 = nullptr, *ActCopyR2 = nullptr;
    QAction *ActExchangeL1 = nullptr, *ActExchangeR1 = nullptr, *ActExchangeL2 = nullptr, *ActExchangeR2 = nullptr;

    // Runs a split of the stretch right of the selected stop into n parts (0: ask).
    void ActSplitExecute(int n);
    void ActUnionLExecute();
    void ActUnionRExecute();
    void ActDisunionExecute();
    enum eCopy : uint8_t { cpL1, cpR1, cpL2, cpR2 };
    void ActCopyExecute(eCopy which, bool exchange);

protected:
    void BeforeShowModal() override;
    void AfterShowModal() override;
    int PresetSet() const override { return psGradients; }

private:
    enum eSender : uint8_t {
        vsOther, vsName, vsPosition, vsColorL, vsRadLFixed, vsRadLFore, vsRadLBack, vsNumLOpaque, vsTrkLOpaque,
        vsColorR, vsRadRFixed, vsRadRFore, vsRadRBack, vsNumROpaque, vsTrkROpaque, vsType, vsAround, vsRepeat,
        vsInfinity, vsUnique, vsGradEdit
    };
    void buildControls();
    void buildActions();
    void ListViewChange();
    void ValueChange(eSender sender);
    void updateActions();
    void refreshPreview();

    bool FValueUpdate = false;
    bool FDestroying = false;
    CGradMngr& FGradMngr;
    TGradientEdit* FGradEdit = nullptr;
    TGradientListView* FGradList = nullptr;
    TGradientPreview* FGradPreview = nullptr;
    QWidget *FBoxFore1 = nullptr, *FBoxBack1 = nullptr, *FBoxFore2 = nullptr, *FBoxBack2 = nullptr;
    QLabel *FStaticName = nullptr, *FStaticPosition = nullptr, *FStaticLOpaque = nullptr, *FStaticROpaque = nullptr;
    QLabel *FUnitPosition = nullptr, *FUnitLOpaque = nullptr, *FUnitROpaque = nullptr;
};

// The entry points the gradient list's create and edit commands call; true when "閉じる(&C)"
// closed the editor.
bool EditGradientItem();
bool CreateGradientItem(TGradientListView* list);
