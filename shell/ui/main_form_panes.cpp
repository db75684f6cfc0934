// The main window's side of the palette's panes: they are made with the palette and laid out as
// the profile stored them, follow the active document window and its strokes, hide and come back
// with the main window, and store their layout when the program ends.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <string_view>

#include "aids/select_transform.h"
#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "controls/mru_file_list.h"
#include "controls/ui/dock_float_form.h"
#include "document/paper.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/frame_opt_event.h"
#include "palette/ui/event_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/view_panes.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/preset_windows.h"
#include "shell/command_table.h"
#include "shell/window_tiling.h"
#include "shell/ui/main_form.h"
#include "shell/ui/navigator_size_dialog.h"
#include "shell/ui/shell_open.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"

namespace {

// How long after the first start's default layout the window's maximising is waited for.
constexpr int kAwaitSizeMs = 3000;
// The window list of the Window menu shows this many document windows.
constexpr int32_t kWindowListMaximum = 9;

}  // namespace

QRect TMainForm::paneClientRect() const
{
    const QWidget* area = m_mdi->viewport();
    return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

TPalettePanes* TMainForm::createPanes()
{
    if (m_panes || m_renderMode) return m_panes;
    SPaneHooks hooks;
    hooks.action = [this](const char* name) -> QAction* {
        updateActions();
        QAction* a = actionByName(QString::fromLatin1(name));
        return a && a->isEnabled() ? a : nullptr;
    };
    hooks.command = [this](const char* name) { return actionByName(QString::fromLatin1(name)); };
    hooks.refreshCommands = [this] { updateActions(); };
    hooks.toggleRulerEdit = [this] { m_toolSelection.toggleRulerEdit(); };
    hooks.rulerEditing = [this] { return m_toolSelection.rulerEditing(); };
    hooks.updateOptionView = [this] { updateOptionView(); };
    m_toolSelection.onRulerEditing = [this] {
        if (m_panes) m_panes->rulerPane()->UpdateRulerView();
    };
    hooks.altHeld = [] { return QApplication::keyboardModifiers().testFlag(Qt::AltModifier); };
    hooks.confirmDelete = [](const char* what) {
        const std::string text = "選択された" + std::string(what) + "を削除してよろしいですか？";
        return ConfirmMessage(text, eConfirmButtons::cbYesNo) == mrYes;
    };
    m_panes = new TPalettePanes(this, std::move(hooks));
    // The panes go with this window's children; nothing reaches them afterwards.
    QObject::connect(m_panes, &QObject::destroyed, this, [this] { m_panes = nullptr; });
    m_panes->manager().mainClientRect = [this] { return paneClientRect(); };
    // A wheel turn over a palette window that nothing there takes is the active document's: it
    // zooms when the pointer lies over that document's view, a palette window floating over it.
    m_panes->manager().OnUnhandledWheel = [this](QWheelEvent* e) {
        TDrawWindow* w = AC();
        if (w == nullptr) return false;
        TDrawCanvas* c = w->canvas();
        c->wheelAt(c->mapFromGlobal(e->globalPosition().toPoint()), e->angleDelta().y(), e->buttons());
        return true;
    };
    // Tab hides the palette and its pane windows, and the next Tab shows them again as they were.
    m_toolSelection.onTogglePaletteWindows = [this] {
        if (m_panes == nullptr) return;
        if (m_panes->Minimized())
            m_panes->Restore();
        else
            m_panes->Minimize();
    };
    // The panes the palette makes share the windows and the stored layout.
    if (m_palette) {
        m_panes->setToolWindow(m_palette);
        m_panes->Adopt(pidOption, m_palette->OptionDockView());
        m_panes->Adopt(pidColor, m_palette->ColorDockView());
        if (TPresetWindows* sets = m_palette->PresetWindows()) {
            m_panes->Adopt(pidSwatch, sets->SwatchPane());
            sets->SwatchPane()->allowed = [this] { return !canFreeTransform(); };
            sets->selectionTransformed = [this] {
                const TDrawWindow* w = AC();
                const TSelectTransform* t = w && w->document() ? w->document()->getSelectTransform() : nullptr;
                return t && t->isTransformSelect();
            };
            sets->textEdited = [this] { return isEditTextLayer(); };
            m_panes->Adopt(pidBrushList, sets->BrushPane());
            m_panes->Adopt(pidNibList, sets->NibPane());
        }
    }
    if (m_palettePlay) m_panes->Adopt(pidEvent, &m_palettePlay->EventPane());
    // A window manager maximises the window after it was first shown: for a while the default
    // layout is laid out again for each size the window takes.
    if (!m_panes->LoadLayout(AppProfile(), paneClientRect())) {
        m_panesAwaitSize = true;
        QTimer::singleShot(kAwaitSizeMs, this, [this] { m_panesAwaitSize = false; });
    }
    m_panes->LoadSettings(AppProfile());
    // Each tool kind's last detail and the preset lists' layouts, after the shortcut keys.
    if (m_palette) m_palette->LoadSettings(AppProfile());
    m_panes->navigator()->askMaxSize = [this](sSize& size) { return ShowMaxSizeDialog(size, this); };
    m_panes->navigator()->displayScaleChanged = [this](float factor) {
        if (m_palette && m_palette->OptionView()) m_palette->OptionView()->SetDisplayScale(factor);
    };
    if (m_palette && m_palette->ColorPane()) m_palette->ColorPane()->LoadSampler(AppProfile());
    panesFollowWindow();
    return m_panes;
}

void TMainForm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    if (!m_panesAwaitSize || m_panes == nullptr) return;
    QTimer::singleShot(0, this, [this] {
        if (m_panes == nullptr || !m_panesAwaitSize) return;
        // The document area takes the new size first.
        if (QLayout* l = layout()) l->activate();
        m_panes->ResetPosition(paneClientRect());
    });
}

