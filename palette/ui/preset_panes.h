// The palette's preset panes: the brush set and the nib set (lists with new and delete buttons)
// and the swatches. They show the palette's own sets and hand what the user picks to the palette
// through hooks: a brush becomes the brush that paints (its mode's tool is chosen), a nib goes
// into that brush, a swatch becomes the drawing colour.
#pragma once

#include <functional>

#include "controls/ui/dock_view.h"

class TDropGlyphButton;
class TPenMethodListView;
class TPenNibListView;
class TSwatchListView;
class CPenMethodMngr;
class CPenShapeMngr;
class TSwatchMngr;

class TBrushPane : public TCustomDockView {
public:
    explicit TBrushPane(QWidget* parent = nullptr);

    TPenMethodListView* List() const { return FList; }
    TDropGlyphButton* NewButton() const { return FBtnNew; }
    TDropGlyphButton* DeleteButton() const { return FBtnDel; }
    // Whether the set may be edited now (no document, or one that accepts edits).
    std::function<bool()> allowed;
    void BtnNewClick();
    // Asks "選択された%sを削除してよろしいですか？" first unless alt is held.
    void BtnDelClick(bool alt);
    void UpdateButtons();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TPenMethodListView* FList = nullptr;
    TDropGlyphButton* FBtnNew = nullptr;
    TDropGlyphButton* FBtnDel = nullptr;
};

class TPenNibPane : public TCustomDockView {
public:
    explicit TPenNibPane(QWidget* parent = nullptr);

    TPenNibListView* List() const { return FList; }
    TDropGlyphButton* NewButton() const { return FBtnNew; }
    TDropGlyphButton* DeleteButton() const { return FBtnDel; }
    std::function<bool()> allowed;
    // The nib a new one starts from (the selected brush's own nib); the selected nib without it.
    std::function<bool(class CPenShapeObj& out)> seedNib;
    void BtnNewClick();
    void BtnDelClick(bool alt);
    void UpdateButtons();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    TPenNibListView* FList = nullptr;
    TDropGlyphButton* FBtnNew = nullptr;
    TDropGlyphButton* FBtnDel = nullptr;
};

// The swatch list with its new and delete buttons. New appends the colour the list asks for (the
// drawing colour, through the list's OnPutItem) or a swatch of any swatch list dropped on it; delete
// takes only swatches of this list dragged onto it, so it is enabled only while one is dragged.
class TSwatchPane : public TCustomDockView {
public:
    explicit TSwatchPane(QWidget* parent = nullptr);
    TSwatchListView* List() const { return FList; }
    TDropGlyphButton* NewButton() const { return FBtnNew; }
    TDropGlyphButton* DeleteButton() const { return FBtnDel; }
    // Whether swatches may be picked, added or removed now (not while the bound document is
    // transformed); always without it. A swatch picked while a text is edited colours the text.
    std::function<bool()> allowed;
    void BtnNewClick();
    // The pane follows allowed; call it when the answer may have changed.
    void UpdateButtons();

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    bool ok() const { return !allowed || allowed(); }

    TSwatchListView* FList = nullptr;
    TDropGlyphButton* FBtnNew = nullptr;
    TDropGlyphButton* FBtnDel = nullptr;
};
