#include "shell/ui/main_form.h"
#include "shell/ui/pointer_buttons.h"
#include "shell/ui/pointer_clicks.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QAbstractSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabletEvent>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <filesystem>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "controls/num_mngr.h"
#include "controls/ui/modal_record.h"
#include "controls/ui/qt_graphic.h"
#include "document/kvi_paper.h"
#include "image/chunk_frame.h"
#include "document/psd_file.h"
#include "events/wpe_packet.h"
#include "events/event_mngr.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "shell/command_table.h"
#include "platform/instance.h"
#include "platform/key_state.h"
#include "image/utils_keys.h"
#include "palette/ui/frame_opt_event.h"
#include "shell/ui/about_box.h"
#include "shell/ui/file_dialog.h"
#include "shell/ui/left_to_right_text.h"
#include "shell/ui/new_document_dialog.h"
#include "shell/ui/program_icon.h"
#include "shell/ui/status_panels.h"
#include "window/ui/draw_canvas.h"

namespace fs = std::filesystem;

static_assert(int(stiHint) == TStatusPanels::kHint && int(stiCount) == TStatusPanels::kCount);

namespace {

// Designed client size of the frame, used until the profile gives another.
constexpr int kDesignedWidth = 632, kDesignedHeight = 411;

// The stamp of the settings this version writes.
constexpr int32_t kAppVerID = 30;

// The menu bar's items as the platform's menu bar spaces them, a few pixels closer than the
// toolkit's style, so that all ten menus show in the designed width.
class TMenuBarStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    static constexpr int kTighter = 8;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize s = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem && !s.isEmpty()) s.rwidth() -= kTighter;
        return s;
    }
};

// Commands this window carries out; every other entry exists in the menus but stays disabled.
bool IsBuiltCommand(int32_t id)
{
    switch (id) {
        case cmdFileNew: case cmdFileOpen: case cmdFileClose: case cmdFileSave: case cmdFileSaveAs:
        case cmdEventSaveAs: case cmdFileExit: case cmdEditUndo: case cmdEditRedo: case cmdViewZoomI:
        case cmdViewZoomO: case cmdViewZoomCancel: case cmdViewAtcualPixel: case cmdViewSizeFit: case cmdViewRot0:
        case cmdViewRot90: case cmdViewRot270: case cmdViewRot180: case cmdViewFlipHor: case cmdViewAA:
        case cmdFileScanner: case cmdFilePrinterSetup: case cmdFilePrintPreview: case cmdFilePrint:
        case cmdEditShortCuts: case cmdEditPresetFile: case cmdEditPreferences: case cmdAboutBox:
            return true;
        default:
            return false;
    }
}

// Keys typed into an edit field belong to the field, auto-repeats included.
bool IsEditField(const QWidget* w)
{
    return w != nullptr && (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
                            qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w));
}

// Windows that a question's event loop may close under a walk over them.
std::vector<QPointer<TDrawWindow>> Guarded(const std::vector<TDrawWindow*>& windows)
{
    return {windows.begin(), windows.end()};
}

}  // namespace

std::string NotAFileMessage(const std::string& path)
{
    struct stat st {};
    std::string cause;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return FormatResString(rsPathMessageFmt, LoadResString(rsFileNotFound), path.c_str());
        cause = std::strerror(errno);
    } else {
        cause = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : NotAFileWords(st.st_mode);
    }
    return FormatResString(rsOpenFailedCodeFmt, path.c_str(), int(kKviCannotOpen)) + "\r" + cause;
}

TMainForm::TMainForm(bool renderMode) : m_tablet(!AppProfile().ignoreTablet), m_renderMode(renderMode)
{
    // Every mouse and pen sample is a point of a stroke: the toolkit must not merge the moves
    // that wait while the window is busy into their last one.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QCoreApplication::setAttribute(Qt::AA_CompressTabletEvents, false);
    setWindowTitle(QString::fromUtf8(LoadResString(rsAppTitle)));
    m_mdi = new QMdiArea(this);
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    buildActions();
    buildMenus();
    buildStatusBar();
    initShortCuts();
    setAcceptDrops(true);
    AppProfile().appVerID = kAppVerID;
    const CAppProfile& p = AppProfile();
    if (p.mainWinSizeW > 0 && p.mainWinSizeH > 0) {
        // The bounds the window last had when not maximised, kept on the screen.
        resize(p.mainWinSizeW, p.mainWinSizeH);
        QPoint at(p.mainWinPosX, p.mainWinPosY);
        if (const QScreen* sc = QGuiApplication::primaryScreen()) {
            const QRect avail = sc->virtualGeometry();
            at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - width() + 1)));
            at.setY(std::clamp(at.y(), avail.top(), std::max(avail.top(), avail.bottom() - height() + 1)));
        }
        move(at);
    } else {
        // The designed client area, under the menu bar.
        resize(kDesignedWidth, kDesignedHeight + menuBar()->sizeHint().height());
    }
    setWindowIcon(ProgramIcon());
    QApplication::setWindowIcon(ProgramIcon());
    QObject::connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) { onSubWindowActivated(); });
    m_timer1 = new QTimer(this);
    m_timer1->setInterval(250);
    QObject::connect(m_timer1, &QTimer::timeout, this, [this] {
        updateStatus();
        if (TDrawWindow* w = AC()) w->Timer1Timer();
        // A popup menu that held handed-over paths back tells nobody when it closes.
        if (!m_handedOver.empty() && !ProgramIsModal()) openWaitingHandedOver();
    });
    m_timer1->start();
    buildEventTimers();
    m_tablet.Open();
    initDocumentCommands();
    initFilterCommands();
    qApp->installEventFilter(this);
    // Installed after the form's own filter, so that it runs first: every widget, the document area
    // among them, sees a press of the pen or the mouse as the press or the double click it was.
    qApp->installEventFilter(new TPointerClicks(this));
    qApp->installEventFilter(new TLeftToRightText(this));
    qApp->installEventFilter(new TPointerButtons(this, [this](const SPointerReport& r) {
        // What one window ends may take another away.
        for (const QPointer<TDrawWindow>& w : Guarded(drawWindows()))
            if (w) w->pointerReport(r);
    }));
    SetModalEndHook([this] {
        if (!m_handedOver.empty()) openWaitingHandedOver();
    });
    // The document's decisions (a selection's combine mode) read the keys held at that moment.
    platform::InstallKeyStateTracker();
    SetKeyStateHook(&platform::QueryKeyState);
}

