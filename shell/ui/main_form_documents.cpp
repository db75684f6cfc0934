// The main window's entries of the File, Edit, Image, Layer, Selection and View menus that act on
// the active document: their update rules and what choosing them does, the document commands of
// the main window (new from the clipboard, size, resolution, canvas colour), the recent-file list
// and the status bar's popup menus.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>

#include <filesystem>

#include "base/profile.h"
#include "base/resource_strings.h"
#include "document/clipboard_exchange.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/layer_blend_table.h"
#include "image/tmtc.h"
#include "shell/command_table.h"
#include "shell/ui/image_size_dialog.h"
#include "shell/ui/jpeg_option_dialog.h"
#include "shell/ui/layer_option_dialog.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "shell/memory_readout.h"
#include "shell/ui/main_form.h"
#include "shell/ui/new_layer_dialog.h"
#include "shell/ui/progress_window.h"
#include "shell/ui/resolution_dialog.h"
#include "shell/ui/value_dialogs.h"

namespace {

// The command ids of the entries built here.
enum : int32_t {
    kNewFromCB = 17, kRevert = 24, kLyrSaveAs = 26, kSaveAuto = 27,
    kCut = 50, kCopyLayer = 51, kCopyImage = 52, kPasteNew = 53, kFill = 54, kDelete = 55, kDens2A = 56, kUndoClear = 57,
    kImgSize = 64, kImgTrim = 65, kImgReso = 66, kCanvasCol = 67, kImgFlipH = 68, kImgFlipV = 69, kImgRot90 = 70,
    kImgRot270 = 71, kImgRot180 = 72, kImgInvert = 73,
    // executeDocumentAction() tests kLyrNew (80) to kMaskOption (144) as one range when there is
    // no window. An id added between these two must therefore belong to this file, or it is
    // swallowed there as handled.
    kLyrNew = 80, kLyrDup = 81, kLyrDel = 82, kLyrSelDup = 83, kLyrSelNew = 84, kLyrClipUnder = 85,
    kLyrReleaseClip = 86, kLyrMergeClip = 87, kLyrClearA = 88, kLyrFillA = 89, kLyrInvertA = 90, kLyrSel2A = 91,
    kLyrProtectA = 92, kLyrMergeD = 93, kLyrMergeV = 94, kLyrMergeV2 = 95, kLyrFlipLR = 96, kLyrFlipTB = 97,
    kLyrRot90 = 98, kLyrRot270 = 99, kLyrRot180 = 100, kLyrRot = 101, kLyrScale = 102, kViewCurLyr = 104,
    kViewAllLyr = 105, kViewNoLyr = 106, kViewFlipLyr = 107, kLyrTrimOut = 108, kLyrOpt = 109, kLyrsetNew = 110,
    kSelAll = 128, kSelCancel = 129, kSelInvert = 130, kSelExp1 = 132, kSelCol1 = 133, kSelExp = 134,
    kSelCol2 = 135, kMaskNew = 137, kMaskFromLyrD = 138, kMaskFromLyrA = 139, kMaskDup = 140, kMaskDel = 141,
    kSelEnable = 142, kMaskTrimOut = 143, kMaskOption = 144,
    kViewBGPat = 219, kViewSel = 220,
};
// This entry has no number of its own. updateDocumentAction() knows it by id 0 plus this name, and
// initDocumentCommands() finds its action by the same name, so the string has to match the command
// table's.
constexpr char kRasterizeAction[] = "ActLyrRasterize";

// The recent documents: nine, under the program's key.
constexpr int32_t kRecentFiles = 9;
// Goes to the list as AutoSaveKey, next to kProfileKey as AutoSaveName. Changing it would leave
// the list saved so far behind under the old key.
constexpr char kRecentFilesKey[] = "fileMRU";

// The status bar's memory display.
enum TStatusType : uint8_t { stSize, stAll, stLayer, stUndo };

// Captions that follow the active entry.
constexpr const char* kDupLayer = "レイヤーを複製(&D)";
// Both captions of this pair keep the mnemonic D, as the delete pair keeps E and the merge pair M,
// so the same key picks the entry whichever text it shows. The clipping pair differs: C to clip, R
// to release.
constexpr const char* kDupLayerSet = "レイヤーセットを複製(&D)";
constexpr const char* kDelLayer = "レイヤーを削除(&E)";
constexpr const char* kDelLayerSet = "レイヤーセットを削除(&E)";
constexpr const char* kMergeDown = "下のレイヤーと結合(&M)";
constexpr const char* kMergeSet = "レイヤーセットを結合(&M)";
constexpr const char* kClipUnder = "下のレイヤーでクリッピング(&C)";
constexpr const char* kClipRelease = "クリッピング解除(&R)";

// A caption that follows the active entry.
void SetCaption(QAction* a, const char* caption) { TMainForm::setActionCaption(a, QString::fromUtf8(caption)); }

// The dialogs of the document commands, shown over the main window.
class TDocumentDialogsUI final : public IDocumentDialogs {
public:
    explicit TDocumentDialogsUI(QWidget* parent) : m_parent(parent) {}
    // The leading :: is needed here and in the methods below. Without it the lookup stops at the
    // member of the same name, which takes no parent argument, and the call does not compile.
    bool ShowImageSizeDialog(TImageSizeValue& v, int32_t dpi) override { return ::ShowImageSizeDialog(v, dpi, m_parent); }
    bool ShowResolutionDialog(TResolutionValue& v, int32_t mode) override
    {
        return ::ShowResolutionDialog(v, mode, m_parent);
    }
    bool ShowJpegOptionDialog(TJpegSaveOption& o) override { return ::ShowJpegOptionDialog(o, m_parent); }
    bool ShowNewLayerDialog(TNewLayerValue& v) override { return ::ShowNewLayerDialog(v, m_parent); }
    bool ShowLayerOptionDialog(TLayerOptionValue& v, const CBlockVMTC* image, const sSize& view) override
    {
        return ::ShowLayerOptionDialog(v, image, view, m_parent);
    }
    bool ShowMaskOptionDialog(TMaskOptionValue& v, const CBlockVCH* image, const sSize& view) override
    {
        return ::ShowMaskOptionDialog(v, image, view, m_parent);
    }
    bool ShowRotationDialog(float& degree) override { return ::ShowRotationDialog(degree, m_parent); }
    bool ShowSelectExpandDialog(int32_t& amount) override { return ::ShowSelectExpandDialog(amount, m_parent); }
    bool ShowSelectContractDialog(int32_t& amount) override { return ::ShowSelectContractDialog(amount, m_parent); }

private:
    // Not owned. The main window passes itself and holds this object, so the pointer stays good as
    // long as the object is used through the window.
    QWidget* m_parent;
};

// A left click on a panel of the status bar opens that panel's menu there.
class CStatusPopups final : public QObject {
public:
    // The form is the QObject parent, so Qt deletes the filter together with the form and nobody
    // else has to keep the pointer.
    CStatusPopups(TMainForm& form, std::function<void(QWidget*)> open) : QObject(&form), m_open(std::move(open)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // The event type is tested first because the cast to QMouseEvent is valid for mouse events
        // alone; && keeps the cast from being evaluated otherwise. isWidgetType() likewise guards
        // the cast to QWidget below.
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton &&
            watched->isWidgetType()) {
            m_open(static_cast<QWidget*>(watched));
            // The press is consumed, so the panel itself does not see it. Other buttons and other
            // events fall through to false and reach the panel as usual.
            return true;
        }
        return false;
    }

private:
    std::function<void(QWidget*)> m_open;
};

}  // namespace

