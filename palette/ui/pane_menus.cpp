#include "palette/ui/pane_menus.h"

#include <QAction>
#include <QMenu>

#include "controls/ui/layer_list_view.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "document/paper.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/ruler_pane.h"

namespace {

// Null covers both a missing hook and a hook that returns no command, so callers need a single
// test.
QAction* Command(const SPaneHooks& hooks, const char* name) { return hooks.command ? hooks.command(name) : nullptr; }

// Copies what the command shows now into its stand-in.
void Mirror(QAction* item, const QAction* command, bool ownCaption)
{
    // Without a command the item is greyed and keeps the caption and check mark it last had. An
    // item with no caption of its own that has not found its command yet is blank.
    item->setEnabled(command && command->isEnabled());
    if (command == nullptr) return;
    // The main menu's caption carries the shortcut after a tab; here the shortcut is not shown.
    if (!ownCaption) item->setText(command->text().section(QLatin1Char('\t'), 0, 0));
    // Checkable is copied first because a check mark shows only on a checkable item. setChecked
    // emits toggled but not triggered, so copying the state does not run anything.
    item->setCheckable(command->isCheckable());
    item->setChecked(command->isChecked());
}

// The submenus of a pane's menu that act on the document need a window taking edits (over the network too).
void EnableWithEdits(QMenu* top, std::vector<QMenu*> subs, std::function<IPaneWindow*()> window)
{
    // The window is asked for at each opening, since it may have changed or gone by then; none
    // counts as not editable.
    QObject::connect(top, &QMenu::aboutToShow, top, [subs = std::move(subs), window] {
        IPaneWindow* w = window();
        const bool on = w && w->paneCanEdit(true, false, true);
        // Greys the entry that opens the submenu; the items inside keep the state Mirror gave
        // them.
        for (QMenu* m : subs) m->menuAction()->setEnabled(on);
    });
}

}  // namespace

QMenu* NewPaneMenu(QWidget* owner, const SPaneHooks& hooks)
{
    auto* menu = new QMenu(owner);
    // Qt calls the handlers of a signal in the order they were connected. This one is connected
    // before the menu is handed out, so the refresh runs before the items added later copy their
    // commands' state. Connected after them, it would leave the items one opening behind.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [refresh = hooks.refreshCommands] {
        if (refresh) refresh();
    });
    return menu;
}

// hooks is copied into both handlers, but command is kept as a bare pointer, so the name must
// outlive the menu. The callers here pass string literals.
QAction* AddCommandItem(QMenu* top, QMenu* where, const SPaneHooks& hooks, const char* command, const char* caption,
                        std::function<void()> after)
{
    QAction* item = where->addAction(caption ? QString::fromUtf8(caption) : QString());
    const bool own = caption != nullptr;
    Mirror(item, Command(hooks, command), own);
    // Tied to top and not to where, so a submenu's items are already up to date when the whole
    // menu opens. With item as the context object, the connection ends when item is destroyed.
    QObject::connect(top, &QMenu::aboutToShow, item,
                     [item, hooks, command, own] { Mirror(item, Command(hooks, command), own); });
    QObject::connect(item, &QAction::triggered, item, [hooks, command, after] {
        QAction* c = Command(hooks, command);
        // Tested again because the state may have changed since the menu opened. Returning here
        // also keeps after from running when no command ran.
        if (c == nullptr || !c->isEnabled()) return;
        c->trigger();
        if (after) after();
    });
    return item;
}