TMainForm::~TMainForm()
{
    // What a second start hands over from now on waits for the next program.
    if (m_instanceServer) m_instanceServer->setTaker({}, {});
    qApp->removeEventFilter(this);
    SetModalEndHook(nullptr);
    SetKeyStateHook(nullptr);
    releaseFilterCommands();
    // The document windows go first: they use the palette state this window owns. While they go,
    // no window is activated any more.
    QObject::disconnect(m_mdi, nullptr, this, nullptr);
    m_lastActive = nullptr;
    m_windowsGoing = true;
    // Closed windows whose deletion is still queued are gone from the area's list but not from its
    // children, and they reach this window's palette as they go.
    for (QMdiSubWindow* s : m_mdi->findChildren<QMdiSubWindow*>())
        if (auto* w = dynamic_cast<TDrawWindow*>(s)) delete w;
    // The palette goes before the tool state it shows, its play side first.
    m_playDisplay = nullptr;
    m_palettePlay.reset();
    // The panes and their windows are children of this window and go with them, after this
    // destructor: what their going tells this window must no longer reach it.
    if (m_panes) QObject::disconnect(m_panes, nullptr, this, nullptr);
    delete m_palette;
    m_palette = nullptr;
}

// ---- actions and menus ----

void TMainForm::buildActions()
{
    for (const SActionDef& d : ActionDefs()) {
        auto* a = new QAction(QString::fromUtf8(d.caption), this);
        a->setObjectName(QString::fromUtf8(d.name));
        a->setData(d.id);
        // The first key is the one the menu shows; the others answer as well.
        if (*d.shortcut) a->setShortcuts(QKeySequence::listFromString(QString::fromUtf8(d.shortcut)));
        a->setShortcutContext(Qt::ApplicationShortcut);
        const int32_t id = d.id;
        QObject::connect(a, &QAction::triggered, this, [this, id] { execute(id); });
        if (std::string_view(d.category) == "window" || id == 288 || id == 289 ||
            std::string_view(d.name) == "actOpenHtmlHelp")
            QObject::connect(a, &QAction::triggered, this, [this, a] { executeWindowAction(a->objectName()); });
        if (id != 0) m_actionsById.insert(id, a);
        m_actionsByName.insert(a->objectName(), a);
        m_actions.push_back({a, &d});
        addAction(a);
    }
    updateActions();
}

void TMainForm::buildMenus()
{
    auto* barStyle = new TMenuBarStyle(QApplication::style()->name());
    barStyle->setParent(menuBar());
    menuBar()->setStyle(barStyle);
    for (const SMenuDef& m : MenuBarDefs()) {
        QMenu* top = menuBar()->addMenu(QString::fromUtf8(m.caption));
        std::vector<QMenu*> stack{top};
        for (const SMenuEntry& e : m.entries) {
            QMenu* cur = stack.back();
            switch (e.kind) {
                case eMenuEntry::action:
                    if (QAction* a = m_actionsByName.value(QString::fromUtf8(e.text))) cur->addAction(a);
                    break;
                case eMenuEntry::separator:
                    cur->addSeparator();
                    break;
                case eMenuEntry::submenuBegin:
                    stack.push_back(cur->addMenu(QString::fromUtf8(e.text)));
                    break;
                case eMenuEntry::submenuEnd:
                    if (stack.size() > 1) stack.pop_back();
                    break;
                case eMenuEntry::recentFiles:
                    m_recentMenu = cur->addMenu(QString::fromUtf8(LoadResString(rsRecentFiles)));
                    m_recentMenu->setObjectName(QStringLiteral("fileMRUList"));
                    break;
                case eMenuEntry::windowList:
                    // The open document windows follow the entries above (filled as the menu opens).
                    m_documentsMenu = cur;
                    QObject::connect(cur, &QMenu::aboutToShow, this, [this] { updateWindowMRU(); });
                    break;
            }
        }
        // The update rules run whenever a menu opens.
        QObject::connect(top, &QMenu::aboutToShow, this, [this] { updateActions(); });
        if (m_documentsMenu && !m_windowMenu) {
            m_windowMenu = top;
            QObject::connect(top, &QMenu::aboutToShow, this, [this] { updateWindowMRU(); });
        }
    }
}