// ---- set-up ----

void TMainForm::initDocumentCommands()
{
    // Must come before any fallback to the built-in dialogs: setDocumentDialogs(nullptr) goes back
    // to this object. m_documentDialogs is a plain pointer to whichever set is in use.
    m_dialogsUI = std::make_unique<TDocumentDialogsUI>(this);
    m_documentDialogs = m_dialogsUI.get();
    // Render mode runs without progress windows, and it also neither loads nor saves the recent
    // list (see below, insertRecentFile() and openRecentFile()), so such a run leaves the user's
    // list as it was.
    if (!m_renderMode) InstallProgressWindows(this);
    // The limit and the two key names are set before Load() further down, so loading already works
    // with them.
    m_recent.setMaximum(kRecentFiles);
    m_recent.AutoSaveName = kProfileKey;
    m_recent.AutoSaveKey = kRecentFilesKey;
    if (m_recentMenu) {
        auto* binding = new TMRUMenu(m_recent, m_recentMenu, this);
        // The list follows what the open does: a path that opens moves to the top, one that does
        // not is taken out.
        binding->RemoveOnClick = false;
        // Goes through openRecentFile() and not openFile(), because the former takes a path that
        // fails to open out of the list.
        binding->OnMRUItemClick = [this](const std::string& path) { openRecentFile(path); };
    }
    if (!m_renderMode) m_recent.Load();
    // With no id to pass to executeDocumentAction(), the action is wired directly. For that reason
    // the handler also has to refresh the menu states itself with updateActions().
    if (QAction* a = actionByName(QString::fromUtf8(kRasterizeAction)))
        QObject::connect(a, &QAction::triggered, this, [this] {
            if (TDrawWindow* w = AC()) w->doLayerRasterize();
            updateActions();
        });
    // Needs the status panels to be in m_status already; a panel added later would get no click
    // filter.
    buildStatusPopups();
}

// The caller keeps ownership of d and must keep it alive while it is set. Null restores the
// built-in dialogs made by initDocumentCommands().
void TMainForm::setDocumentDialogs(IDocumentDialogs* d) { m_documentDialogs = d ? d : m_dialogsUI.get(); }

// Puts the path at the head of the list and writes the list out at once, so the entry does not
// depend on an orderly exit.
void TMainForm::insertRecentFile(const std::string& path)
{
    m_recent.InsertItem(0, path);
    if (!m_renderMode) m_recent.Save();
}

// Returns the opened window, or null on failure. Here the list changes on failure alone: the path
// is removed and the shorter list saved, so a moved or deleted file is offered once and then
// disappears.
TDrawWindow* TMainForm::openRecentFile(const std::string& path)
{
    TDrawWindow* w = openFile(path);
    if (!w) {
        m_recent.RemoveItem(path);
        if (!m_renderMode) m_recent.Save();
    }
    return w;
}

