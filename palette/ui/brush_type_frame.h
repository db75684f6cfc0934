// The "ブラシ設定" page of the brush editor: the brush type within its engine generation, the
// name and icon, density, spacing, the three effect values of the type, and the pen pressure. It
// reads a brush into its controls and writes them back; every user edit raises OnChange.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "brush/paint_mode_tables.h"
#include "image/tmtc.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TEditorValueRow;
class TkVGlyphLabel;
class TNumEdit;
class TNumMngr;
class TPaintParam;
class TPressureGamma;

// A framed picture box: the icon of a brush or the image of a nib or tone, fitted and centred on
// the grey-text colour.
class TEditorImageBox : public QWidget {
public:
    explicit TEditorImageBox(QWidget* parent = nullptr);
    // nullptr clears it.
    void setImage(const TMTC* image);
    // A picture drawn by its owner into the box's inner area (cleared to grey first), again at every
    // size the box takes; nullptr clears it.
    void setDrawer(std::function<void(TMTC& work)> draw);
    bool hasImage() const { return FHas; }
    const TMTC& shown() const { return FWork; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void redraw();
    std::unique_ptr<TMTC> FImage;
    std::function<void(TMTC& work)> FDraw;
    TMTC FWork;
    bool FHas = false;
};

class TFramePenMtdEditor : public QWidget {
public:
    explicit TFramePenMtdEditor(QWidget* parent = nullptr);
    ~TFramePenMtdEditor() override;

    bool SetPaintParam(const TPaintParam* p);
    // Writes the controls into p. A change of brush type first gives p the new type's defaults,
    // keeping the gradient and tone use where the new type offers them; an unchanged type keeps
    // every value no control shows.
    bool GetPaintParam(TPaintParam* p);
    // The type of the chosen item at the frame's level (the pencil of the current engine at the
    // oldest level, which has no list).
    uint8_t GetSelectedMode() const;
    std::function<void()> OnChange;

    QComboBox* CmbType() const { return FCmbType; }
    QLineEdit* EdtName() const { return FEdtName; }
    TEditorValueRow& Density() { return *FDensity; }
    TEditorValueRow& Space() { return *FSpace; }
    TEditorValueRow& Effect(int i) { return *FEffect[i]; }
    QLabel* EffectLabel(int i) const;
    TNumMngr& NumGamma();
    TPressureGamma* PrsGamma() const { return FPrsGamma; }
    QCheckBox* ChkPrsRadius() const { return FChkPrsRadius; }
    QCheckBox* ChkPrsDensity() const { return FChkPrsDensity; }
    TkVGlyphLabel* LblPrsRadius() const { return FLblPrsRadius; }
    TkVGlyphLabel* LblPrsDensity() const { return FLblPrsDensity; }
    QPushButton* BtnIconLoad() const { return FBtnIconLoad; }
    QPushButton* BtnIconRemove() const { return FBtnIconRemove; }
    TEditorImageBox* IconBox() const { return FBoxIcon; }
    bool UserIcon() const { return FUserIcon; }
    TPaintLevel PaintLevel() const { return FPaintLevel; }

    void BtnIconLoadClick();
    void BtnIconRemoveClick();
    // The icon from a file (what the load button does after its dialog); false, with a warning and
    // nothing changed, when it cannot be read.
    bool LoadIcon(const std::string& path);

private:
    void FillTypeList(TPaintLevel level);
    void UpdateForMode(uint8_t mode);
    void setIcon(const TMTC* icon);
    void changed();

    QGroupBox* FGrpGeneral;
    QGroupBox* FGrpBrush;
    QGroupBox* FGrpPressure;
    QComboBox* FCmbType;
    QLineEdit* FEdtName;
    TEditorImageBox* FBoxIcon;
    QPushButton* FBtnIconLoad;
    QPushButton* FBtnIconRemove;
    std::unique_ptr<TEditorValueRow> FDensity, FSpace, FEffect[3];
    std::unique_ptr<TNumMngr> FNumGamma;
    TNumEdit* FEdtPrsGamma;
    TPressureGamma* FPrsGamma;
    TkVGlyphLabel* FLblPrsRadius;
    QCheckBox* FChkPrsRadius;
    TkVGlyphLabel* FLblPrsDensity;
    QCheckBox* FChkPrsDensity;
    std::unique_ptr<TMTC> FIconTC;
    bool FUserIcon = false;
    TPaintLevel FPaintLevel = pl5;
    bool FValueUpdate = false;
};