void AttachMenuAction(TLayerPane& layers, TMaskPane& masks, const SPaneHooks& hooks)
{
    {
        TLayerPane* pane = &layers;
        // Holding the pane pointer is sound because the menu is the pane's child and goes with it.
        const auto refresh = [pane] { pane->UpdateLayerView(); };
        QMenu* top = NewPaneMenu(pane, hooks);
        const auto item = [&](QMenu* where, const char* command) {
            AddCommandItem(top, where, hooks, command, nullptr, refresh);
        };
        for (const char* c : {"ActLyrNew", "ActLyrDup", "ActLyrDel"}) item(top, c);
        top->addSeparator();
        for (const char* c : {"ActLyrMergeD", "ActLyrMergeV", "ActLyrMergeV2"}) item(top, c);
        top->addSeparator();
        for (const char* c : {"ActLyrSelDup", "ActLyrSelNew"}) item(top, c);
        top->addSeparator();
        for (const char* c : {"ActLyrClipUnder", "ActLyrReleaseClipGroup", "ActLyrMergeClipGroup"}) item(top, c);
        top->addSeparator();
        QMenu* alpha = top->addMenu(QString::fromUtf8("透明部分(&A)"));
        for (const char* c : {"ActLyrClearA", "ActLyrFillA", "ActLyrInvertA", "ActLyrSel2A"}) item(alpha, c);
        alpha->addSeparator();
        item(alpha, "ActLyrProtectA");
        QMenu* arrange = top->addMenu(QString::fromUtf8("変形(&T)"));
        for (const char* c : {"actLyrFlipLR", "actLyrFlipTB"}) item(arrange, c);
        arrange->addSeparator();
        for (const char* c : {"ActLyrRot90", "ActLyrRot270", "actLyrRot180", "ActLyrRot"}) item(arrange, c);
        arrange->addSeparator();
        for (const char* c : {"ActLyrScale", "ActLyrTrans"}) item(arrange, c);
        QMenu* visible = top->addMenu(QString::fromUtf8("表示(&V)"));
        for (const char* c : {"ActViewCurLyr", "ActViewAllLyr", "ActViewNoLyr", "ActViewFlipLyr"}) item(visible, c);
        // These three are greyed as a whole without an editable window, while the items placed
        // directly in top follow just their own commands.
        EnableWithEdits(top, {alpha, arrange, visible}, [pane] { return pane->Window(); });
        top->addSeparator();
        for (const char* c : {"ActLyrRasterize", "ActLyrTrimOut", "ActLyrOpt"}) item(top, c);
        AddListTypeItems(top, pane->List(),
                         {{lvText, "テキストを表示(&1)"}, {lvListS, "リスト(小)を表示(&2)"},
                          {lvListM, "リストを表示(&3)"}, {lvListL, "リスト(大)を表示(&4)"}},
                         [pane](TListViewType t) {
                             pane->List()->setListType(t);
                             pane->UpdateLayerView();
                         });
        pane->SetPopupMenu(top);
    }
    {
        TMaskPane* pane = &masks;
        const auto refresh = [pane] { pane->UpdateMaskView(); };
        QMenu* top = NewPaneMenu(pane, hooks);
        for (const char* c : {"ActMaskNew", "ActMaskNewFromLyrD", "ActMaskNewFromLyrA", "ActMaskDup", "ActMaskDel"})
            AddCommandItem(top, top, hooks, c, nullptr, refresh);
        top->addSeparator();
        for (const char* c : {"ActMaskTrimOut", "ActMaskOption"}) AddCommandItem(top, top, hooks, c, nullptr, refresh);
        AddListTypeItems(top, pane->List(),
                         {{lvText, "テキストを表示(&1)"}, {lvIconS, "アイコン(小)を表示(&2)"},
                          {lvIconM, "アイコンを表示(&3)"}, {lvIconL, "アイコン(大)を表示(&4)"},
                          {lvListS, "リスト(小)を表示(&5)"}, {lvListM, "リストを表示(&6)"},
                          {lvListL, "リスト(大)を表示(&7)"}});
        pane->SetPopupMenu(top);
    }
}

void BuildRulerMenu(TRulerPane& rulers, const SPaneHooks& hooks)
{
    TRulerPane* pane = &rulers;
    const auto refresh = [pane] { pane->UpdateRulerView(); };
    QMenu* top = NewPaneMenu(pane, hooks);
    // The ruler items pass a caption, so Mirror leaves their text alone and copies only the
    // enabled and check state.
    const auto item = [&](QMenu* where, const char* command, const char* caption) {
        return AddCommandItem(top, where, hooks, command, caption, refresh);
    };
    item(top, "actRlrParallel", "平行線(&R)");
    item(top, "actRlrRadiant", "放射線(&A)");
    QMenu* pers = top->addMenu(QString::fromUtf8("パース(&P)"));
    item(pers, "actRlrOnePointPers", "1点透視(&O)");
    item(pers, "actRlrTwoPointPers", "2点透視(&T)");
    item(pers, "actRlrThreePointPers", "3点透視(&H)");
    EnableWithEdits(top, {pers}, [pane] { return pane->Window(); });
    top->addSeparator();
    item(top, "actRlrDup", "複製(&D)");
    item(top, "actRlrDel", "削除(&E)");
    top->addSeparator();
    item(top, "actRlrProperty", "定規のプロパティ(&O)...");
    AddListTypeItems(top, pane->List(), {{lvIconM, "アイコンを表示(&1)"}, {lvListM, "リストを表示(&2)"}},
                     [pane](TListViewType t) { pane->SetListType(t); });
    pane->SetPopupMenu(top);
}