void TMainForm::buildStatusBar()
{
    auto* bar = new TStatusPanels(this);
    setStatusBar(bar);
    for (int i = 0; i < stiCount; ++i) m_status.push_back(bar->Panel(i));
    const CAppProfile& p = AppProfile();
    outputStatusText(stiTabletType, QString::fromStdString(FormatResString(rsTabletNumberFmt, p.tabletType + 1)));
    outputStatusText(stiTabletMode, QString::fromUtf8(LoadResString(p.DrawToolMode ? rsTabletCoordinates
                                                                                    : rsSystemCoordinates)));
    updateStatus();
}

QAction* TMainForm::action(int32_t id) const { return m_actionsById.value(id, nullptr); }

QAction* TMainForm::actionByName(const QString& name) const { return m_actionsByName.value(name, nullptr); }

bool TMainForm::updateAction(QAction* a, const SActionDef& def)
{
    TDrawWindow* w = AC();
    const int32_t id = def.id;
    if (id == cmdEventUpload || (id >= cmdEventWait6 && id <= cmdEventWait9) ||
        std::string_view(def.name) == "actShowKV5CtrlWindow") {
        a->setVisible(false);
        return false;
    }
    if (IsEventCommand(id)) return updateEventAction(a, id);
    bool rulerEntry = false;
    const bool rulerEnabled = updateRulerAction(a, def, rulerEntry);
    if (rulerEntry) return rulerEnabled;
    bool windowEntry = false;
    const bool windowEnabled = updateWindowAction(a, def, windowEntry);
    if (windowEntry) return windowEnabled;
    bool filterEntry = false;
    const bool filterEnabled = updateFilterAction(a, def, filterEntry);
    if (filterEntry) return filterEnabled;
    bool documentEntry = false;
    const bool enabled = updateDocumentAction(a, def, documentEntry);
    if (documentEntry) return enabled;
    if (!IsBuiltCommand(id)) return false;
    // A free transform or a text edit on the active document holds the commands that would take
    // the person elsewhere, new and opened documents among them: it is ended first.
    const bool common = canModalAction(id);
    switch (id) {
        case cmdFileNew:
        case cmdFileOpen: return canAcceptFileCmd() && common;
        case cmdFileClose: return w && w->canChangeView();
        case cmdFileSave:
        case cmdFileSaveAs: return w && w->canSave();
        case cmdEventSaveAs: return w && w->canSaveEvent();
        case cmdFileExit: return true;
        // A printer is always there: the PDF writer.
        case cmdFilePrinterSetup:
        case cmdFilePrintPreview:
        case cmdFilePrint: return w && w->canAcceptEditCmd(false, false, true) && common;
        case cmdFileScanner: return common;
        case cmdEditShortCuts:
        case cmdEditPresetFile:
        case cmdEditPreferences: return common;
        case cmdAboutBox: return true;
        // A free transform holds the layer and the selection as they were at its start and applies
        // to them at its end: a step undone or redone in between would be put back on screen by
        // that end, while the recording went on from the step and then from a transform of what
        // it no longer held.
        case cmdEditUndo: return w && w->canUndo() && common;
        case cmdEditRedo: return w && w->canRedo() && common;
        case cmdViewZoomI:
        case cmdViewZoomO: return w && w->canChangeView();
        case cmdViewZoomCancel: return w && w->canChangeView() && w->view().FViewScale != kViewScale100;
        case cmdViewAtcualPixel: return w && w->CanZoomAuto();
        case cmdViewSizeFit: return w && !w->isMaximized() && w->canChangeView();
        case cmdViewRot0:
        case cmdViewRot90:
        case cmdViewRot270:
        case cmdViewRot180: return w != nullptr;
        case cmdViewFlipHor:
            a->setCheckable(true);
            a->setChecked(w && w->view().FViewFlipHorizontal);
            return w != nullptr;
        case cmdViewAA:
            a->setCheckable(true);
            a->setChecked(w && w->enbSmoothZoom());
            return w && w->canChangeView();
        default: return false;
    }
}

void TMainForm::updateActions()
{
    for (auto& [a, def] : m_actions) a->setEnabled(updateAction(a, *def));
}

