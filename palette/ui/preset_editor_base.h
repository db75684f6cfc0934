// The common window of the preset editors (brushes and nibs, screen tones, gradients): the set's
// items in a list on the left, the editing area and a live preview beside it, the set's file in a
// path label with its modified mark, and one menu with the item commands, the list layouts and the
// set commands. Edits go into a private copy; only Apply writes it back into the set, through the
// palette's own manager, so every list on that set sees the change at once. Apply never closes the
// window; "閉じる(&C)" does, and the editor's entry function then answers true.
#pragma once

#include <QRect>

#include <functional>
#include <memory>
#include <string>

#include "controls/list_view_geometry.h"
#include "controls/ui/base_form.h"
#include "palette/tool_presets.h"

class QAction;
class QMenu;
class TMTC;
class TDropDownMenu;
class TkVListView;
class TPathLabel;
class TPenMethodListView;
class TMTC;

// What the editors need of the palette: its sets, the list whose brush is being painted with, the
// set file dialog and what follows a set loaded from an editor. The palette registers it while it
// lives; the editors' entry functions do nothing without it.
struct SPresetEditorContext {
    TToolPresets* presets = nullptr;
    // The palette's brush list: the brush editor starts from its working brush.
    TPenMethodListView* brushList = nullptr;
    std::function<bool(ePresetSet set, bool save, std::string& path)> askFile;
    // The image open dialog (icons, image nibs and bitmap tones), starting in the load folder.
    std::function<bool(std::string& path)> askImageFile;
    // A set was loaded (appended when append) in an editor: the palette's panes show it.
    std::function<void(ePresetSet set, bool append)> afterLoad;
    // An item was applied in an editor: the palette takes it up when it is the one it uses.
    std::function<void(ePresetSet set)> afterApply;
    // The drawing colour (0x00RRGGBB) the sample strokes are painted in.
    std::function<uint32_t()> drawColor;
    // The composite of the active document (for the image nib and tone made from it); nullptr
    // without one.
    std::function<const TMTC*()> documentImage;
    // The file name of the active document, without folder and extension.
    std::function<std::string()> documentName;
};
void SetPresetEditorContext(const SPresetEditorContext* ctx);
const SPresetEditorContext* PresetEditorContext();

// Tells the user the image file at path could not be opened as the editor needs it.
void WarnImageNotOpened(const std::string& path);
// The picture of the image file at path for an editor (icons, nib shapes, tones); nullptr after
// the warning when it cannot be read.
std::unique_ptr<TMTC> LoadEditorImage(const std::string& path);

class TFormPresetEditor : public TDialogBaseForm {
public:
    // The designed client area.
    static constexpr int kClientW = 608, kClientH = 448;

    explicit TFormPresetEditor(QWidget* parent = nullptr);
    ~TFormPresetEditor() override;

    // BeforeShowModal, the modal loop, AfterShowModal; kModalOk when "閉じる(&C)" closed it.
    int ShowModal();

    virtual TkVListView* ListView() const { return nullptr; }
    // The file of the edited set; empty before the editor knows its set.
    virtual std::string Path() const;
    virtual void UpdatePathLabel();

    TPathLabel* PathLabel() const { return FLblPath; }
    TDropDownMenu* MenuButton() const { return FMenu; }
    QMenu* Popup() const { return FPopup; }
    QAction* MenuItemDuplicate() const { return FMenuItemDuplicate; }
    QAction* MenuItemDelete() const { return FMenuItemDelete; }
    QAction* MenuDisp(TListViewType t) const { return FMenuDisp[t]; }
    QAction* MenuSetRevert() const { return FMenuSetRevert; }
    QAction* MenuSetAppend() const { return FMenuSetAppend; }
    QAction* MenuSetSave() const { return FMenuSetSave; }
    QAction* MenuSetOpen() const { return FMenuSetOpen; }

    // Apply: the field being typed in commits, the path label is marked modified and Apply is
    // disabled. Subclasses write their item after this.
    virtual void ButtonOKClick();
    void MenuItemDuplicateClick();
    void MenuItemDeleteClick();
    // Sets the list's layout when the list offers it.
    void MenuDispClick(TListViewType t);
    // Enables and checks the menu's items as the list and the set stand.
    void PopupPopup();
    // Revert (to the set's last file), append or replace from a chosen file; save to a chosen file.
    void MenuSetLoadClick(QAction* sender);
    void MenuSetSaveClick();
    // Every edit enables Apply; a change of item disables it.
    void setApplyEnabled(bool on);

protected:
    virtual void BeforeShowModal() {}
    virtual void AfterShowModal() {}
    // The set the editor works on; none (kPresetSetCount) before it knows it.
    virtual int PresetSet() const { return kPresetSetCount; }

    void wheelEvent(QWheelEvent* e) override;

    // The slots the subclasses place their list, preview and editing area on.
    QRect BoxListView;
    QRect BoxPreview;
    QRect BoxEdit;

private:
    TPathLabel* FLblPath;
    TDropDownMenu* FMenu;
    QMenu* FPopup;
    QAction* FMenuItemDuplicate;
    QAction* FMenuItemDelete;
    QAction* FMenuDisp[kListViewTypeCount] = {};
    QAction* FMenuSetRevert;
    QAction* FMenuSetAppend;
    QAction* FMenuSetSave;
    QAction* FMenuSetOpen;
};