void TMainForm::layersChanged()
{
    // The panes are told first and the menu states are worked out last, after the palette and the
    // presets have followed a change of text editing.
    if (m_panes) m_panes->LayersChanged();
    // A text editor opens and closes with a layer change; the palette and the preset panes follow
    // it. (A transform's start and end have a notice of their own, transformStateChanged.)
    const bool editing = isEditTextLayer();
    if (m_palette && editing != m_paletteTextEditing) {
        // Remembers what the palette was last told, so the notice goes out on a change and not on
        // each layer change: three layer changes during one text edit give one
        // TextEditChanged(true). It is stored before the calls, so a layersChanged() set off by
        // them would not repeat the notice.
        m_paletteTextEditing = editing;
        m_palette->TextEditChanged(editing);
        presetPanesFollow();
    }
    updateActions();
}

// ---- rules ----

bool TMainForm::isEditTextLayer() const
{
    // True implies a window with a document. Callers such as canModalAction() rely on this and use
    // AC() afterwards without a null test.
    const TDrawWindow* w = AC();
    return w && w->document() && w->document()->hasCustomTextEditor();
}

bool TMainForm::canFreeTransform() const
{
    // An existing transformer means a free transform is under way. canModalAction() then refuses
    // its commands until the transformer is gone.
    const TDrawWindow* w = AC();
    return w && w->document() && w->document()->FreeTransformer() != nullptr;
}

bool TMainForm::canModalAction(int32_t id) const
{
    // A command waits for the operation under a held button, as it waits for a stroke.
    if (const TDrawWindow* w = AC(); w && w->editingOperationRuns()) return false;
    // While a text layer is edited only the text's own entries stand, each by its editor's state:
    // paste and select all always, undo and redo by the editor's history (which the window's own
    // rule reads), cut, copy and deselect while characters are selected.
    if (isEditTextLayer()) {
        // Allowed here does not yet mean enabled: paste still needs text on the clipboard in
        // updateDocumentAction(). Ids not named in these two lines are refused, so kFill (54) is
        // greyed while a text is edited and kSelAll (128) is not.
        if (id == kPasteNew || id == kSelAll || id == cmdEditUndo || id == cmdEditRedo) return true;
        // AC() needs no null test, since isEditTextLayer() was true. With the caret placed but
        // nothing selected, cut, copy and deselect give false.
        return (id == kCut || id == kCopyLayer || id == kSelCancel) && AC()->hasTextSelection();
    }
    // Outside text editing the id plays no part: a pending transform blocks every command that
    // asks here.
    return !canFreeTransform();
}

bool TMainForm::canSelectionCmd(bool netOK) const
{
    const TDrawWindow* w = AC();
    // The common rule for commands that need a selection. The document is touched after
    // canAcceptEditCmd() has agreed, so the order of the terms matters. netOK is handed on as that
    // call's first argument.
    return w && w->canAcceptEditCmd(netOK, false, true) && w->document()->hasActiveMaskImage() && !w->isInKeyOnly();
}

bool TMainForm::canFilter() const
{
    const TDrawWindow* w = AC();
    // Passes id 0, which is none of the text entries, so the answer is false during text editing
    // as well as during a transform. The layer flips and the half turn use this rule as it stands.
    return w && w->canAcceptEditCmd(true, false, true) && w->ActiveLayerIsRasterLayer() && canModalAction(0);
}

