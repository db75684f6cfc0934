// The preset popup: a small resizable window that opens under a compact preset list (or from a
// palette button) and shows the whole set in a full list, to pick, create, copy, delete or edit a
// preset, change the list's layout and revert, extend, save or replace the set. The gradient and
// tone popups add a preview strip and the attribute row of the working gradient or tone. The
// popup's list works on the opener's set, so both always agree; the opener keeps the pick when
// the popup closes accepted and takes its old selection back otherwise.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>
#include <string>

#include "controls/appearance.h"
#include "controls/list_view_geometry.h"
#include "controls/num_mngr.h"
#include "controls/ui/popup_base_form.h"
#include "palette/tool_presets.h"

class QMenu;
class QAction;
class TkVListView;
class TkVGlyphButton;
class TkVGlyphLabel;
class TNumLabelEditPopup;
class TPenMethodListView;
class TPenNibListView;
class TSwatchListView;
class TGradientListView;
class TToneListView;
class CPenMethodMngr;
class CPenShapeMngr;
class CPenShapeObj;
class TSwatchMngr;
class CGradMngr;
class CToneMngr;

// The palette's whole-set operations as the popups reach them.
enum ePresetSetCommand : uint8_t { pscRevert, pscAppend, pscSave, pscReplace };
struct SPresetSetCommands {
    // The file the set was last loaded from or saved to ("" for none).
    std::function<std::string(ePresetSet set)> path;
    // Runs a command (the dialogs it needs included); true when the set changed or was written.
    std::function<bool(ePresetSet set, ePresetSetCommand cmd)> run;
};
// The palette installs its operations while it lives; without them the set entries do nothing.
void SetPresetSetCommands(SPresetSetCommands commands);

// Pixel heights of the preview strip by TPopupPreviewHeight; -4 gives back the strip's margin.
int PopupPreviewPixels(TPopupPreviewHeight h);

class TPresetPopupForm : public TPopupBaseForm {
public:
    // The sizing frame drawn around the client area, in pixels (the popup has no window-system
    // frame): a press on it drags the edge or corner under it.
    static constexpr int kFrame = 4;
    // How far along the frame from a corner a press takes the corner.
    static constexpr int kCornerReach = 16;
    // Height of the attribute row and preview strip of the gradient and tone popups.
    static constexpr int kStripHeight = 120;

    explicit TPresetPopupForm(QWidget* owner = nullptr);
    ~TPresetPopupForm() override;

    TkVListView* ListView() const { return FListView; }
    TkVListView* PopupListView() const override { return FListView; }
    int32_t PopupOldIndex() const override { return FOldIndex; }
    int32_t OldIndex() const { return FOldIndex; }
    void setOldIndex(int32_t i) { FOldIndex = i; }
    // The client area the list takes: left of the glyph column.
    QRect ListRect() const;
    QRect ClientRect() const;
    QSize ClientSize() const;
    void setClientSize(QSize s);
    bool UsePreview() const { return FSupportPreview && FPreviewHeight != pphNone; }
    bool SupportPreview() const { return FSupportPreview; }
    TPopupPreviewHeight PreviewHeight() const { return FPreviewHeight; }
    void setPreviewHeight(TPopupPreviewHeight h);
    bool DispAll() const { return FDispAll; }
    QMenu* Menu() const { return FMenu; }
    QWidget* Preview() const { return FPreview; }
    // Gradient popup controls (nullptr in the other popups).
    TNumMngr* NumGradRep() const { return FNumGradRep.get(); }
    TNumLabelEditPopup* EdtGradRep() const { return FEdtGradRep; }
    TkVGlyphButton* BtnGradLine() const { return FBtnGradLine; }
    TkVGlyphButton* BtnGradRad() const { return FBtnGradRad; }
    TkVGlyphButton* BtnGradCir() const { return FBtnGradCir; }
    TkVGlyphButton* BtnGradRet() const { return FBtnGradRet; }
    TkVGlyphButton* BtnGradInf() const { return FBtnGradInf; }
    TkVGlyphButton* BtnGradRemind() const { return FBtnGradRemind; }
    // Tone popup controls.
    TNumMngr* NumToneX() const { return FNumToneX.get(); }
    TNumMngr* NumToneY() const { return FNumToneY.get(); }
    TNumMngr* NumToneScl() const { return FNumToneScl.get(); }
    TkVGlyphButton* BtnToneInvert() const { return FBtnToneInvert; }

    // The attribute controls filled from the working gradient or tone.
    void ReadGradAttr();
    void ReadToneAttr();

    void LoadSettings() override;
    void SaveSettings() override;

