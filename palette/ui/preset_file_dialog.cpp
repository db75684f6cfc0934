/*
 * Runs a dialog with two columns, each holding its own group of preset sets, of which the page
 * list picks one kind to show. The sets live as long as the dialog, while ShowPage makes the lists
 * and previews anew at each change of page. FType says which concrete list, preview and manager
 * are in use, so it has to agree with the widgets whenever ShowSide casts them. Both columns share
 * one popup menu: PopupPopup notes the side in FLastMenu, MenuClick acts on that side, and
 * ListChange then brings the paths and previews of both up to date.
 */
#include "palette/ui/preset_file_dialog.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QWheelEvent>

#include <filesystem>

#include "brush/grad_mngr.h"
#include "brush/pattern.h"
#include "brush/pen_method.h"
#include "brush/pen_shape.h"
#include "brush/preset_preview.h"
#include "brush/swatch.h"
#include "brush/tone_mngr.h"
#include "controls/ui/preset_previews.h"
#include "controls/ui/tab_strip.h"
#include "palette/ui/preset_list_views.h"

namespace {

// Indexed by ePresetSet. A row of the page list is cast straight to the set kind, so the order
// here has to follow the enum.
constexpr const char* kPageNames[kPresetSetCount] = {"ブラシ", "ペン先", "色見本", "グラデーション", "トーン"};

struct SLayoutItem {
    TListViewType type;
    const char* caption;
};
// The type indexes MenuDisp, and MenuClick walks this table to find which layout was clicked.
constexpr SLayoutItem kLayoutItems[] = {
    {lvText, "テキストを表示(&1)"},    {lvIconS, "アイコン(小)を表示(&2)"}, {lvIconM, "アイコンを表示(&3)"},
    {lvIconL, "アイコン(大)を表示(&4)"}, {lvListS, "リスト(小)を表示(&5)"},  {lvListM, "リストを表示(&6)"},
    {lvListL, "リスト(大)を表示(&7)"},
};

// The designed window: the page list down the left, two columns of list, preview, path and menu.
constexpr int kMargin = 8, kPageW = 104, kColumnW = 220, kListH = 250, kPreviewH = 64, kPathH = 20, kMenuW = 24;

// Layouts a list of the kind does not take, and what it shows instead.
TListViewType AllowedLayout(ePresetSet type, TListViewType t)
{
    // Only the shown layout is replaced, not the one stored for the side. With lvIconS stored, the
    // nib page shows lvListM and the swatch page lvListL, and the brush page shows lvIconS again.
    if (type == psNibs && t == lvIconS) return lvListM;
    if (type == psSwatches && (t == lvIconS || t == lvIconM)) return lvListL;
    return t;
}

}  // namespace

// Gives the managers' common base, which is enough for the path and the modified mark. A kind
// without a case falls to the tones, so ShowSide and MenuClick test FType against kPresetSetCount
// before casting it.
CPresetMngrBase& TFormPresetFile::Set(eSide side, ePresetSet type)
{
    SSide& s = FSides[side];
    switch (type) {
        case psBrushes: return *s.brushes;
        case psNibs: return *s.nibs;
        case psSwatches: return *s.swatches;
        case psGradients: return *s.gradients;
        default: return *s.tones;
    }
}