// Returns whether the entry is enabled, and on the way sets captions and check marks that follow
// the document. handled tells the caller whether the id belongs here; it starts true and the
// default case alone clears it, so a false return with handled true means a greyed entry.
bool TMainForm::updateDocumentAction(QAction* a, const SActionDef& def, bool& handled)
{
    handled = true;
    TDrawWindow* w = AC();
    TPaper* p = w ? w->document() : nullptr;
    const int32_t id = def.id;
    // Worked out once for this id and added to most rules below. A new rule that leaves it out
    // stays enabled during a text edit, a transform or a running operation.
    const bool common = canModalAction(id);
    // G tests w itself, so terms after G(...) && may use w and p without a null check. Putting
    // such a term before G would dereference null when no window is open.
    const auto G = [&](bool n, bool pl, bool wt) { return w && w->canAcceptEditCmd(n, pl, wt); };
    // Null without a document and possibly null with one, so it is tested separately wherever it
    // is used.
    const CLayerData* active = p ? p->getActiveLayerData() : nullptr;
    const bool layerset = w && w->ActiveLayerIsLayerset();
    const bool alphaRule = G(true, false, true) && w->canEditActiveLayerAlpha() && common;
    const bool transformRule = G(true, false, true) && !w->ActiveLayerIsTextLayer() && common;
    // Other entries with id 0 match no case below and come out as not handled.
    if (id == 0 && std::string_view(def.name) == kRasterizeAction)
        return w && w->ActiveLayerIsTextLayer() && G(false, false, true) && common;
    switch (id) {
        // File.
        case kNewFromCB: return ClipboardHasImage() && common;
        case kRevert: return w && w->canSave() && w->hasFileName() && w->isModified() && common;
        case kLyrSaveAs: return G(true, false, true) && common;
        case kSaveAuto: return w && w->canSave() && common;
        // Edit.
        case kCut:
            // During a text edit no enabled mask is asked for, but common then demands selected
            // characters. Otherwise the cut needs an enabled mask.
            return G(false, false, true) && (isEditTextLayer() || w->isMaskEnable(-1)) && !w->isEventProtected() &&
                   common;
        case kCopyLayer: return G(false, true, true) && !w->isEventProtected() && common && !layerset;
        case kCopyImage: return G(true, true, false) && common;
        // The clipboard must hold what the paste will insert: text while a text is edited, an
        // image otherwise. executeDocumentAction() makes the same split.
        case kPasteNew:
            return G(false, false, true) && (isEditTextLayer() ? ClipboardHasText() : ClipboardHasImage()) && common;
        case kFill: return G(true, false, true) && w->ActiveLayerIsRasterLayer() && common;
        case kDelete:
            // Either a selection that can be deleted or the general edit rule is enough. The
            // command tries the two in the same order.
            return w && (w->canDeleteWithSelect() || G(true, false, true)) && w->ActiveLayerIsRasterLayer() && common;
        case kDens2A: return G(true, false, true) && w->canEditActiveLayerAlpha() && common;
        case kUndoClear: return w && (w->canUndo() || w->canRedo()) && common;
        // Image.
        case kImgTrim: return canSelectionCmd(false) && common;
        // Greyed while the canvas colour is not shown; changeCanvasColor() repeats the condition
        // before it acts.
        case kCanvasCol: return G(false, false, true) && p->isVisCanvasColor() && common;
        case kImgSize:
        case kImgReso:
        case kImgFlipH:
        case kImgFlipV:
        case kImgRot90:
        case kImgRot270:
        case kImgRot180:
        case kImgInvert: return G(false, false, true) && common;
        // Layer.
        case kLyrNew:
            // Does not go through G, so w is tested first by hand. A network paper refuses a new
            // layer here, while the layer set below has no such term. An open modal dialog also
            // blocks the entry.
            return w && !w->isEventPlaying() && p->PaperMode() != PM_NETWORK && !QApplication::activeModalWidget() &&
                   p->CanLayerAdd(-1) && common;
        case kLyrsetNew:
            return w && !w->isEventPlaying() && !QApplication::activeModalWidget() && p->CanLayerAdd(-1) && common;
        case kLyrDup:
            // The caption follows the active entry even when the command is greyed. Without a
            // window the last caption stays.
            if (w) SetCaption(a, layerset ? kDupLayerSet : kDupLayer);
            return G(true, false, true) && common;
        case kLyrDel:
            if (w) SetCaption(a, layerset ? kDelLayerSet : kDelLayer);
            return G(false, false, true) && p->CanLayerDelete() && common;
        case kLyrSelDup:
            return G(false, false, true) && p->canSplitLayerWithMask() && w->canEditActiveLayerAlpha() && common;
        case kLyrSelNew:
            return G(false, false, true) && p->canSplitLayerWithMask() && !w->ActiveLayerIsTextLayer() && common;
        case kLyrClipUnder:
            if (!G(false, false, true)) return false;
            // Unlike the captions above, this one changes while the command is usable; during a
            // transform or a text edit it keeps its last text.
            if (common) SetCaption(a, p->isClippedLayer(p->ActiveLayer()) ? kClipRelease : kClipUnder);
            return common;
        case kLyrReleaseClip:
        case kLyrMergeClip: return G(false, false, true) && p->isClippingGroup(p->ActiveLayer()) && common;
        case kLyrClearA:
        case kLyrFillA:
        case kLyrInvertA: return alphaRule;
        case kLyrSel2A: return G(false, false, true) && w->canEditActiveLayerAlpha() && common;
        case kLyrProtectA:
            // Checked while the layer's transparency is protected; the entry stays there to lift it.
            a->setCheckable(true);
            a->setChecked(active && active->MaskProtected());
            return G(true, false, true) && w->ActiveLayerIsRasterLayer() && common;
        case kLyrMergeD:
            if (w) SetCaption(a, layerset ? kMergeSet : kMergeDown);
            // A layer set is merged into itself and needs nothing below it; a single layer needs a
            // lower one it can combine with.
            return G(false, false, true) && (layerset || p->CanLayerCombLower(p->ActiveLayer())) && common;
        case kLyrMergeV:
        case kLyrMergeV2: return G(false, false, true) && common;
        case kLyrFlipLR:
        case kLyrFlipTB:
        // The flips and the half turn need a raster layer. The quarter turns, free rotation and
        // scaling below are refused for text layers but have no raster condition.
        case kLyrRot180: return canFilter();
        case kLyrRot90:
        case kLyrRot270:
        case kLyrRot:
        case kLyrScale: return transformRule;
        case kViewCurLyr:
            // Greyed when there would be nothing to change. With one visible layer that is the
            // active one, both terms are false; with one visible layer and the active one hidden,
            // the second term enables it.
            return G(false, false, true) && (p->getVisibleLayerCount() > 1 || (active && !active->Visible())) && common;
        // MaxLayer() + 1 serves as the number of layers: with MaxLayer() at 2 the entry is enabled
        // for 0 to 2 visible layers and greyed at 3, when nothing is left to show.
        case kViewAllLyr: return G(false, false, true) && p->getVisibleLayerCount() < p->MaxLayer() + 1 && common;
        case kViewNoLyr: return G(false, false, true) && p->getVisibleLayerCount() >= 1 && common;
        case kViewFlipLyr: return G(false, false, true) && common;
        case kLyrTrimOut: return G(true, false, true) && active && active->hasExtendSize() && common;
        case kLyrOpt: return G(false, false, true) && common;
        // Selection and masks.
        case kSelAll: return G(false, false, true) && common;
        // While a text is edited this clears the character selection, so no mask is needed; common
        // then checks that characters are selected.
        case kSelCancel: return (isEditTextLayer() || canSelectionCmd(false)) && common;
        case kSelInvert:
        case kMaskDup: return canSelectionCmd(false) && common;
        case kSelExp1:
        case kSelCol1:
        case kSelExp:
        case kSelCol2: return canSelectionCmd(true) && common;
        case kMaskNew: return G(false, false, true) && common;
        case kMaskFromLyrD:
        case kMaskFromLyrA: return G(false, false, true) && !layerset && common;
        // The last mask cannot be deleted: the entry needs at least two.
        case kMaskDel: return G(false, false, true) && p->getMaskCount() > 1 && common;
        case kSelEnable:
            a->setCheckable(true);
            a->setChecked(p && p->isMaskEnable());
            return canSelectionCmd(false) && common;
        case kMaskTrimOut: return canSelectionCmd(true) && p->isActiveMaskExtend() && common;
        case kMaskOption:
            return G(false, false, true) && p->__getMaskMngr()->getActiveMask() != nullptr && common;
        // View.
        case kViewBGPat:
            a->setCheckable(true);
            // The mark is the reverse of the canvas colour: checked while the colour is not shown.
            // The entry stays enabled without a document, where choosing it does nothing.
            a->setChecked(p && !p->isVisCanvasColor());
            return true;
        case kViewSel:
            a->setCheckable(true);
            a->setChecked(p && p->isMaskVisible());
            // Leaves out common, so the selection's outline can be switched during a transform or
            // a text edit too.
            return canSelectionCmd(false);
        default:
            handled = false;
            return false;
    }
}