    // The menu as it opens: entries captioned and enabled for the list and its set.
    void PresetPopupMenuPopup();
    // The entries' commands, also reached by tests without opening the menu.
    QAction* ItemAppend() const { return FItemAppend; }
    QAction* ItemDuplicate() const { return FItemDuplicate; }
    QAction* ItemDelete() const { return FItemDelete; }
    QAction* ItemEdit() const { return FItemEdit; }
    QAction* DispAllEntry() const { return FDispAllItem; }
    QAction* LayoutEntry(TListViewType t) const { return FLayoutItems[t]; }
    QAction* PreviewEntry(TPopupPreviewHeight h) const { return FPreviewItems[h]; }
    QAction* SetEntry(ePresetSetCommand c) const { return FSetItems[c]; }
    // The edges a press at pos (widget coordinates) drags: none off the sizing frame.
    Qt::Edges SizingEdges(QPoint pos) const;
    // Where the close and menu glyphs sit, in widget coordinates.
    QRect CloseGlyphRect() const;
    QRect MenuGlyphRect() const;

    // ---- creation and destruction, one pair per kind ----
    static TPresetPopupForm* CreatePenMethodPopup(TPenMethodListView* view, CPenMethodMngr* mngr);
    static TPresetPopupForm* CreatePenNibPopup(QWidget* control, CPenShapeMngr* mngr, const CPenShapeObj* item,
                                               int32_t index);
    static TPresetPopupForm* CreateSwatchPopup(TSwatchListView* view, TSwatchMngr* mngr);
    static TPresetPopupForm* CreateGradientPopup(TGradientListView* view, CGradMngr* mngr);
    static TPresetPopupForm* CreateTonePopup(TToneListView* view, CToneMngr* mngr);
    static void DestroyPenMethodPopup(QPointer<TPresetPopupForm>& form);
    static void DestroyPenNibPopup(QPointer<TPresetPopupForm>& form);
    static void DestroySwatchPopup(QPointer<TPresetPopupForm>& form);
    static void DestroyGradientPopup(QPointer<TPresetPopupForm>& form);
    static void DestroyTonePopup(QPointer<TPresetPopupForm>& form);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    enum eKind : uint8_t { pkOther, pkBrush, pkNib, pkSwatch, pkGradient, pkTone };
    void buildMenu();
    void placeList(TkVListView* list, eKind kind);
    void addStrip(bool gradient);
    void refreshPreview();
    void buildGradRow();
    void buildToneRow();
    // Places the list and the strip's row and preview for the client size.
    void layoutChildren();
    int stripHeight() const;
    void writeGradAttr();
    void writeToneAttr();
    void menuItemChange(QAction* a);
    void menuSetChange(ePresetSetCommand c);
    void storeListType() const;
    int32_t* profileListType() const;
    struct TSizeShort* profileSize() const;
    int32_t* profilePreviewType() const;
    void updateMinimumSize();

    eKind FKind = pkOther;
    TkVListView* FListView = nullptr;
    TGlyphState FCloseState = gsNone;
    bool FCloseDown = false;
    TGlyphState FArrowState = gsNone;
    int32_t FOldIndex = -1;
    bool FUseDispAll = false;
    bool FDispAll = false;
    bool FSupportPreview = false;
    TPopupPreviewHeight FPreviewHeight = pphDefault;
    QWidget* FPreview = nullptr;
    std::unique_ptr<TNumMngr> FNumGradRep;
    TkVGlyphLabel* FLblGradRep = nullptr;
    TNumLabelEditPopup* FEdtGradRep = nullptr;
    TkVGlyphButton *FBtnGradLine = nullptr, *FBtnGradRad = nullptr, *FBtnGradCir = nullptr, *FBtnGradRet = nullptr,
                   *FBtnGradInf = nullptr, *FBtnGradRemind = nullptr;
    std::unique_ptr<TNumMngr> FNumToneX, FNumToneY, FNumToneScl;
    TkVGlyphLabel *FLblToneScl = nullptr, *FLblToneX = nullptr, *FLblToneY = nullptr;
    TNumLabelEditPopup *FEdtToneScl = nullptr, *FEdtToneX = nullptr, *FEdtToneY = nullptr;
    TkVGlyphButton* FBtnToneInvert = nullptr;
    bool FReading = false;

    QMenu* FMenu = nullptr;
    QAction *FItemAppend = nullptr, *FItemDuplicate = nullptr, *FItemDelete = nullptr, *FItemEdit = nullptr,
            *FDispAllItem = nullptr;
    QAction* FLayoutItems[kListViewTypeCount] = {};
    QAction* FPreviewItems[4] = {};
    QAction* FSetItems[4] = {};
    // The edges being dragged, with the pointer and the window where the drag began.
    Qt::Edges FSizing;
    QPoint FSizingFrom;
    QRect FSizingStart;
    QWidget* FRow = nullptr;
};