void TMainForm::execute(int32_t id)
{
    if (m_commandObserver && !m_commandObserver(id)) return;
    if (IsEventCommand(id)) {
        executeEventCommand(id);
        updateActions();
        return;
    }
    TDrawWindow* w = AC();
    switch (id) {
        case cmdFileNew: newDocument(); break;
        case cmdFileOpen: openFileDialog(); break;
        case cmdFileClose: closeDocument(); break;
        case cmdFileSave: saveDocument(); break;
        case cmdFileSaveAs:
            if (w) w->doSaveAs();
            break;
        case cmdEventSaveAs:
            if (w) w->exportEventDlg(false);
            break;
        case cmdFileExit: close(); break;
        case cmdFileScanner: newDocumentFromScanner(); break;
        case cmdFilePrinterSetup: printerSetup(); break;
        case cmdFilePrintPreview: printPreview(); break;
        case cmdFilePrint: printDocument(); break;
        case cmdEditShortCuts: editShortCuts(); break;
        case cmdEditPreferences: editPreferences(); break;
        case cmdEditPresetFile: editPresetFiles(); break;
        case cmdAboutBox: ShowAboutBox(this); break;
        case cmdEditUndo:
            if (w) w->Undo();
            break;
        case cmdEditRedo:
            if (w) w->Redo();
            break;
        case cmdViewZoomI:
            if (w) w->doZoom(true);
            break;
        case cmdViewZoomO:
            if (w) w->doZoom(false);
            break;
        case cmdViewZoomCancel:
            if (w && w->canChangeView() && w->view().FViewScale != kViewScale100) w->ZoomReset(true);
            break;
        case cmdViewAtcualPixel:
            if (w && w->canChangeView()) {
                w->MoveToCenter();
                w->ZoomAuto(false, true, true);
            }
            break;
        case cmdViewSizeFit:
            if (w) w->viewSizeFit();
            break;
        case cmdViewRot0:
            if (w) w->dispatchRotate(true, 0.0f);
            break;
        case cmdViewRot90:
            if (w) w->dispatchRotate(true, -90.0f);
            break;
        case cmdViewRot270:
            if (w) w->dispatchRotate(true, -270.0f);
            break;
        case cmdViewRot180:
            if (w) w->dispatchRotate(true, -180.0f);
            break;
        case cmdViewFlipHor:
            if (w) w->dispatchReverse(true);
            break;
        case cmdViewAA:
            if (!w) break;
            if (w->canChangeView()) w->switchSmoothZoom(!w->enbSmoothZoom());
            AppProfile().useZoomAntialias = w->enbSmoothZoom();
            outputStatusText(stiHint, QString::fromStdString(FormatResString(
                                          rsTwoWordsFmt, LoadResString(rsAntialiasView),
                                          LoadResString(w->enbSmoothZoom() ? rsEnabled : rsDisabled))));
            break;
        default:
            if (!executeRulerAction(id) && !executeFilterAction(id)) executeDocumentAction(id);
            break;
    }
    updateActions();
}

// ---- document windows ----

TDrawWindow* TMainForm::AC() const
{
    QMdiSubWindow* s = m_mdi->activeSubWindow();
    if (s == nullptr) s = m_mdi->currentSubWindow();
    return dynamic_cast<TDrawWindow*>(s);
}

std::vector<TDrawWindow*> TMainForm::drawWindows() const
{
    std::vector<TDrawWindow*> out;
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        if (auto* w = dynamic_cast<TDrawWindow*>(s)) out.push_back(w);
    return out;
}

TDrawWindow* TMainForm::findDrawWindow(const std::string& path) const
{
    // Paths name files exactly: on this system A.kvi and a.kvi are two files.
    for (TDrawWindow* w : drawWindows())
        if (!w->filePath().empty() && w->filePath() == path) return w;
    return nullptr;
}

TDrawWindow* TMainForm::CreateMDIChild(const std::string& caption)
{
    ++m_documentWindowCounter;
    auto* w = new TDrawWindow(*this, m_documentWindowCounter);
    if (!w->isValid()) {
        delete w;
        return nullptr;
    }
    w->setWindowTitle(QString::fromStdString(caption));
    m_mdi->addSubWindow(w);
    if (drawWindows().size() == 1 && AppProfile().childWinMax)
        w->showMaximized();
    else
        w->show();
    m_mdi->setActiveSubWindow(w);
    return w;
}

void TMainForm::drawWindowDestroyed(TDrawWindow* w)
{
    // The area may report activations while the window's frame goes; a window half destroyed
    // is never deactivated.
    if (m_lastActive == w) m_lastActive = nullptr;
    panesForgetWindow(w);
    activateWindowUsedBefore(w);
}

void TMainForm::drawWindowClosing(TDrawWindow* w) { activateWindowUsedBefore(w); }

void TMainForm::activateWindowUsedBefore(TDrawWindow* going)
{
    if (m_windowsGoing || m_mdi->currentSubWindow() != going) return;
    // The list ends with the window activated last, which is the one going.
    const QList<QMdiSubWindow*> history = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.crbegin(); it != history.crend(); ++it)
        if (*it != going && !(*it)->isHidden()) {
            // Activated while the going window is still in the area, it leaves the area nothing to
            // choose.
            m_mdi->setActiveSubWindow(*it);
            return;
        }
}

void TMainForm::onSubWindowActivated()
{
    TDrawWindow* now = AC();
    if (m_lastActive && m_lastActive != now) {
        // Another document taking over ends what the window left: its move by the arrow keys is
        // kept, its text kept, its free transform dropped unapplied, as Esc drops it. (The program
        // losing the focus, to the font window say, ends nothing.)
        if (now) {
            // Nothing more comes of the button operation under way once the window has lost the
            // input. A key move holds the palette's one tool as its own until it ends: left
            // running, it would be the tool of the document taking over, and its end would later
            // put back the tool of its beginning over the one the palette had chosen since. The
            // transform's end gives the palette back the tool it had before the transform.
            m_lastActive->endOperation();
            if (m_lastActive->isFreeTransform()) m_lastActive->transformEnd(false);
            if (m_lastActive->textEditor()) m_lastActive->endTextEdit(true);
        }
        m_lastActive->deactivate();
    }
    m_lastActive = now;
    if (now) now->activate();
    if (!now) clearStatusView();
    playModeFollows(now);
    updateOptionView();
    followCursorKeyMode();
    panesFollowWindow();
    if (now) now->placeGrabber();
    updateWindowMRU();
    // The playback timers follow the window that plays, when it is the active one.
    updateEventTimers();
    updateActions();
}

