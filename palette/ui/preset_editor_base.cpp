/*
 * Runs the frame the preset editors share: the fixed window, the menu, Apply and Close, and the
 * loading and saving of the edited set. Subclasses supply the list through ListView and the set
 * through PresetSet; the base answers null and kPresetSetCount, and the methods here test for
 * these before they act. The sets, the file dialog and the follow-up to a load come from the
 * registered context, read at the moment of use. The menu's state is worked out as it opens, and
 * the path label is read back from the set after a load or a save.
 */
#include "palette/ui/preset_editor_base.h"

#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>

#include <filesystem>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "controls/ui/list_view.h"
#include "controls/ui/tab_strip.h"
#include "document/image_import.h"
#include "image/tmtc.h"

namespace {

// Not owned. Whoever registers the context must keep it alive until it is replaced or set to null,
// because the handlers go through this pointer at each click.
const SPresetEditorContext* gContext = nullptr;

struct SLayoutItem {
    TListViewType type;
    const char* caption;
};
// The order here is the order in the menu, and the digit in a caption is its access key. The type
// indexes FMenuDisp, so it has to be below kListViewTypeCount.
constexpr SLayoutItem kLayoutItems[] = {
    {lvText, "テキストを表示(&1)"},    {lvIconS, "アイコン(小)を表示(&2)"}, {lvIconM, "アイコンを表示(&3)"},
    {lvIconL, "アイコン(大)を表示(&4)"}, {lvListS, "リスト(小)を表示(&5)"},  {lvListM, "リストを表示(&6)"},
    {lvListL, "リスト(大)を表示(&7)"},
};

// Where the parts sit in the designed client area: the list down the left with the path label and
// the menu button under it, the editing area on the right, the preview under it beside the Apply
// and Close buttons.
constexpr int kMargin = 8, kListW = 200, kPathH = 20, kMenuW = 24, kButtonW = 88, kButtonH = 22;
// 8 + 200 + 8 = 216, one margin to the right of the list.
constexpr int kEditX = kMargin + kListW + kMargin;
constexpr int kPreviewH = 96;

}  // namespace

void SetPresetEditorContext(const SPresetEditorContext* ctx) { gContext = ctx; }
const SPresetEditorContext* PresetEditorContext() { return gContext; }

void WarnImageNotOpened(const std::string& path)
{
    ShowWarningMessage(FormatResString(rsImageOpenFailedFmt, path.c_str()));
}

std::unique_ptr<TMTC> LoadEditorImage(const std::string& path)
{
    int dpi = 0;
    std::unique_ptr<TMTC> image = LoadImageFile(path, &dpi);
    // A picture that loads but is not enabled counts as a failure too and gets the same warning.
    // The dpi is dropped.
    if (image && image->isEnable()) return image;
    WarnImageNotOpened(path);
    return nullptr;
}

