// The owner-drawn button of the user interface: an icon part and an optional drop-arrow part, a
// hover look per part, a "down" state shared by a group of sibling pickers, and a hook that opens a
// popup. The plain button (its owner draws the content), the tool-glyph button and the picture
// button derive from it, as do the drop-downs of controls/ui/item_dropdowns.h.
#pragma once

#include <QPointer>

#include <functional>

#include "controls/appearance.h"
#include "controls/glyph_manager.h"
#include "controls/memory_graphic.h"
#include "controls/ui/graphic_control.h"

class QMenu;

enum TItemPickerType : uint8_t { ipIcon, ipDrop, ipIconDrop };
enum TItemPickerPart : uint8_t { ippOuter, ippInner, ippIcon, ippDrop };
using TItemPickerParts = uint8_t;  // bit per part
inline constexpr TItemPickerParts PartBit(TItemPickerPart p) { return TItemPickerParts(1u << p); }

// Runs a popup menu at a screen point and returns the action chosen (nullptr for none). Tests put
// in their own to choose without a nested loop.
using TMenuExecutor = std::function<QAction*(QMenu& menu, QPoint screen)>;
void SetMenuExecutor(TMenuExecutor exec);
QAction* ExecPopupMenu(QMenu& menu, QPoint screen);

class TItemPicker : public TGraphicControl {
public:
    explicit TItemPicker(QWidget* parent = nullptr);

    TItemPickerType PickerType() const { return FType; }
    void setPickerType(TItemPickerType t);
    bool AllowAllUp() const { return FAllowAllUp; }
    virtual void setAllowAllUp(bool v);
    int GroupIndex() const { return FGroupIndex; }
    virtual void setGroupIndex(int v);
    // A picker outside any group never reports down.
    virtual bool Down() const { return FGroupIndex != 0 && FDown; }
    virtual void setDown(bool v);
    bool Popup() const { return FPopup; }
    TItemPickerParts Hover() const { return FHover; }
    // The modifier keys held at the last press (Alt cycles a tool button's details).
    Qt::KeyboardModifiers PressModifiers() const { return FPressModifiers; }
    void setReadOnly(bool v) override;
    QMenu* PopupMenu = nullptr;

    TItemPickerPart GetAreaType(int x, int y) const;
    const QRect& IconRect() const { return FIconRect; }
    const QRect& DropRect() const { return FDropRect; }
    const TMemoryGraphic& Image() const { return FImage; }

    std::function<void()> OnDown;
    std::function<void()> OnChange;
    std::function<void(TItemPicker*, TMemoryGraphic&)> OnOwnerDraw;

    // The three redraw steps.
    void Redraw();

protected:
    virtual void UpdateColors();
    virtual void DrawImages();
    // Opens the popup for the item value; the result says whether the picker keeps its open look.
    virtual bool DoPopup(int value);
    virtual void PopupClosed();
    virtual int GetItemValue() const { return -1; }
    virtual void UpdateWork();
    // Runs the popup menu of a glyph or picture button below the control.
    bool PopupMenuBelow();

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;
    void MouseEnterNotify() override;
    void MouseLeaveNotify() override;
    void Layout();
    // The siblings of the same group.
    template <class F>
    void ForEachGroupSibling(F f);

    TMemoryGraphic FImage, FWork;
    TItemPickerType FType = ipIcon;
    bool FToolIcon = false;
    bool FAllowAllUp = false;
    int FGroupIndex = 0;
    bool FDown = false;
    bool FUpdateDown = false;
    QRect FIconRect, FDropRect;
    bool FMargin = false;
    bool FPopup = false;
    TItemPickerParts FHover = 0;
    TColor32 FEdgeColor{}, FIconGlyph{}, FIconBack{}, FDropGlyph{}, FDropBack{};
    bool FPressed = false;
    Qt::KeyboardModifiers FPressModifiers;
};

// A button whose owner draws the content.
class TItemButton : public TItemPicker {
public:
    explicit TItemButton(QWidget* parent = nullptr) : TItemPicker(parent) {}
};

// A tool glyph in three looks.
class TkVGlyphButton : public TItemPicker {
public:
    explicit TkVGlyphButton(QWidget* parent = nullptr);
    TkVGlyphType GlyphType() const { return FGlyphType; }
    void setGlyphType(TkVGlyphType g);

protected:
    void UpdateColors() override;
    void UpdateWork() override;
    bool DoPopup(int value) override;

private:
    TkVGlyphType FGlyphType = kgPencil4;
    const TMemoryGraphic* FGlyphImage = nullptr;
};

// A picture; its highlighted and disabled looks are tinted from it.
class TkVImageButton : public TItemPicker {
public:
    explicit TkVImageButton(QWidget* parent = nullptr);
    // Pixels top-down with alpha (a picture of the resources).
    void SetImage(const TColor32* pixels, int32_t width, int32_t height);
    void SetImage(const QImage& img);

protected:
    void UpdateColors() override;
    void UpdateWork() override;
    bool DoPopup(int value) override;

private:
    TMemoryGraphic FImageNormal, FImageActive, FImageDisabled;
    const TMemoryGraphic* FIconImage = &FImageNormal;
};