TFormPresetFile::TFormPresetFile(TAskFile askFile, QWidget* parent) : TDialogBaseForm(parent), FAskFile(std::move(askFile))
{
    setObjectName(QStringLiteral("FormPresetFile"));
    setWindowTitle(QString::fromUtf8("プリセットファイルの編集"));
    setDialogMode(TDialogMode::dmOK);
    ButtonOK()->setText(QString::fromUtf8("閉じる"));

    // Both sides get their five managers before a page is shown, because ShowPage attaches its new
    // lists to them.
    for (SSide& s : FSides) {
        s.brushes = std::make_unique<CPenMethodMngr>();
        s.nibs = std::make_unique<CPenShapeMngr>();
        s.swatches = std::make_unique<TSwatchMngr>();
        s.gradients = std::make_unique<CGradMngr>(false);
        s.tones = std::make_unique<CToneMngr>();
    }
    // The left side starts from the default sets (built in when there are no files); the right
    // side starts empty.
    SSide& l = FSides[sdLeft];
    l.brushes->loadDefault(true);
    l.nibs->loadDefault(true);
    l.swatches->LoadDefault(true);
    l.gradients->loadDefault(true);
    l.tones->loadDefault(true);

    auto* body = new QWidget(this);
    // 8 + 250 + 4 + 64 + 4 + 20 = 350, which puts the previews at 262 and the path row at 330. The
    // width is 104 + 2 * 228 = 560.
    const int h = kMargin + kListH + 4 + kPreviewH + 4 + kPathH;
    body->setFixedSize(kPageW + 2 * (kMargin + kColumnW), h);
    FLstPage = new QListWidget(body);
    FLstPage->setGeometry(0, kMargin, kPageW, h - kMargin);
    for (const char* name : kPageNames) FLstPage->addItem(QString::fromUtf8(name));
    // Qt reports row -1 when no row is current, so the range is tested before the cast.
    connect(FLstPage, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < kPresetSetCount) ShowPage(ePresetSet(row));
    });

    FPopup = new QMenu(this);
    const auto add = [this](const char* caption) {
        QAction* a = FPopup->addAction(QString::fromUtf8(caption));
        // Each action hands itself to MenuClick, which picks the work by comparing pointers.
        connect(a, &QAction::triggered, this, [this, a] { MenuClick(a); });
        return a;
    };
    MenuItemDuplicate = add("アイテムを複製(&D)");
    MenuItemDelete = add("アイテムを削除(&R)");
    FPopup->addSeparator();
    for (const SLayoutItem& it : kLayoutItems) {
        MenuDisp[it.type] = add(it.caption);
        MenuDisp[it.type]->setCheckable(true);
    }
    FPopup->addSeparator();
    MenuSetRevert = add("セットを復帰(&V)...");
    MenuSetAppend = add("セットを追加(&A)...");
    MenuSetSave = add("セットを保存(S)...");
    MenuSetOpen = add("セットの置き換え(&O)...");
    connect(FPopup, &QMenu::aboutToShow, this, [this] {
        // One menu serves both buttons, so the button that is down tells the side. With neither
        // down, -1 makes MenuClick do nothing.
        if (FSides[sdLeft].menu->Down()) PopupPopup(sdLeft);
        else if (FSides[sdRight].menu->Down()) PopupPopup(sdRight);
        else FLastMenu = -1;
    });

    for (int i = 0; i < 2; ++i) {
        SSide& s = FSides[size_t(i)];
        // The left column starts at 104 + 8 = 112 and the right one at 112 + 228 = 340, which ends
        // at 560, the edge of the body.
        const int x = kPageW + kMargin + i * (kColumnW + kMargin);
        // The boxes are kept because ShowPage places each new list and preview on them.
        s.listBox = QRect(x, kMargin, kColumnW, kListH);
        s.previewBox = QRect(x, kMargin + kListH + 4, kColumnW, kPreviewH);
        s.path = new TPathLabel(body);
        s.path->setGeometry(x, h - kPathH, kColumnW - kMenuW - 4, kPathH);
        s.menu = new TDropDownMenu(body);
        s.menu->setGeometry(x + kColumnW - kMenuW, h - kPathH, kMenuW, kPathH);
        s.menu->PopupMenu = FPopup;
    }
    placeBody(body);
    // Comes last because it fires the handler above and so ShowPage, which needs the sets, boxes
    // and path labels of both sides.
    FLstPage->setCurrentRow(0);
}

