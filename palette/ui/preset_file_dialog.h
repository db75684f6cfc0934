// "プリセットファイルの編集": two preset set files of one kind side by side, each with its list,
// path, preview and menu, to copy items between them, delete them, and open, append, revert and
// save either set. The sets are the dialog's own: the palette's sets stay as they are, and what
// is saved here reaches the palette only when it loads the file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/list_view_geometry.h"
#include "controls/ui/base_form.h"
#include "palette/tool_presets.h"

class QAction;
class QListWidget;
class QMenu;
class QWidget;
class TDropDownMenu;
class TkVListView;
class TPathLabel;

class TFormPresetFile : public TDialogBaseForm {
public:
    enum eSide : uint8_t { sdLeft, sdRight };
    // Asks for a set file to open (save false) or to save to; false when cancelled.
    using TAskFile = std::function<bool(ePresetSet set, bool save, std::string& path)>;

    explicit TFormPresetFile(TAskFile askFile, QWidget* parent = nullptr);
    ~TFormPresetFile() override;

    // The kind shown (kPresetSetCount before the first page).
    int Type() const { return FType; }
    // Shows the page of a kind; nothing when it is already shown.
    void ShowPage(ePresetSet type);
    QListWidget* LstPage() const { return FLstPage; }
    TkVListView* ListView(eSide side) const { return FSides[side].list; }
    QWidget* Preview(eSide side) const { return FSides[side].preview; }
    TPathLabel* PathLabel(eSide side) const { return FSides[side].path; }
    TDropDownMenu* MenuButton(eSide side) const { return FSides[side].menu; }
    CPresetMngrBase& Set(eSide side, ePresetSet type);

    QMenu* Popup() const { return FPopup; }
    // The menu as it opens for a side's list.
    void PopupPopup(eSide side);
    QAction *MenuItemDuplicate = nullptr, *MenuItemDelete = nullptr;
    QAction* MenuDisp[kListViewTypeCount] = {};
    QAction *MenuSetRevert = nullptr, *MenuSetAppend = nullptr, *MenuSetSave = nullptr, *MenuSetOpen = nullptr;

protected:
    void wheelEvent(QWheelEvent* e) override;

private:
    struct SSide;
    void MenuClick(QAction* sender);
    void ListChange();
    void ShowSide(eSide side);
    bool LoadSet(SSide& side, const std::string& path, bool append);
    bool SaveSet(SSide& side, const std::string& path);

    struct SSide {
        std::unique_ptr<class CPenMethodMngr> brushes;
        std::unique_ptr<class CPenShapeMngr> nibs;
        std::unique_ptr<class TSwatchMngr> swatches;
        std::unique_ptr<class CGradMngr> gradients;
        std::unique_ptr<class CToneMngr> tones;
        TkVListView* list = nullptr;
        QWidget* preview = nullptr;
        TPathLabel* path = nullptr;
        TDropDownMenu* menu = nullptr;
        QRect listBox, previewBox;
        TListViewType layout = lvListS;
        // The nib image the nib preview points into.
        std::vector<uint8_t> nibBlock;
    };

    TAskFile FAskFile;
    int FType = kPresetSetCount;
    QListWidget* FLstPage = nullptr;
    QMenu* FPopup = nullptr;
    std::array<SSide, 2> FSides;
    int FLastMenu = -1;
};

// Opens the dialog modally over parent.
void ShowEditPresetFileDialog(QWidget* parent, TFormPresetFile::TAskFile askFile);