bool TMainForm::canAcceptFileCmd() const
{
    const TDrawWindow* w = AC();
    return w == nullptr || !w->isInKeyOnly();
}

bool TMainForm::canAcceptOpenFile() const
{
    if (m_renderMode && !drawWindows().empty()) return false;
    return canAcceptFileCmd();
}

TDrawWindow* TMainForm::newDocument()
{
    TNewDocumentValue v;
    v.Name = MakeUntitledName();
    const std::string proposal = v.Name;
    const bool ok = m_newDialog ? m_newDialog(v) : ShowNewDocumentDialog(v, this);
    if (!ok) return nullptr;
    if (v.Name.empty()) v.Name = proposal;
    return createNewDocument(v.Width, v.Height, v.DPI, false, v.Transparent, v.Name);
}

TDrawWindow* TMainForm::createNewDocument(int32_t width, int32_t height, int32_t dpi, bool transparentCanvas,
                                          bool transparentLayer, const std::string& name)
{
    TDrawWindow* w = CreateMDIChild(name);
    bool ok = w != nullptr;
    if (ok) {
        TPaper& p = *w->document();
        std::lock_guard lk(w->documentLock());
        ok = p.startPaintModeKV5() &&
             p.eventEditCreate(name, p.getActiveFlow(), width, height, dpi, transparentCanvas, transparentLayer);
        if (ok) {
            p.setInitialtRuler();
            p.EventLayerActive(&p.getActiveFlow(), 0);
            p.makeMergedImage();
        }
    }
    if (!ok) {
        ShowWarningMessage(LoadResString(rsNewWindowFailed));
        delete w;
        return nullptr;
    }
    w->activate();
    w->afterLoadFile();
    if (w->isMaximized() && w->CheckZoomAuto()) w->ZoomAuto(false, (AppProfile().EnbAutoSize & 4) == 0, true);
    paletteAttach(w);
    updateActions();
    return w;
}

// The document files share one frame: a new window, the load under its lock, and on failure one
// warning and no window. `load` gives the warning's text, empty when the file was read.
TDrawWindow* TMainForm::openIntoNewWindow(const std::string& path,
                                          const std::function<std::string(TPaper&)>& load)
{
    TDrawWindow* w = CreateMDIChild(path);
    if (!w) return nullptr;
    std::string failure;
    {
        std::lock_guard lk(w->documentLock());
        failure = load(*w->document());
    }
    if (!failure.empty()) {
        ShowWarningMessage(failure);
        delete w;
        return nullptr;
    }
    w->activate();
    w->afterLoadFile();
    return w;
}

TDrawWindow* TMainForm::openKVI(const std::string& path)
{
    return openIntoNewWindow(path, [&](TPaper& p) -> std::string {
        if (CEventMngr* m = p.__getEventMngr()) m->stopRecording();
        p.startPaintModeKV5();
        errno = 0;
        const int rc = LoadPaperFile(path, p);
        // A file that would not open says why (a damaged one has its code alone).
        if (rc == kKviCannotOpen && errno != 0)
            return FormatResString(rsOpenFailedCodeFmt, path.c_str(), rc) + "\r" + FileFailureWords(path, errno);
        if (rc != 0) return FormatResString(rsOpenFailedCodeFmt, path.c_str(), rc);
        // The older layer groups are dissolved into plain layers that look the same.
        p.ungroupAllLayers();
        p.disposeUndoAll();
        return {};
    });
}

TDrawWindow* TMainForm::openPSD(const std::string& path)
{
    return openIntoNewWindow(path, [&](TPaper& p) -> std::string {
        p.startPaintModeKV5();
        sSize picture{};
        const int rc = LoadPsdFile(path, p, nullptr, &picture);
        if (rc == 0) {
            p.makeMergedImage();
            p.disposeUndoAll();
        }
        // The file's layers are no recorded edits: a recording begun here could not replay them.
        if (CEventMngr* m = p.__getEventMngr()) m->stopRecording();
        if (rc == 0) return std::string();
        std::string failure = FormatResString(rsOpenFailedCodeFmt, path.c_str(), rc);
        // A layered file is not cut as a flat picture is: it is refused, told in the cut's words.
        if (rc == kPsdTooLarge)
            failure += "\r" + FormatResString(rsPictureTooLargeFmt, picture.x, picture.y, kMaxPaperEdge, kMaxPaperEdge);
        return failure;
    });
}

TDrawWindow* TMainForm::openWPB(const std::string& path)
{
    // The kind is in the first four bytes; a file too short to hold them opens nothing, silently.
    char tag[4] = {};
    {
        std::ifstream f(path, std::ios::binary);
        if (!f || !f.read(tag, 4)) return nullptr;
    }
    if (std::memcmp(tag, "WPB ", 4) != 0 && std::memcmp(tag, "WPB2", 4) != 0) {
        ShowWarningMessage(LoadResString(rsUnknownFormat));
        return nullptr;
    }
    TDrawWindow* w = openIntoNewWindow(path, [&](TPaper& p) -> std::string {
        if (CEventMngr* m = p.__getEventMngr()) m->stopRecording();
        // The older events are checked (and lock a protected document) but have no player here.
        TEventPacket events;
        const int32_t rc = p.LoadFromFile2(p.FlowImage(), path, events);
        if (rc != 1) return FormatResString(rsOpenFailedCodeFmt, path.c_str(), 1);
        p.disposeUndoAll();
        if (CEventMngr* m = p.__getEventMngr()) {
            m->clearStream();
            m->stopRecording();
        }
        p.makeMergedImage();
        return {};
    });
    // Its events cannot be added to: the document goes on without a recording.
    if (w) ShowWarningMessage(LoadResString(rsWpbEventsIgnored));
    return w;
}