void TMainForm::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange || m_panes == nullptr) return;
    if (isMinimized())
        m_panes->Minimize();
    else if (m_panes->Minimized())
        m_panes->Restore();
}

void TMainForm::panesFollowWindow()
{
    if (m_panes) m_panes->SetWindow(AC());
    presetPanesFollow();
}

void TMainForm::presetPanesFollow()
{
    if (!m_palette) return;
    m_palette->UpdatePenMtdView();
    m_palette->UpdatePenNibView();
    if (TPresetWindows* sets = m_palette->PresetWindows()) sets->SwatchPane()->UpdateButtons();
}

void TMainForm::paletteAttach(TDrawWindow* w)
{
    if (w == nullptr || w != AC()) return;
    // The window was bound when it was activated, before its document held anything: every pane
    // reads it again.
    if (m_panes) {
        m_panes->SetWindow(w);
        m_panes->LayersChanged();
    }
    presetPanesFollow();
}

void TMainForm::refreshPanes(TDrawWindow* w, uint8_t what)
{
    if (m_panes == nullptr || w == nullptr || m_panes->Window() != static_cast<IPaneWindow*>(w)) return;
    if (what & paneLayers) m_panes->layerPane()->UpdateLayerView();
    if (what & paneMasks) m_panes->maskPane()->UpdateMaskView();
    if (what & paneRulers) m_panes->rulerPane()->UpdateRulerView();
    if (what & panePaperSize)
        m_panes->PaperResized();
    else if (what & paneNavigator)
        m_panes->PictureChanged();
}

void TMainForm::transformStateChanged(TDrawWindow*)
{
    // The panes and the menus show the active document: a transform of another one (ended as that
    // one gave way, say) leaves them as they are, and reading them again costs nothing.
    if (m_panes) {
        m_panes->layerPane()->UpdateLayerView();
        m_panes->maskPane()->UpdateMaskView();
        m_panes->rulerPane()->UpdateRulerView();
    }
    presetPanesFollow();
    updateOptionView();
    updateActions();
}

void TMainForm::viewChanged(TDrawWindow* w)
{
    if (m_panes && w != nullptr && m_panes->Window() == static_cast<IPaneWindow*>(w)) m_panes->ViewChanged();
}

void TMainForm::updateInfomationView(TDrawWindow& w, TInfomationUpdateOption o, float x, float y)
{
    if (m_panes) m_panes->UpdateInfomationView(&w, o, x, y);
}

void TMainForm::panesForgetWindow(TDrawWindow* w)
{
    // A window that goes is let go of before it is half destroyed, whatever the area activates.
    if (m_panes && m_panes->Window() == static_cast<IPaneWindow*>(w)) m_panes->SetWindow(nullptr);
}