TFormPresetFile::~TFormPresetFile()
{
    // The lists let go of the sets before the sets go; a swatch list would free its set.
    for (SSide& s : FSides) {
        if (auto* sw = dynamic_cast<TSwatchListView*>(s.list)) sw->Detach();
        // Deleted by hand because the members, and the sets with them, are destroyed before the
        // QWidget base deletes its children; left to that, the lists would outlive the sets they
        // are attached to. Deleting a child also takes it off its parent, so it is not deleted
        // twice.
        delete s.list;
        s.list = nullptr;
        delete s.preview;
        s.preview = nullptr;
    }
}

void TFormPresetFile::ShowPage(ePresetSet type)
{
    // Asking for the page already shown does nothing, which also stops the recursion through
    // setCurrentRow at the end of this method.
    if (int(type) == FType || type >= kPresetSetCount) return;
    // Set before the selection and ListChange below, since ShowSide chooses its casts by it.
    FType = type;
    QWidget* body = FLstPage->parentWidget();
    for (int i = 0; i < 2; ++i) {
        SSide& s = FSides[size_t(i)];
        TkVListView* list = nullptr;
        QWidget* preview = nullptr;
        switch (type) {
            case psBrushes: {
                auto* l = new TPenMethodListView(body);
                l->Attach(s.brushes.get());
                l->setShowAll(true);
                list = l;
                preview = new TBrushStrokePreview(body);
                break;
            }
            case psNibs: {
                auto* l = new TPenNibListView(body);
                l->Attach(s.nibs.get());
                list = l;
                preview = new TPenNibPreview(body);
                break;
            }
            case psSwatches: {
                auto* l = new TSwatchListView(body);
                l->Attach(s.swatches.get());
                list = l;
                preview = new TSwatchPreview(body);
                break;
            }
            case psGradients: {
                auto* l = new TGradientListView(body);
                l->Attach(s.gradients.get());
                list = l;
                preview = new TGradientPreview(body);
                break;
            }
            default: {
                auto* l = new TToneListView(body);
                l->Attach(s.tones.get());
                list = l;
                preview = new TTonePreview(body);
                break;
            }
        }
        // The list is set up before OnChange is assigned, so these calls cannot reach ListChange
        // while the side still holds the old page's widgets.
        list->setSupportCommand(lvcSelect | lvcDrag | lvcDrop);
        list->setListType(lvListM);
        list->setGeometry(s.listBox);
        preview->setGeometry(s.previewBox);
        // Changing the page must not cost the side its swatches, so the old list is detached
        // before it is deleted. The cast gives null for the other lists and when there is no list
        // yet.
        if (auto* old = dynamic_cast<TSwatchListView*>(s.list)) old->Detach();
        delete s.list;
        delete s.preview;
        s.list = list;
        s.preview = preview;
        list->OnChange = [this] { ListChange(); };
        list->show();
        preview->show();
    }
    // A separate pass, because selecting an item can call ListChange, which casts the widgets of
    // both sides by the new FType. During the first pass the right side would still hold those of
    // the previous page.
    for (SSide& s : FSides) {
        s.list->setListType(AllowedLayout(type, s.layout));
        if (s.list->ItemCount() > 0) s.list->SelectItem(0, true);
    }
    // Needed for empty lists, where nothing was selected above but the paths and previews still
    // have to follow the page.
    ListChange();
    // Keeps the row in step when the call did not come from the page list. The nested ShowPage
    // returns at once, as FType already matches.
    if (FLstPage->currentRow() != int(type)) FLstPage->setCurrentRow(int(type));
}

