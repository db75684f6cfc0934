// The colour pane of the tool palette: a second view of the palette's colour pair, a colour
// sampler of four kinds, and three number fields for the components of the sampler's model.
// Every colour change, wherever it starts, ends in UpdateColorView, which brings all colour
// controls into line and hands the colours to the stroke, the gradients and the profile.
#pragma once

#include <QWidget>

#include <array>

#include "controls/color_model.h"
#include "controls/num_mngr.h"

class CAppProfile;
class QLabel;
class QMenu;
class TColorPickerView;
class TkVGlyphButton;
class TNumLabelEdit;
class TToolForm;
class TTwinColorCell;

class TColorPane : public QWidget {
public:
    // The pane's size, and the height it may grow to: the sampler takes the height it is given.
    static constexpr int kWidth = 210, kHeight = 96, kMaxHeight = 266;
    // The component fields' width by design.
    static constexpr int kFieldWidth = 28;
    TColorPane(TToolForm& palette, QWidget* parent);
    ~TColorPane() override;

    // Senders of ChangeColor.
    enum ESender { scToolCell, scColorCell, scSampler, scNumCol1, scNumCol2, scNumCol3, scStroke };
    void ChangeColor(ESender sender);
    void UpdateColorView();

    // Sampler kind 0 area and bar, 1 sliders, 2 ring and area, 3 wheel and bar; from a button
    // (which may cycle the space with Alt) or a menu.
    void SetColSampKind(int kind, TkVGlyphButton* sender);
    void ColSpaceChange(TColorPickerSpace space);
    void ToggleColSampChgS();
    // The sampler as the profile keeps it (kind, space, whether the bars follow the colour); a
    // stored kind or space out of its table leaves the sampler as it is.
    void LoadSampler(const CAppProfile& p);
    void SaveSampler(CAppProfile& p) const;

    TTwinColorCell* ColorCell() const { return FColorCell; }
    TColorPickerView* Sampler() const { return FColSamp; }
    TkVGlyphButton* SamplerButton(int kind) const { return FKindButtons[size_t(kind)]; }
    TNumMngr& NumCol(int i) { return FNumCol[size_t(i)]; }
    TNumLabelEdit* EdtCol(int i) const { return FEdtCol[size_t(i)]; }
    QLabel* LblCol(int i) const { return FLblCol[size_t(i)]; }
    QMenu* SpaceMenu() const { return FPopColSamp; }
    QMenu* PaneMenu() const { return FPopColor; }
    TColorPickerSpace ColSpace(int kind) const { return FColSpaces[size_t(kind)]; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void BuildMenus();
    void PreparePaneMenu(bool paneMenu);

    TToolForm& FPalette;
    TTwinColorCell* FColorCell;
    TColorPickerView* FColSamp;
    std::array<TkVGlyphButton*, 4> FKindButtons{};
    std::array<TNumMngr, 3> FNumCol;
    std::array<TNumLabelEdit*, 3> FEdtCol{};
    std::array<QLabel*, 3> FLblCol{};
    std::array<TColorPickerSpace, 4> FColSpaces{cpHSV, cpRGB, cpHSL, cpSHL};
    QMenu* FPopColSamp = nullptr;
    QMenu* FPopColor = nullptr;
    bool FColorUpdate = false;
};