// ---- execution ----

bool TMainForm::executeDocumentAction(int32_t id)
{
    // Returns whether the id belongs to this file, not whether the command succeeded: a refused or
    // failed command still gives true.
    TDrawWindow* w = AC();
    // Read once here and shared by fill, density to alpha and canvas colour, so the three take the
    // same current drawing colour.
    const uint32_t drawColor = m_tool.stroke().DrawColor();
    switch (id) {
        // Handled before the null test below, because it makes a document and needs none to be
        // open.
        case kNewFromCB: newFromClipboard(); return true;
        default: break;
    }
    if (!w) {
        // Every other entry acts on the active document and does nothing without one.
        switch (id) {
            // These ids are still reported as handled, so the caller does not look for another
            // owner. They are listed singly because they lie outside the range tested in the
            // default.
            case kRevert: case kLyrSaveAs: case kSaveAuto: case kCut: case kCopyLayer: case kCopyImage: case kPasteNew:
            case kFill: case kDelete: case kDens2A: case kUndoClear: case kImgSize: case kImgTrim: case kImgReso: case kCanvasCol:
            case kImgFlipH: case kImgFlipV: case kImgRot90: case kImgRot270: case kImgRot180: case kImgInvert:
            case kViewBGPat: case kViewSel: return true;
            // Covers the Layer, Selection and mask entries, 80 to 144. For instance kSelAll (128)
            // gives true, an id of 200 false.
            default: return id >= kLyrNew && id <= kMaskOption;
        }
    }
    // w is known to be non-null from here on, so the cases below use w and p directly.
    TPaper& p = *w->document();
    switch (id) {
        case kRevert:
            // An untitled document has no path to read again, so nothing happens for it.
            if (w->hasFileName()) openFile(w->filePath());
            break;
        case kLyrSaveAs:
            // Repeats the edit rule of the menu entry, so it holds even if the command arrives
            // without the entry's state having been consulted.
            if (w->canAcceptEditCmd(true, false, true)) w->saveLayer(p.ActiveLayer());
            break;
        case kSaveAuto: w->saveAutoBmp(); break;
        // While a text is edited, cut, copy and paste move its characters.
        case kCut:
            if (w->textEditor())
                w->doCutText();
            else
                w->doCutLayer();
            break;
        case kCopyLayer:
            if (w->textEditor())
                w->copyTextToClipboard();
            else
                w->copyLayerToClipboard(-1);
            break;
        case kCopyImage: w->copyVramToClipboard(); break;
        case kPasteNew:
            if (w->textEditor())
                w->doPasteText();
            else
                w->doPasteNew();
            break;
        case kFill: w->doSelectFill(p.ActiveLayer(), drawColor, true, true); break;
        case kDelete:
            // Checked again here because the branches below look at the selection and the edit
            // rule, neither of which covers a pending transform or a text edit by itself.
            if (!canModalAction(id)) break;
            // With a deletable selection the selected part of the active layer is deleted, with
            // the canvas colour passed along. Without one, doAllDelete() takes over if editing is
            // allowed.
            if (w->canDeleteWithSelect())
                w->doSelectDelete(p.ActiveLayer(), p.CanvasColor(), true, true);
            else if (w->canAcceptEditCmd(true, false, true))
                w->doAllDelete();
            break;
        case kDens2A: w->densityToAlpha(drawColor); break;
        case kUndoClear:
            if (w->canChangeView()) w->disposeUndoAll();
            break;
        // This command, the resolution and the canvas colour go through methods of the form
        // further down, which check their own conditions and can also be called from elsewhere.
        case kImgSize: resizeImage(); break;
        case kImgTrim: w->doCrop(); break;
        case kImgReso: changeResolution(); break;
        case kCanvasCol: changeCanvasColor(drawColor); break;
        case kImgFlipH: w->doPaperCmd(cmdFlipLR); break;
        case kImgFlipV: w->doPaperCmd(cmdFlipTB); break;
        case kImgRot90: w->doPaperCmd(cmdRot90); break;
        case kImgRot270: w->doPaperCmd(cmdRot270); break;
        case kImgRot180: w->doPaperCmd(cmdRot180); break;
        case kImgInvert: w->doPaperCmd(cmdNeg); break;
        case kLyrNew: w->createLayerDlg(); break;
        case kLyrsetNew: w->doLayersetCreate(); break;
        // The same id serves layers and layer sets, as it does for delete and merge down. The
        // choice is made on the active entry at this moment, by the same test that chose the
        // caption.
        case kLyrDup: w->ActiveLayerIsLayerset() ? w->doLayersetDuplicate(true) : w->duplicateLayer(); break;
        case kLyrDel: w->ActiveLayerIsLayerset() ? w->doLayersetDelete() : w->deleteCurLayer(); break;
        case kLyrSelDup: w->doLayerSplit(true); break;
        case kLyrSelNew: w->doLayerSplit(false); break;
        case kLyrClipUnder: w->doLayerClipping(); break;
        case kLyrReleaseClip: w->doReleaseClippingGroup(); break;
        case kLyrMergeClip: w->doBindClippingGroup(); break;
        case kLyrClearA: w->fillLayerMask(0); break;
        case kLyrFillA: w->fillLayerMask(255); break;
        case kLyrInvertA: w->notLayerMask(); break;
        case kLyrSel2A: w->doLayerMask(); break;
        case kLyrProtectA: w->doLayerProtectAlpha(); break;
        case kLyrMergeD:
            w->ActiveLayerIsLayerset() ? w->mergeLayerset(kVramMixVersionCurrent)
                                       : w->bindLayerLower(kVramMixVersionCurrent);
            break;
        case kLyrMergeV2: w->doBindAll(true, kVramMixVersionCurrent); break;
        case kLyrMergeV: w->doBindAll(false, kVramMixVersionCurrent); break;
        case kLyrFlipLR: w->doLayerCmd(cmdFlipLR); break;
        case kLyrFlipTB: w->doLayerCmd(cmdFlipTB); break;
        case kLyrRot180: w->doLayerCmd(cmdRot180); break;
        case kLyrRot90: w->doLayerRotate90(true); break;
        case kLyrRot270: w->doLayerRotate90(false); break;
        case kLyrRot: w->doLayerRotate(); break;
        case kLyrScale: w->doLayerZoom(); break;
        case kViewCurLyr: w->doVisibleOnlyActiveLayer(); break;
        case kViewAllLyr: w->doLayerVisAll(true); break;
        case kViewNoLyr: w->doLayerVisAll(false); break;
        case kViewFlipLyr: w->doFlipVisibleAllLayer(); break;
        case kLyrTrimOut: w->doLayerTrimPaperSize(); break;
        case kLyrOpt: w->doLayerInfoWin(); break;
        case kSelAll:
            // A text editor takes the command for its characters first, here and in deselect;
            // otherwise it acts on the image selection.
            if (w->textEditor())
                w->textSelectAll();
            else
                w->doSelectAll();
            break;
        case kSelCancel:
            if (w->textEditor())
                w->textSelectClear();
            else
                w->doDeselectAll();
            break;
        case kSelInvert: w->doSelectInvert(); break;
        case kSelExp1: w->doSelectExpand1(); break;
        case kSelCol1: w->doSelectContract1(); break;
        case kSelExp: w->doSelectExpand(); break;
        case kSelCol2: w->doSelectContract(); break;
        case kMaskNew: w->doMaskNew(); break;
        case kMaskFromLyrD: w->doSelectLayerTransparency(true); break;
        case kMaskFromLyrA: w->doSelectLayerTransparency(false); break;
        case kMaskDup: w->doMaskDuplicate(); break;
        case kMaskDel: w->doMaskDelete(); break;
        case kSelEnable: w->doMaskEnable(); break;
        case kMaskTrimOut: w->doMaskTrimOut(); break;
        case kMaskOption: w->DoMaskInfoWin(); break;
        case kViewBGPat: w->switchVisCanvasColor(); break;
        case kViewSel:
            if (w->canAcceptEditCmd(false, false, true)) w->SwitchSelectionEdgeVisibility();
            break;
        default: return false;
    }
    return true;
}