TDrawWindow* TMainForm::openImage(const std::string& path, sSize& picture)
{
    // The picture is read straight into the new window's document: it is never held twice.
    TDrawWindow* w = CreateMDIChild(path);
    if (!w) return nullptr;
    if (!w->attachImageFile(path, &picture)) {
        // A file that cannot be read as the image its name says is reported, not passed over; the
        // window made for it is gone before the warning shows, as if it had never been made.
        delete w;
        ShowWarningMessage(FormatResString(rsImageOpenFailedFmt, path.c_str()));
        return nullptr;
    }
    w->activate();
    return w;
}

TDrawWindow* TMainForm::openFile(const std::string& given)
{
    // One file, one name: a path given relative to the working folder (the command line) names the
    // document that a second start hands over with its absolute path, and the reload finds it.
    std::error_code ec;
    const fs::path absolute = given.empty() ? fs::path() : fs::absolute(given, ec);
    const std::string path = given.empty() || ec ? given : absolute.lexically_normal().string();
    if (!fs::is_regular_file(path, ec)) {
        // What is there but is no file (a pipe, a device, a folder) is named as such, not as missing.
        ShowWarningMessage(NotAFileMessage(path));
        return nullptr;
    }
    if (!canAcceptOpenFile()) return nullptr;
    if (QPointer<TDrawWindow> open = findDrawWindow(path)) {
        insertRecentFile(path);
        m_mdi->setActiveSubWindow(open);
        if (!open->isModified()) return open;
        const int answer =
            ConfirmMessage(FormatResString(rsReloadDiscardAskFmt, path.c_str()), eConfirmButtons::cbYesNo);
        if (open && answer != mrYes) return open;
        // The changes are given up only by a close that happens: a window that stays (it is
        // closing already, or busy) keeps them and its mark, and no second window of the file opens.
        if (open && !open->closeDiscardingChanges()) return open;
    }
    TDrawWindow* w = nullptr;
    sSize picture{};
    const frmtType kind = GetFormatTypeByExt(path);
    switch (kind) {
        case frmtKVI: w = openKVI(path); break;
        case frmtBMP:
        case frmtJPEG:
        case frmtPNG: w = openImage(path, picture); break;
        case frmtPSD: w = openPSD(path); break;
        case frmtWPB: w = openWPB(path); break;
        case frmtKES:
        case frmtKE3:
        case frmtKE4:
        case frmtKE5: w = openEventFile(path, false); break;
        case frmtWPE: w = openEventWPE(path); break;
        default:
            ShowWarningMessage(FormatResString(rsFormatUnsupportedFmt, path.c_str()));
            return nullptr;
    }
    if (w == nullptr) return nullptr;
    // A played recording is a new document: it has no file to be saved back to. An older layered
    // document cannot be saved back where it came from either, nor a picture cut to the largest
    // paper, whose file holds more than the document: each keeps its name but gets no path, so
    // that saving asks for one.
    const bool recording = kind == frmtWPE || (kind >= frmtKES && kind <= frmtKE5);
    const sSize held = w->document()->PaperSize();
    const bool cut = picture.x > held.x || picture.y > held.y;
    if (kind == frmtWPB || cut) {
        w->setFilePath(std::string());
        w->document()->setFilename(path);
    } else if (!recording) {
        w->setFilePath(path);
    }
    w->updateCaption(false);
    insertRecentFile(path);
    if (!w->isEventPlaying()) {
        std::lock_guard lk(w->documentLock());
        w->document()->switchPaintLevel(PAINT_LEVEL_kV5);
    }
    paletteAttach(w);
    updateActions();
    if (cut)
        ShowWarningMessage(
            FormatResString(rsPictureCutFmt, picture.x, picture.y, held.x, held.y, path.c_str()));
    return w;
}

void TMainForm::openFileDialog()
{
    std::string path;
    CAppProfile& p = AppProfile();
    // The dialog starts where and with the file kind it last ended.
    std::string folder = p.loadPath;
    const bool chosen = m_fileDialog ? m_fileDialog(path, eFileDialogKind::ofAllImagesR, std::string(), p.loadPath)
                                     : ExecuteFileDialog(this, path, ofAllImagesR, std::string(), &folder,
                                                         &p.pictLoadExtIdx);
    if (!chosen) return;
    p.loadPath = fs::path(path).parent_path().string();
    openFile(path);
}

bool TMainForm::closeDocument()
{
    TDrawWindow* w = AC();
    if (!w) return false;
    return w->close();
}

void TMainForm::saveDocument()
{
    TDrawWindow* w = AC();
    if (!w || w->isStrokingNow()) return;
    if (!w->hasFileName()) {
        w->doSaveAs();
        return;
    }
    const CAppProfile& p = AppProfile();
    if (!p.silentFileIO &&
        ConfirmMessage(FormatResString(rsOverwriteAskFmt, w->filePath().c_str()), eConfirmButtons::cbYesNo) != mrYes)
        return;
    if (w->savePaper(w->filePath(), false)) {
        const QString done = QString::fromStdString(FormatResString(rsOverwrittenFmt, w->filePath().c_str()));
        if (p.silentFileIO)
            outputStatusText(stiHint, done);
        else
            ShowInfoMessage(done.toStdString());
        w->updateCaption(false);
    } else {
        ShowWarningMessage(LoadResString(rsOverwriteFailed));
    }
}