void TFormPresetFile::ShowSide(eSide side)
{
    SSide& s = FSides[side];
    if (s.list == nullptr || FType >= kPresetSetCount) return;
    const CPresetMngrBase& set = Set(side, ePresetSet(FType));
    s.path->setPath(QString::fromStdString(set.LastPath()));
    s.path->setModified(set.Modified());
    const int32_t sel = s.list->SelectIndex();
    // The casts rest on ShowPage, which creates the list and the preview for a kind together.
    switch (FType) {
        case psBrushes:
            // With no brushes the preview keeps what it has, as there is no brush to take the
            // parameters from.
            if (s.list->ItemCount() > 0)
                static_cast<TBrushStrokePreview*>(s.preview)->SetPaintParam(static_cast<TPenMethodListView*>(s.list)->AliasRef());
            break;
        case psNibs: {
            TShapeImageParam p;
            InitShapeImageParam(p);
            // With no nib to show, the preview gets p as InitShapeImageParam left it.
            if (const CPenShapeObj* nib = static_cast<TPenNibListView*>(s.list)->GetItemRef(sel))
                ShapeImageParamFromPenShape(nib, p, s.nibBlock);
            static_cast<TPenNibPreview*>(s.preview)->SetShapeImageParam(p);
            break;
        }
        case psSwatches: {
            auto* l = static_cast<TSwatchListView*>(s.list);
            // White is shown when the selection is not valid, as in an empty set.
            static_cast<TSwatchPreview*>(s.preview)->SetColor(l->IsValidIndex(sel) ? l->GetItemColor(sel) : MakeColor32(255, 255, 255, 255));
            break;
        }
        case psGradients: {
            const CGradObj* g = static_cast<TGradientListView*>(s.list)->GetItemRef(sel);
            SGradAttr a;
            InitGradAttr(a);
            // With no gradient there are no attributes to ask it for, so the initialised ones go
            // along with the null pointer.
            static_cast<TGradientPreview*>(s.preview)->SetGradient(g, g ? g->getGradAttr() : a);
            break;
        }
        default:
            static_cast<TTonePreview*>(s.preview)->SetTone(static_cast<TToneListView*>(s.list)->GetSelectItemRef());
            break;
    }
}

void TFormPresetFile::ListChange()
{
    // Both sides are refreshed whichever list reported the change, so the callback need not say
    // where it came from.
    ShowSide(sdLeft);
    ShowSide(sdRight);
}

void TFormPresetFile::PopupPopup(eSide side)
{
    // Kept for the click, because MenuClick is given the action and not the button that opened the
    // menu.
    FLastMenu = side;
    TkVListView* l = FSides[side].list;
    if (l == nullptr) return;
    const int32_t n = l->ItemCount(), sel = l->SelectIndex();
    MenuItemDuplicate->setEnabled(l->CanDuplicateItem(n, l, sel));
    MenuItemDelete->setEnabled(l->CanDeleteItem(sel));
    for (const SLayoutItem& it : kLayoutItems) {
        QAction* a = MenuDisp[it.type];
        // On top of what the list supports, the swatch page hides the two icon layouts that
        // AllowedLayout replaces there.
        const bool on = (l->SupportType() & LvTypeBit(it.type)) != 0 &&
                        !(FType == psSwatches && (it.type == lvIconS || it.type == lvIconM));
        a->setVisible(on);
        a->setEnabled(on);
        // Set afresh at each opening, since a click toggles a checkable action by itself and may
        // leave two marked or none.
        a->setChecked(l->ListType() == it.type);
    }
    const CPresetMngrBase& set = Set(side, ePresetSet(FType));
    std::error_code ec;
    // Reverting needs a known path, a regular file still there and changes to discard. With the
    // error_code form a failed lookup counts as no file instead of throwing.
    MenuSetRevert->setEnabled(!set.LastPath().empty() && std::filesystem::is_regular_file(set.LastPath(), ec) &&
                              set.Modified());
    MenuSetAppend->setEnabled(true);
    MenuSetOpen->setEnabled(true);
    MenuSetSave->setEnabled(n > 0);
}