// ---- the main window's document commands ----

TDrawWindow* TMainForm::newFromClipboard()
{
    // Fetched before a window is made, so a clipboard without an image leaves no empty window
    // behind. The image is freed when this method returns.
    const std::unique_ptr<TMTC> img = GetClipboardImage();
    if (!img) return nullptr;
    TDrawWindow* w = CreateMDIChild(MakeUntitledName());
    if (!w) return nullptr;
    // On failure the user is warned and the new window is deleted, so no blank document stays
    // open. Callers get null, as they do when the clipboard holds no image.
    if (!w->attachClipboard(*img)) {
        ShowWarningMessage(LoadResString(rsNewWindowFailed));
        delete w;
        return nullptr;
    }
    // Activated first, so that the palette and updateActions() then work on the new document and
    // not on the one that was active before.
    w->activate();
    paletteAttach(w);
    updateActions();
    return w;
}

bool TMainForm::resizeImage()
{
    TDrawWindow* w = AC();
    // False covers both a refused command and a resizePaper() that returned false; the caller
    // cannot tell them apart. changeResolution() works the same way.
    return w && w->canAcceptEditCmd(false, false, true) && w->resizePaper();
}

bool TMainForm::changeResolution()
{
    TDrawWindow* w = AC();
    return w && w->canAcceptEditCmd(false, false, true) && w->changeReso();
}