bool TMainForm::executeFileDialog(std::string& path, eFileDialogKind kind, const std::string& proposed,
                                  const std::string& folder)
{
    if (m_fileDialog) return m_fileDialog(path, kind, proposed, folder);
    // Every file dialog is the program's own, with its kind's filters and the preview.
    TOpenFilterType k = ofAllImagesR;
    switch (kind) {
        case eFileDialogKind::ofAllImagesR: k = ofAllImagesR; break;
        case eFileDialogKind::ofAllImagesW: k = ofAllImagesW; break;
        case eFileDialogKind::ofLayerImagesW: k = ofLayerImagesW; break;
        case eFileDialogKind::ofEventW: k = ofEventsW; break;
    }
    std::string f = folder;
    return ExecuteFileDialog(this, path, k, proposed, &f, nullptr);
}

// ---- status bar ----

void TMainForm::outputStatusText(eStatusItem item, const QString& text)
{
    if (item < m_status.size()) m_status[item]->setText(text);
}

void TMainForm::appHint(const QString& longHint)
{
    if (longHint == m_appHint) return;
    m_appHint = longHint;
    outputStatusText(stiHint, longHint);
}

void TMainForm::followHintControl(QEvent* e, QObject* watched)
{
    switch (e->type()) {
        case QEvent::Enter:
            m_hintControl = static_cast<QWidget*>(watched);
            appHint(LongHintOf(m_hintControl));
            break;
        case QEvent::Leave:
        case QEvent::ToolTipChange: {
            auto* w = static_cast<QWidget*>(watched);
            if (e->type() == QEvent::Leave) {
                // Back into the parent, unless a sibling is entered next, which says so itself.
                if (w != m_hintControl) break;
                m_hintControl = w->isWindow() ? nullptr : w->parentWidget();
            } else if (w != m_hintControl) {
                break;
            }
            // A list sets the hint of the item under the pointer in two steps; it is read once both
            // are done.
            QTimer::singleShot(0, this, [this] { appHint(m_hintControl ? LongHintOf(m_hintControl) : QString()); });
            break;
        }
        case QEvent::StatusTip:
            appHint(static_cast<QStatusTipEvent*>(e)->tip());
            break;
        default:
            break;
    }
}

QString TMainForm::statusText(eStatusItem item) const { return item < m_status.size() ? m_status[item]->text() : QString(); }

QWidget* TMainForm::statusPanel(eStatusItem item) const { return item < m_status.size() ? m_status[item] : nullptr; }

void TMainForm::outputStatusZoom(float percent)
{
    outputStatusText(stiZoom, QString::fromStdString(FormatNumber("%.1f %%", percent)));
}

void TMainForm::outputStatusRot(float degree)
{
    // The angle as shown, one decimal; a turn that rounds to nothing is 0.0, never -0.0.
    outputStatusText(stiRot, QString::fromStdString(FormatNumber("%.1f", -degree) + " °"));
}

void TMainForm::outputStatusReso(int32_t w, int32_t h)
{
    outputStatusText(stiReso, QString::fromStdString(FormatResString(rsPaperSizeStatusFmt, w, "×", h)));
}

void TMainForm::clearStatusView()
{
    outputStatusText(stiZoom, QString());
    outputStatusText(stiRot, QString());
    outputStatusText(stiReso, QString());
}

void TMainForm::updateEnable(bool)
{
    enableStatusTimer(true);
    updateEventTimers();
}

void TMainForm::enableStatusTimer(bool on)
{
    if (!on)
        m_timer1->stop();
    else if (!m_timer1->isActive())
        m_timer1->start();
}

void TMainForm::updateStatus()
{
    outputStatusText(stiTabletEnabled, m_tablet.isOpened() ? QStringLiteral("On") : QStringLiteral("Off"));
    outputStatus();
}

QRect TMainForm::workspace() const { return QRect(QPoint(0, 0), m_mdi->viewport()->size()); }

int32_t TMainForm::toolPaletteWidth() const { return m_palette ? m_palette->frameGeometry().width() : 0; }

// ---- closing, input routing ----

bool TMainForm::queryCloseDocuments()
{
    // A window that agreed with nothing to save may change while a later one asks (a recording it
    // plays goes on under the question): it is asked again, so that no change goes unasked.
    std::vector<QPointer<TDrawWindow>> ask = Guarded(drawWindows());
    std::vector<QPointer<TDrawWindow>> clean;
    while (!ask.empty()) {
        for (const QPointer<TDrawWindow>& w : ask) {
            if (!w) continue;
            if (!w->queryClose()) return false;
            if (w && !w->isModified()) clean.push_back(w);
        }
        ask.clear();
        std::erase_if(clean, [&ask](const QPointer<TDrawWindow>& w) {
            if (w && w->isModified()) ask.push_back(w);
            return !w || w->isModified();
        });
    }
    return true;
}