// Goes to the concrete manager because the swatch set spells the call Load and the others load.
// FType must match the page shown, since a value without a case goes to the tones.
bool TFormPresetFile::LoadSet(SSide& s, const std::string& path, bool append)
{
    switch (FType) {
        case psBrushes: return s.brushes->load(path, append);
        case psNibs: return s.nibs->load(path, append);
        case psSwatches: return s.swatches->Load(path, append);
        case psGradients: return s.gradients->load(path, append);
        default: return s.tones->load(path, append);
    }
}

// Picks the manager as LoadSet does, so a new kind of set needs a case in both.
bool TFormPresetFile::SaveSet(SSide& s, const std::string& path)
{
    switch (FType) {
        case psBrushes: return s.brushes->save(path);
        case psNibs: return s.nibs->save(path);
        case psSwatches: return s.swatches->Save(path);
        case psGradients: return s.gradients->save(path);
        default: return s.tones->save(path);
    }
}

void TFormPresetFile::MenuClick(QAction* sender)
{
    if (FLastMenu < 0 || FType >= kPresetSetCount) return;
    const eSide side = eSide(FLastMenu);
    SSide& s = FSides[side];
    TkVListView* l = s.list;
    if (l == nullptr) return;
    const ePresetSet type = ePresetSet(FType);
    const int32_t sel = l->SelectIndex();
    if (sender == MenuItemDuplicate) {
        // The list is asked again at the click instead of relying on the item having been greyed.
        if (l->CanDuplicateItem(l->ItemCount(), l, sel)) l->DuplicateItem(l->ItemCount(), sel, true);
    } else if (sender == MenuItemDelete) {
        if (l->CanDeleteItem(sel)) l->DeleteItem(sel, true);
    } else if (sender == MenuSetRevert) {
        // Loads over the present items from the set's own last path, without a dialog. The first
        // item is selected only when there is one.
        if (LoadSet(s, Set(side, type).LastPath(), false) && l->ItemCount() > 0) l->SelectItem(0, true);
    } else if (sender == MenuSetAppend || sender == MenuSetOpen) {
        std::string path = Set(side, type).LastPath();
        // path goes in holding the set's last path and comes back as the chosen one. A cancelled
        // dialog or an empty path leaves before either column is touched.
        if (!FAskFile || !FAskFile(type, false, path) || path.empty()) return;
        if (LoadSet(s, path, sender == MenuSetAppend) && l->ItemCount() > 0) l->SelectItem(0, true);
        l->UpdateDisplayPosition(true);
    } else if (sender == MenuSetSave) {
        std::string path = Set(side, type).LastPath();
        if (!FAskFile || !FAskFile(type, true, path) || path.empty()) return;
        SaveSet(s, path);
        if (l->IsValidIndex(l->SelectIndex())) l->SelectItem(l->SelectIndex(), true);
    } else {
        for (const SLayoutItem& it : kLayoutItems)
            if (sender == MenuDisp[it.type]) {
                l->setListType(it.type);
                // Remembered for the side, so that ShowPage gives the next page the same layout
                // where AllowedLayout permits it.
                s.layout = it.type;
            }
    }
    // Also reached after a failed load or save, so the labels show what the sets report and not
    // what was asked for.
    ListChange();
}

void TFormPresetFile::wheelEvent(QWheelEvent* e)
{
    const QPoint global = e->globalPosition().toPoint();
    // Only the list under the pointer scrolls, and the search ends at it even if it did not use
    // the wheel. rect() is in the list's own coordinates, hence the mapping.
    for (SSide& s : FSides)
        if (s.list && s.list->rect().contains(s.list->mapFromGlobal(global))) {
            if (s.list->Scroll(e->modifiers(), e->angleDelta().y(), global)) e->accept();
            return;
        }
}

void ShowEditPresetFileDialog(QWidget* parent, TFormPresetFile::TAskFile askFile)
{
    // The dialog owns the sets of both sides and they end with it when this function returns, so
    // work worth keeping has to be saved from the menu before closing.
    TFormPresetFile dlg(std::move(askFile), parent);
    dlg.showModal();
}