void TMainForm::setLastStroke(uint32_t ms)
{
    m_lastStroke = ms;
    if (m_panes) m_panes->PictureChanged();
}

void TMainForm::savePanes(CAppProfile& p)
{
    // First: the option pane gives up a size held for a free transform before its size is stored.
    if (m_palette) m_palette->SaveSettings(p);
    if (m_panes) {
        m_panes->SaveLayout(p);
        m_panes->SaveSettings(p);
    }
    if (m_palette && m_palette->ColorPane()) m_palette->ColorPane()->SaveSampler(p);
}

// ---- the Window and Help menus ----

namespace {

struct SPaneEntry {
    const char* action;
    TPaneId pane;
};
constexpr SPaneEntry kPaneEntries[] = {
    {"actShowCtrlWindow", pidOption},     {"actShowPreviewWindow", pidNavigator},
    {"ActShowInfomationView", pidInformation}, {"ActShowEventView", pidEvent},
    {"actShowColorWindow", pidColor},     {"actShowPalWindow", pidSwatch},
    {"actShowPenMtdList", pidBrushList},  {"actShowLayerWindow", pidLayer},
    {"actShowSelectWindow", pidMask},     {"actShowRulerWindow", pidRuler},
    {"ActShowLoupeWindow", pidLoupe},     {"actShowPenNibList", pidNibList},
};

const SPaneEntry* PaneEntry(std::string_view name)
{
    for (const SPaneEntry& e : kPaneEntries)
        if (name == e.action) return &e;
    return nullptr;
}

std::string ProgramFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

// A desktop without a browser only says so on the error stream; the user is told which page did
// not open.
void OpenWebPageOrSay(const char* url)
{
    if (!OpenWebPage(url)) ShowWarningMessage(FormatText("Webページの表示に失敗しました\r   url = %s", url));
}

}  // namespace

void TMainForm::tileDocuments(bool sideBySide)
{
    // The windows that are not minimised, the active one first, the others from the top down.
    QList<QMdiSubWindow*> order = m_mdi->subWindowList(QMdiArea::StackingOrder);
    std::reverse(order.begin(), order.end());
    if (QMdiSubWindow* active = m_mdi->activeSubWindow(); active && order.removeOne(active)) order.prepend(active);
    order.removeIf([](const QMdiSubWindow* s) { return s->isMinimized() || !s->isVisible(); });
    const QRect area = m_mdi->viewport()->rect();
    const std::vector<sBox> boxes =
        TileWindowBoxes(int32_t(order.size()), sBox{area.x(), area.y(), area.width(), area.height()}, sideBySide);
    for (size_t i = 0; i < boxes.size(); ++i) {
        QMdiSubWindow* s = order[qsizetype(i)];
        if (s->isMaximized()) s->showNormal();
        s->setGeometry(boxes[i].x, boxes[i].y, boxes[i].w, boxes[i].h);
    }
}

bool TMainForm::updateWindowAction(QAction* a, const SActionDef& def, bool& handled)
{
    const std::string_view name(def.name);
    handled = true;
    if (const SPaneEntry* e = PaneEntry(name)) {
        const TCustomDockView* v = m_panes ? m_panes->view(e->pane) : nullptr;
        a->setCheckable(true);
        a->setChecked(v && v->DisplayState() == ddsDisplay);
        return v != nullptr;
    }
    if (name == "actShowToolBox") {
        a->setCheckable(true);
        a->setChecked(m_palette && m_palette->isVisible());
        return m_palette != nullptr;
    }
    TDrawWindow* w = AC();
    if (name == "actWindowCascade" || name == "actWindowTileVertical" || name == "actWindowTileHorizontal" ||
        name == "actWindowArrange")
        return drawWindows().size() > 1 && w && w->canChangeView();
    if (name == "actWindowMinimizeAll") return w && w->canChangeView();
    if (name == "actWindowInitAllPos") return m_panes != nullptr;
    if (name == "actWebHelp" || name == "actOpenHtmlHelp") return true;
    if (name == "actWebHomePage") return canAcceptFileCmd();
    handled = false;
    return false;
}