bool TMainForm::changeCanvasColor(uint32_t color)
{
    TDrawWindow* w = AC();
    return w && w->canAcceptEditCmd(false, false, true) && w->document()->isVisCanvasColor() &&
           w->changePaperColor(color);
}

// ---- status bar popups ----

void TMainForm::buildStatusPopups()
{
    auto* filter = new CStatusPopups(*this, [this](QWidget* panel) {
        // The tablet panel has no menu: a click on it closes and reopens the tablet.
        if (panel == m_status[stiTabletEnabled]) {
            reopenTablet();
            return;
        }
        // The position in m_status is the eStatusItem value, so finding the clicked label gives
        // the item. The order of the labels must stay in step with that enum.
        for (int i = 0; i < int(m_status.size()); ++i)
            if (m_status[size_t(i)] == panel) popupStatusMenu(eStatusItem(i));
    });
    // One filter serves the six panels. A click on another label does nothing here, and items
    // beyond the end of m_status are skipped.
    for (eStatusItem i : {stiZoom, stiRot, stiReso, stiTabletEnabled, stiTabletType, stiTabletMode})
        if (size_t(i) < m_status.size()) m_status[size_t(i)]->installEventFilter(filter);
}

QMenu* TMainForm::statusMenu(eStatusItem item)
{
    auto* menu = new QMenu(this);
    // The menu is built anew for each click, so its marks and enabled states are current, and it
    // deletes itself on closing. A caller must show it and not keep the pointer.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    TDrawWindow* w = AC();
    const auto add = [menu](const QString& text, bool enabled, bool checked, std::function<void()> fn) {
        QAction* a = menu->addAction(text);
        a->setCheckable(true);
        a->setChecked(checked);
        a->setEnabled(enabled);
        // The menu is the context object, so the connection ends with it. The handlers look up the
        // active window again instead of keeping w, which may be gone by the time an entry is
        // chosen.
        QObject::connect(a, &QAction::triggered, menu, std::move(fn));
        return a;
    };
    switch (item) {
        case stiZoom: {
            static const char* const kZoomCaptions[] = {"3.1%", "4.1%", "6.3%", "8.3%", "12.5%", "16.7%", "25%",
                                                        "33.3%", "50%", "66.6%", "75%", "100%", "133%", "150%",
                                                        "200%", "300%", "400%", "600%", "800%", "1200%", "1600%",
                                                        "2400%", "3200%"};
            const bool on = w && w->canChangeView();
            // Captions and kZoomTable are read by the same index while the loop runs to the
            // table's size, so a scale added to the table needs its caption at the same place.
            for (size_t k = 0; k < kZoomTable.size(); ++k) {
                const int32_t scale = kZoomTable[k];
                // The mark needs an exact match: a view at a scale that is not in the table shows
                // no entry checked.
                add(QString::fromUtf8(kZoomCaptions[k]), on, w && w->view().FViewScale == scale, [this, scale] {
                    TDrawWindow* a = AC();
                    if (a && a->canChangeView()) a->ChangeZoom(scale, true);
                });
            }
            break;
        }
        case stiRot: {
            static const char* const kAngles[] = {"0°", "90°", "180°", "270°"};
            for (int k = 0; k < 4; ++k) {
                // The view counts these turns downwards: "90°" is -90, "180°" -180 and "270°"
                // -270. The first comes out as -0.0, which compares equal to 0. A view at -45
                // checks none of them.
                const float degree = -90.0f * float(k);
                add(QString::fromUtf8(kAngles[k]), w != nullptr, w && w->view().FViewDegree == degree, [this, degree] {
                    if (TDrawWindow* a = AC()) a->dispatchRotate(true, degree);
                });
            }
            break;
        }
        case stiReso: {
            static const char* const kKinds[] = {"画像サイズ", "全使用メモリ", "レイヤ使用メモリ", "アンドゥ使用メモリ"};
            const bool on = w && w->document();
            // k is stored as FStatusType, so the captions must keep the order of TStatusType: 0
            // size, 1 total, 2 layers, 3 undo.
            for (int k = 0; k < 4; ++k)
                add(QString::fromUtf8(kKinds[k]), on, FStatusType == k, [this, k] {
                    FStatusType = k;
                    // Rewrites the panel at once; otherwise the old reading would stay until the
                    // next status update.
                    outputStatus();
                });
            break;
        }
        case stiTabletType:
        case stiTabletMode: {
            const bool on = m_tablet.isEnable() && m_tablet.isOpened();
            CAppProfile& p = AppProfile();
            const bool type = item == stiTabletType;
            const char* const texts[2] = {type ? "タブレット 1 ( ワコム )" : "OS 座標モード",
                                          type ? "タブレット 2 ( その他 )" : "タブレット座標モード( 精細 )"};
            for (int k = 0; k < 2; ++k) {
                // For the type, 0 checks the first entry and other values the second. For the
                // mode, the second entry is checked while DrawToolMode is true, the first while it
                // is false.
                const bool checked = type ? (k == 0) == (p.tabletType == 0) : (k == 1) == p.DrawToolMode;
                add(QString::fromUtf8(texts[k]), on, checked, [this, type, k] {
                    // Tested again because the tablet may have been closed or disabled while the
                    // menu was open.
                    if (!(m_tablet.isEnable() && m_tablet.isOpened())) return;
                    CAppProfile& prof = AppProfile();
                    if (type)
                        prof.tabletType = k;
                    else
                        prof.DrawToolMode = k == 1;
                    // The profile is written before the tablet is closed and opened again, so the
                    // reopening finds the new choice in place.
                    m_tablet.Close();
                    m_tablet.Open();
                    // The stored type counts from 0 and the display from 1, so type 0 reads as
                    // tablet 1, matching the menu captions. Both panels are rewritten whichever
                    // setting changed.
                    outputStatusText(stiTabletType,
                                     QString::fromStdString(FormatResString(rsTabletNumberFmt, prof.tabletType + 1)));
                    outputStatusText(stiTabletMode, QString::fromUtf8(LoadResString(
                                                        prof.DrawToolMode ? rsTabletCoordinates : rsSystemCoordinates)));
                });
            }
            break;
        }
        default: break;
    }
    return menu;
}