bool TMainForm::closeQuestionsUp() const
{
    if (m_quitting) return true;
    const std::vector<TDrawWindow*> windows = drawWindows();
    return std::ranges::any_of(windows, [](const TDrawWindow* w) { return w->closeQuestionsUp(); });
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // A path handed over and answered is never dropped: one that still waits (a popup menu held it
    // back) opens, and the quit is asked for again.
    if (!m_handedOver.empty()) {
        e->ignore();
        QTimer::singleShot(0, this, [this] { openWaitingHandedOver(); });
        return;
    }
    // A program that has begun to quit takes no new path: what a start hands over meanwhile
    // waits unanswered, and is taken when the quit is called off; else its start, finding this
    // program gone, runs as the program itself.
    if (m_instanceServer) m_instanceServer->holdBack(true);
    const QScopedValueRollback quitting(m_quitting, true);
    // Every document and the palette agree before anything closes: a Cancel anywhere (or a save
    // that fails) calls the quit off with every document open as it was.
    const bool agreed = queryCloseDocuments() && (!m_palette || m_palette->CanClose());
    if (agreed)
        for (const QPointer<TDrawWindow>& w : Guarded(drawWindows()))
            if (w) w->closeAsAgreed();
    if (!agreed || !m_mdi->subWindowList().isEmpty()) {
        if (m_instanceServer) m_instanceServer->holdBack(false);
        e->ignore();
        return;
    }
    if (m_palette) m_palette->SavePresetPaths();
    CAppProfile& p = AppProfile();
    p.mainWinMax = isMaximized();
    // A maximised window keeps the bounds it had before, so that the next start can restore them:
    // the frame's place (the client area's less the frame) and the client area's size.
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    const QPoint frame = geometry().topLeft() - pos();
    p.mainWinPosX = normal.x() - frame.x();
    p.mainWinPosY = normal.y() - frame.y();
    p.mainWinSizeW = normal.width();
    p.mainWinSizeH = normal.height();
    savePanes(p);
    e->accept();
}

void TMainForm::releaseSpace()
{
    for (TDrawWindow* w : drawWindows()) w->setSpaceDown(false);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* e)
{
    // The close box pressed or the session ending while the quit or a document's close asks (a
    // question, a save dialog) waits for those questions. The toolkit takes a second close of a
    // window whose close runs as done, and its quit closes the question up as a Cancel and goes past
    // a window that is closing: either would end the program past documents not yet asked.
    if (((e->type() == QEvent::Close && watched == windowHandle()) || (e->type() == QEvent::Quit && watched == qApp)) &&
        closeQuestionsUp()) {
        e->ignore();
        return true;
    }
    // Every modal dialog or box blocks this window; its end unblocks it, and what waited for it
    // opens once the frame that showed it has returned.
    if (e->type() == QEvent::WindowUnblocked && watched == this && !m_handedOver.empty())
        QTimer::singleShot(0, this, [this] { openWaitingHandedOver(); });
    // The window on the screen at last, at the size it is shown with.
    if (e->type() == QEvent::Expose && m_firstActivate && watched == windowHandle())
        QTimer::singleShot(0, this, [this] { firstActivation(); });
    if (routeToText(watched, e)) return true;
    if ((e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress || e->type() == QEvent::Shortcut) &&
        routeKeyEvent(watched, e))
        return true;
    // A double click on the empty document area opens a picture.
    if (e->type() == QEvent::MouseButtonDblClick && watched == m_mdi->viewport() &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        openFileDialog();
        return true;
    }
    if (watched->isWidgetType()) {
        switch (e->type()) {
            case QEvent::Enter:
            case QEvent::Leave:
            case QEvent::ToolTipChange:
                followHintControl(e, watched);
                break;
            case QEvent::StatusTip:
                // Not the toolkit's passing message over the bar: the hint panel holds it.
                followHintControl(e, watched);
                return true;
            default:
                break;
        }
    }
    switch (e->type()) {
        case QEvent::TabletEnterProximity:
            m_tablet.setProximity(true);
            break;
        case QEvent::TabletLeaveProximity:
            m_tablet.setProximity(false);
            break;
        case QEvent::ApplicationDeactivate:
            // The keys let go while another program has the keyboard never reach this one.
            releaseSpace();
            m_keyRepeats.Clear();
            break;
        case QEvent::ShortcutOverride:
            // The update rules decide before a bound key executes.
            updateActions();
            break;
        case QEvent::MouseMove:
        case QEvent::TabletMove:
            // The loupe and the information pane read under the pointer as it moves over the canvas.
            if (m_panes)
                if (const TDrawWindow* w = AC(); w && watched == w->canvas()) m_panes->PointerMoved();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* k = static_cast<QKeyEvent*>(e);
            if (e->type() == QEvent::KeyRelease) m_keyRepeats.Release(k->key(), k->timestamp(), k->isAutoRepeat());
            if (k->key() != Qt::Key_Space) break;
            // A held key repeats as release and press pairs; those releases do not end the hold.
            if (e->type() == QEvent::KeyRelease) {
                // Wherever the keyboard is by then (another document, a dialog, an edit field, a
                // window with no widget to take it), the key is up for every window that held it.
                if (!k->isAutoRepeat()) releaseSpace();
                break;
            }
            if (!watched->isWidgetType() || IsEditField(static_cast<QWidget*>(watched))) break;
            // The key is held for every document, not only the one the keyboard is with: the
            // hand is Space's wherever a press lands, and a press on another document makes that
            // one the active one only on its way in.
            for (TDrawWindow* w : drawWindows()) w->setSpaceDown(true);
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, e);
}