void TMainForm::executeWindowAction(const QString& name)
{
    const std::string n = name.toStdString();
    if (const SPaneEntry* e = PaneEntry(n)) {
        TCustomDockView* v = m_panes ? m_panes->view(e->pane) : nullptr;
        if (v == nullptr) return;
        QAction* a = actionByName(name);
        const bool checked = a && a->isChecked();
        if (!checked && v->DisplayState() == ddsParentHide) {
            // A pane in a hidden window comes back with its window.
            m_panes->ShowPane(e->pane, true);
        } else if (TDockViewManager* pane = v->DockViewManager()) {
            // A shown pane collapses its pane; another expands it and becomes its tab.
            pane->setCollapsed(checked);
            if (!pane->Collapsed()) v->setDisplay(true);
        }
        updateActions();
        return;
    }
    if (n == "actShowToolBox") {
        if (m_palette) m_palette->setVisible(!m_palette->isVisible());
        updateActions();
        return;
    }
    if (n == "actWindowCascade")
        m_mdi->cascadeSubWindows();
    else if (n == "actWindowTileVertical" || n == "actWindowTileHorizontal")
        tileDocuments(n == "actWindowTileVertical");
    else if (n == "actWindowArrange")
        arrangeIcons();
    else if (n == "actWindowMinimizeAll") {
        for (QMdiSubWindow* s : m_mdi->subWindowList()) s->showMinimized();
    } else if (n == "actWindowInitAllPos") {
        if (m_panes) m_panes->ResetPosition(paneClientRect());
    } else if (n == "actWebHelp") {
        if (!ShellOpen(ProgramFolder() + "/index.html")) OpenWebPageOrSay(kWebHelpPage);
    } else if (n == "actWebHomePage") {
        OpenWebPageOrSay(kWebHomePage);
    } else if (n == "actOpenHtmlHelp") {
        openHtmlHelp();
    }
}

void TMainForm::openHtmlHelp()
{
    const std::string path = ProgramFolder() + "/help/index.html";
    if (!ShellOpen(path)) ShowWarningMessage(FormatText("ヘルプファイルの表示に失敗しました\r   file = %s", path.c_str()));
}

void TMainForm::arrangeIcons()
{
    // The minimised windows in the order they were made, left to right from the bottom-left
    // corner, a new row above when a row is full; the other windows stay where they are.
    std::vector<QMdiSubWindow*> icons;
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        if (s->isMinimized() && s->isVisible()) icons.push_back(s);
    if (icons.empty()) return;
    const QRect area = m_mdi->viewport()->rect();
    const QSize icon = icons.front()->size();
    const std::vector<sPos> places = ArrangeIconPositions(int32_t(icons.size()), {icon.width(), icon.height()},
                                                          sBox{area.x(), area.y(), area.width(), area.height()});
    for (size_t i = 0; i < icons.size(); ++i) icons[i]->move(places[i].x, places[i].y);
}

void TMainForm::updateWindowMRU()
{
    if (m_documentsMenu == nullptr) return;
    for (QAction* a : m_windowItems) {
        m_documentsMenu->removeAction(a);
        a->deleteLater();
    }
    m_windowItems.clear();
    const TDrawWindow* active = AC();
    int32_t i = 0;
    for (TDrawWindow* w : drawWindows()) {
        if (i == kWindowListMaximum) break;
        const QString caption = w->windowTitle();
        auto* a = new QAction(QString::fromStdString(TMRUFileList::NumberedCaption(i, caption.toStdString())),
                              m_documentsMenu);
        a->setCheckable(true);
        a->setChecked(w == active);
        a->setData(caption);
        // The menu is rebuilt while the click is handled: the window is found after it.
        QObject::connect(a, &QAction::triggered, this, [this, caption] {
            QMetaObject::invokeMethod(this, [this, caption] { windowMRUListMRUItemClick(caption); },
                                      Qt::QueuedConnection);
        });
        m_documentsMenu->addAction(a);
        m_windowItems.push_back(a);
        ++i;
    }
}

void TMainForm::windowMRUListMRUItemClick(const QString& caption)
{
    for (TDrawWindow* w : drawWindows()) {
        if (w->windowTitle().compare(caption, Qt::CaseInsensitive) != 0) continue;
        if (w->isMinimized()) w->showNormal();
        m_mdi->setActiveSubWindow(w);
        w->setFocus();
        return;
    }
}