void TMainForm::reopenTablet()
{
    // A pen the driver lost (or a tablet plugged in late) is found again; the palette binds the
    // active window anew and hands it the brush, as when the window was activated.
    m_tablet.Close();
    // Comes before the panes and the paint settings are refreshed, so these are bound to the
    // reopened tablet and not to the closed one.
    m_tablet.Open();
    panesFollowWindow();
    dispatchPaintParam();
    updateStatus();
}

void TMainForm::popupStatusMenu(eStatusItem item)
{
    // The document's panels answer only while a document window is active.
    if ((item == stiZoom || item == stiRot || item == stiReso) && !AC()) return;
    // Built after the check above, because a menu that is not shown would not be closed and so
    // would linger as a child of the form.
    QMenu* menu = statusMenu(item);
    // At the panel's left edge, from the top of the bar down; where the screen has no room below
    // (a bar at the screen's foot), up from there, over none of the bar.
    QLabel* panel = m_status[size_t(item)];
    // Minus the panel's own y within its parent gives the parent's top edge. A label 3 pixels down
    // in the bar starts the menu 3 pixels above itself.
    QPoint at = panel->mapToGlobal(QPoint(0, -panel->y()));
    const QScreen* screen = panel->screen();
    // QRect::bottom() is the last row inside, hence the + 1. On an area of rows 0 to 1079 the
    // limit is 1080: a menu 200 high starting at 1060 would reach 1260, so it moves up to 860.
    if (screen && at.y() + menu->sizeHint().height() > screen->availableGeometry().bottom() + 1)
        at.ry() -= menu->sizeHint().height();
    // popup() returns at once and does not wait for a choice; the entries' handlers do the work
    // later.
    menu->popup(at);
}

void TMainForm::outputStatus()
{
    TDrawWindow* w = AC();
    if (!w || !w->document()) {
        // Clears the panel, so the figures of a closed document do not remain.
        outputStatusText(stiReso, QString());
        return;
    }
    const TPaper& p = *w->document();
    // The size needs no memory count, so UsedMemory() is not called for it.
    if (FStatusType == stSize) {
        outputStatusReso(p.PaperSize().x, p.PaperSize().y);
        return;
    }
    uint64_t layers = 0, undo = 0;
    // Returns the total and fills in the layer and undo shares through its two reference
    // arguments.
    const uint64_t all = p.UsedMemory(layers, undo);
    // This choice and the label's below must test the same way, or a figure would stand under the
    // wrong name. A value other than stAll and stLayer is shown as undo memory.
    const uint64_t bytes = FStatusType == stAll ? all : FStatusType == stLayer ? layers : undo;
    const TResString label = FStatusType == stAll ? rsUsedMemory : FStatusType == stLayer ? rsLayer : rsUndo;
    // Goes to the same panel as the image size, which therefore shows one of the four readings at
    // a time.
    outputStatusText(stiReso, QString::fromStdString(FormatMemoryReadout(LoadResString(label), bytes)));
}