TFormPresetEditor::TFormPresetEditor(QWidget* parent) : TDialogBaseForm(parent)
{
    const int w = kClientW, h = kClientH;
    setFixedSize(w, h);
    // With a height of 448 the list gets 448 - 24 - 20 = 404, from 8 to 412; the path row starts
    // at 420, one margin below.
    BoxListView = QRect(kMargin, kMargin, kListW, h - 3 * kMargin - kPathH);
    // Width is 608 - 216 - 16 - 88 = 288, so the preview ends at 504, one margin before the
    // buttons at 512. Its top, 344, gives BoxEdit a height of 344 - 16 = 328, so it has to be set
    // first.
    BoxPreview = QRect(kEditX, h - kMargin - kPreviewH, w - kEditX - 2 * kMargin - kButtonW, kPreviewH);
    BoxEdit = QRect(kEditX, kMargin, w - kEditX - kMargin, BoxPreview.top() - 2 * kMargin);

    FLblPath = new TPathLabel(this);
    FLblPath->setGeometry(kMargin, h - kMargin - kPathH, kListW - kMenuW - 4, kPathH);
    FMenu = new TDropDownMenu(this);
    FMenu->setGeometry(kMargin + kListW - kMenuW, h - kMargin - kPathH, kMenuW, kPathH);
    FPopup = new QMenu(this);
    FMenu->PopupMenu = FPopup;
    auto add = [this](const char* caption) { return FPopup->addAction(QString::fromUtf8(caption)); };
    FMenuItemDuplicate = add("アイテムを複製(&D)");
    FMenuItemDelete = add("アイテムを削除(&R)");
    FMenuItemDuplicate->setEnabled(false);
    FMenuItemDelete->setEnabled(false);
    FPopup->addSeparator();
    for (const SLayoutItem& it : kLayoutItems) {
        QAction* a = add(it.caption);
        a->setCheckable(true);
        const TListViewType t = it.type;
        connect(a, &QAction::triggered, this, [this, t] { MenuDispClick(t); });
        FMenuDisp[t] = a;
    }
    FPopup->addSeparator();
    FMenuSetRevert = add("セットを復帰(&V)...");
    FMenuSetAppend = add("セットを追加(&A)...");
    FMenuSetSave = add("セットを保存(&S)...");
    FMenuSetOpen = add("セットの置き換え(&O)...");
    // Greyed until PopupPopup works out their real state when the menu opens.
    for (QAction* a : {FMenuSetRevert, FMenuSetAppend, FMenuSetSave, FMenuSetOpen}) a->setEnabled(false);
    connect(FMenuItemDuplicate, &QAction::triggered, this, [this] { MenuItemDuplicateClick(); });
    connect(FMenuItemDelete, &QAction::triggered, this, [this] { MenuItemDeleteClick(); });
    // The three load commands share one handler, which tells them apart by the action passed in.
    connect(FMenuSetRevert, &QAction::triggered, this, [this] { MenuSetLoadClick(FMenuSetRevert); });
    connect(FMenuSetAppend, &QAction::triggered, this, [this] { MenuSetLoadClick(FMenuSetAppend); });
    connect(FMenuSetOpen, &QAction::triggered, this, [this] { MenuSetLoadClick(FMenuSetOpen); });
    connect(FMenuSetSave, &QAction::triggered, this, [this] { MenuSetSaveClick(); });
    connect(FPopup, &QMenu::aboutToShow, this, [this] { PopupPopup(); });

    // Apply writes and stays open; Close closes as OK. Closing by the frame is a cancel.
    QPushButton* ok = ButtonOK();
    QPushButton* close = ButtonCancel();
    // Removes the connections already made from these buttons to this form, so that a click
    // reaches only the handlers connected below. Done after those, it would remove them as well.
    disconnect(ok, &QPushButton::clicked, this, nullptr);
    disconnect(close, &QPushButton::clicked, this, nullptr);
    ok->setText(QString::fromUtf8("適用(&A)"));
    // Keeps Enter in an edit field from counting as Apply.
    ok->setDefault(false);
    ok->setAutoDefault(false);
    ok->setEnabled(false);
    close->setText(QString::fromUtf8("閉じる(&C)"));
    close->setAutoDefault(false);
    ok->setGeometry(w - kMargin - kButtonW, h - kMargin - 2 * kButtonH - 6, kButtonW, kButtonH);
    close->setGeometry(w - kMargin - kButtonW, h - kMargin - kButtonH, kButtonW, kButtonH);
    connect(ok, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
    connect(close, &QPushButton::clicked, this, [this] { done(kModalOk); });
}

TFormPresetEditor::~TFormPresetEditor() = default;

int TFormPresetEditor::ShowModal()
{
    BeforeShowModal();
    const int r = showModal();
    AfterShowModal();
    return r;
}

std::string TFormPresetEditor::Path() const
{
    const int set = PresetSet();
    // kPresetSetCount is not a set, so the test has to come before the cast to ePresetSet.
    if (set >= kPresetSetCount || gContext == nullptr || gContext->presets == nullptr) return {};
    return gContext->presets->SetPath(ePresetSet(set));
}

void TFormPresetEditor::UpdatePathLabel()
{
    const int set = PresetSet();
    // Without a set the label keeps what it shows.
    if (set >= kPresetSetCount || gContext == nullptr || gContext->presets == nullptr) return;
    FLblPath->setPath(QString::fromStdString(Path()));
    FLblPath->setModified(gContext->presets->SetModified(ePresetSet(set)));
}

void TFormPresetEditor::setApplyEnabled(bool on) { ButtonOK()->setEnabled(on); }

void TFormPresetEditor::ButtonOKClick()
{
    // The order matters. Moving the focus ends the edit in the field being typed in, which may
    // enable Apply again through setApplyEnabled, so disabling comes last; a disabled button could
    // not take the focus either. The mark is set by hand because a subclass writes its item only
    // afterwards.
    ButtonOK()->setFocus();
    FLblPath->setModified(true);
    ButtonOK()->setEnabled(false);
}

void TFormPresetEditor::MenuItemDuplicateClick()
{
    TkVListView* l = ListView();
    if (l == nullptr) return;
    const int32_t n = l->ItemCount(), s = l->SelectIndex();
    // Asked again at the click with the same values PopupPopup used to enable the item.
    if (l->CanDuplicateItem(n, l, s)) l->DuplicateItem(n, s, true);
}

void TFormPresetEditor::MenuItemDeleteClick()
{
    TkVListView* l = ListView();
    if (l == nullptr) return;
    const int32_t s = l->SelectIndex();
    if (l->CanDeleteItem(s)) l->DeleteItem(s, true);
}

void TFormPresetEditor::MenuDispClick(TListViewType t)
{
    TkVListView* l = ListView();
    // SupportType holds one bit for each layout; a layout whose bit is missing is ignored.
    if (l != nullptr && (l->SupportType() & LvTypeBit(t)) != 0) l->setListType(t);
}

void TFormPresetEditor::PopupPopup()
{
    TkVListView* l = ListView();
    const int32_t n = l ? l->ItemCount() : 0, s = l ? l->SelectIndex() : -1;
    FMenuItemDuplicate->setEnabled(l != nullptr && l->CanDuplicateItem(n, l, s));
    FMenuItemDelete->setEnabled(l != nullptr && l->CanDeleteItem(s));
    for (const SLayoutItem& it : kLayoutItems) {
        QAction* a = FMenuDisp[it.type];
        a->setVisible(l != nullptr && (l->SupportType() & LvTypeBit(it.type)) != 0);
        // A click toggles a checkable action by itself, even when it picks the current layout, so
        // the marks are set afresh at each opening.
        a->setChecked(l != nullptr && l->ListType() == it.type);
    }
    std::error_code ec;
    const std::string path = Path();
    // Revert needs changes to discard and a file to go back to. With the error_code form a failed
    // lookup counts as no file instead of throwing.
    FMenuSetRevert->setEnabled(l != nullptr && l->Modified() && !path.empty() && std::filesystem::exists(path, ec));
    const bool known = PresetSet() < kPresetSetCount;
    FMenuSetAppend->setEnabled(known);
    FMenuSetSave->setEnabled(known);
    FMenuSetOpen->setEnabled(known);
}

void TFormPresetEditor::MenuSetLoadClick(QAction* sender)
{
    const int set = PresetSet();
    if (set >= kPresetSetCount || gContext == nullptr || gContext->presets == nullptr) return;
    const ePresetSet ps = ePresetSet(set);
    // Revert and replace both load with append false; they differ in where the path comes from.
    const bool append = sender == FMenuSetAppend;
    std::string path;
    if (sender == FMenuSetRevert)
        path = gContext->presets->SetPath(ps);
    else if (!gContext->askFile || !gContext->askFile(ps, false, path))
        return;
    // The empty path is stopped here because a revert does not pass through the dialog. After a
    // failed load the list, the palette and the label are left alone.
    if (path.empty() || !gContext->presets->LoadSet(ps, path, append)) return;
    if (TkVListView* l = ListView()) {
        // An append leaves the selection alone and just has the display updated. After a
        // replacement the old index would point at an unrelated item, so the first one is
        // selected.
        if (append) l->UpdateDisplayPosition(true);
        else l->SelectItem(0, true);
    }
    if (gContext->afterLoad) gContext->afterLoad(ps, append);
    UpdatePathLabel();
}

void TFormPresetEditor::MenuSetSaveClick()
{
    const int set = PresetSet();
    if (set >= kPresetSetCount || gContext == nullptr || gContext->presets == nullptr) return;
    std::string path;
    if (!gContext->askFile || !gContext->askFile(ePresetSet(set), true, path)) return;
    gContext->presets->SaveSet(ePresetSet(set), path);
    // Read back from the set, so the path and the mark are what it reports after the save.
    UpdatePathLabel();
}

void TFormPresetEditor::wheelEvent(QWheelEvent* e)
{
    // The wheel scrolls the list wherever the window has the focus.
    TkVListView* l = ListView();
    const bool handled =
        l != nullptr && l->Scroll(e->modifiers(), e->angleDelta().y(), e->globalPosition().toPoint());
    // The event stays unaccepted when there is no list or the list did not use it.
    e->setAccepted(handled);
}
