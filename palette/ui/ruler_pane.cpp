#include "palette/ui/ruler_pane.h"

#include <algorithm>

#include "controls/ui/drop_button.h"
#include "controls/ui/mask_ruler_list_view.h"
#include "document/paper.h"

TRulerPane::TRulerPane(SPaneHooks hooks, QWidget* parent) : TCustomDockView(parent), FHooks(std::move(hooks))
{
    setCaption("定規");
    setMinimumSize(210, 60);
    FList = new TRulerListView(this);
    FList->setSupportCommand(lvcSelect | lvcMove | lvcDrag | lvcDrop | lvcEditDialog);
    FList->OnChange = [this] { UpdateRulerView(); };
    FList->OnChangeManager = [this] { UpdateRulerView(); };
    FBtnDel = new TDropGlyphButton(this);
    FBtnDel->setGlyphType(kgDelete);
    FBtnDel->resize(24, 22);
    FBtnDel->setToolTip(QString::fromUtf8("定規削除\nクリック: 定規を削除, Alt + クリック: 定規を削除( 警告なし ), "
                                          "ドロップ: ドラッグした定規を削除"));
    FBtnDel->OnClick = [this] {
        if (FWindow == nullptr || !FWindow->paneCanEdit(false, false, true)) return;
        if (FHooks.deleteAgreed("定規")) FHooks.run("actRlrDel");
        UpdateRulerView();
    };
    TakeListDrops(FBtnDel, FList, [this](int32_t row) { return FList->CanDeleteItem(row); }, [this] {
        FHooks.run("actRlrDel");
        UpdateRulerView();
    });
    UpdateRulerView();
}

TRulerPane::~TRulerPane() { FList->Detach(); }

void TRulerPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    FList->setGeometry(0, 0, width(), std::max(1, height() - 24));
    FBtnDel->move(width() - 26, height() - 23);
}

void TRulerPane::SetWindow(IPaneWindow* w)
{
    if (RebindPaneList(w, FWindow, FPaper, *FList)) UpdateRulerView();
}

void TRulerPane::SetListType(TListViewType type)
{
    FList->setDirection(type == lvIconM ? lvdTopDown : lvdBottomUp);
    FList->setListType(type);
    UpdateRulerView();
}

void TRulerPane::UpdateRulerView()
{
    const bool ok = FWindow && FWindow->paneCanEdit(false, false, true) && FWindow->paneDocument() &&
                    FWindow->paneDocument()->FreeTransformer() == nullptr;
    FList->setEnabled(ok);
    FBtnDel->setEnabled(ok && FList->ItemCount() > 0);
    FList->DrawItems();
    FList->UpdateDisplayPosition(false);
    FList->update();
}
