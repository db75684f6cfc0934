// TMainForm: the program's frame window. Its client area holds the document windows; every menu
// entry is an action whose data is its command id, enabled by its update rule when a menu opens
// and before a key executes; the status bar shows zoom, angle, size and the tablet. The document
// commands and file flows (new, open, save, close) are methods of the main window.
#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/mru_file_list.h"
#include "controls/ui/mru_menu.h"
#include "filters/ui/filter_dialog_source.h"
#include "palette/tool_form_model.h"
#include "playback/render_mode.h"
#include "palette/play_mode_tools.h"
#include "palette/tool_selection.h"
#include "platform/tablet.h"
#include "shell/key_repeats.h"
#include "shell/new_document_model.h"
#include "shell/shortcut_mngr.h"
#include "window/ui/draw_window.h"
#include "window/ui/draw_window_shell.h"

class QAction;
class TToolForm;
class TPalettePlay;
class TPalettePanes;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class TToolOptionForm;
struct SActionDef;
class CAppProfile;

namespace platform {
class TInstanceServer;
}

// Status bar panels, left to right.
enum eStatusItem : uint8_t {
    stiZoom, stiRot, stiReso, stiHint, stiTabletEnabled, stiTabletType, stiTabletMode, stiCount
};

// Why a path that names no regular file opens no document or recording: a missing file is named as
// missing; what is there but is no file (a pipe, a device, a folder, a link that only leads round)
// fails to open as an unreadable document does, with what it is instead.
std::string NotAFileMessage(const std::string& path);

class TMainForm : public QMainWindow, public IDrawWindowShell {
public:
    // The dialogs the file flows ask; tests answer them without a display.
    using NewDocumentDialogFn = std::function<bool(TNewDocumentValue& value)>;
    using FileDialogFn = std::function<bool(std::string& path, eFileDialogKind kind, const std::string& proposed,
                                            const std::string& folder)>;

    explicit TMainForm(bool renderMode = false);
    ~TMainForm() override;

    // ---- the active document window and the list ----
    TDrawWindow* AC() const;
    std::vector<TDrawWindow*> drawWindows() const override;
    TDrawWindow* activeDrawWindow() const override { return AC(); }
    TDrawWindow* findDrawWindow(const std::string& path) const;
    TDrawWindow* CreateMDIChild(const std::string& caption);
    QMdiArea* mdiArea() const { return m_mdi; }

    // ---- document commands and file flows ----
    bool canAcceptFileCmd() const;
    bool canAcceptOpenFile() const;
    TDrawWindow* newDocument();
    TDrawWindow* createNewDocument(int32_t width, int32_t height, int32_t dpi, bool transparentCanvas,
                                   bool transparentLayer, const std::string& name);
    TDrawWindow* openFile(const std::string& path);
    // The files named on the command line, opened in order at the first showing of the window, once
    // the palette is made and the window has the size it is shown at (a maximised window's whole
    // workspace). Given before the window is shown.
    void setCommandLineFiles(std::vector<std::string> files) { m_commandLineFiles = std::move(files); }
    void openFileDialog();
    bool closeDocument();
    void saveDocument();

    // ---- actions ----
    QAction* action(int32_t id) const;
    QAction* actionByName(const QString& name) const;
    // Runs every action's update rule.
    void updateActions();
    // Runs the execute handler of a command id (what choosing its menu entry does).
    void execute(int32_t id);
    QString statusText(eStatusItem item) const;
    QWidget* statusPanel(eStatusItem item) const;

    void setNewDocumentDialog(NewDocumentDialogFn fn) { m_newDialog = std::move(fn); }
    // Sees every command before it runs; returning false keeps it from running (tests record
    // which command a key or a menu reached).
    void setCommandObserver(std::function<bool(int32_t id)> fn) { m_commandObserver = std::move(fn); }
    void setFileDialog(FileDialogFn fn) { m_fileDialog = std::move(fn); }

    // ---- IDrawWindowShell ----
    TToolFormModel& tool() override { return m_tool; }
    platform::TTablet& tablet() override { return m_tablet; }
    ePaintLevel paintLevel() const override { return m_paintLevel; }
    void setCsrPos(sPos p) override { m_csrPos = p; }
    void setLastStroke(uint32_t ms) override;
    void outputStatusZoom(float percent) override;
    void outputStatusRot(float degree) override;
    void outputStatusReso(int32_t w, int32_t h) override;
    void clearStatusView() override;
    void updateEnable(bool on) override;
    void enableStatusTimer(bool on) override;
    QTimer* statusTimer() const { return m_timer1; }
    QRect workspace() const override;
    int32_t& cascadeCounter() override { return m_cascade; }
    int32_t toolPaletteWidth() const override;
    bool isRenderMode() const override { return m_renderMode; }
    bool executeFileDialog(std::string& path, eFileDialogKind kind, const std::string& proposed,
                           const std::string& folder) override;
    void drawWindowDestroyed(TDrawWindow* w) override;
    void drawWindowClosing(TDrawWindow* w) override;
    void penEnd(bool eraser) override;
    void setToolColor(uint32_t rgb, bool background) override;
    void setToolRadius(float radius) override;
    void showHint(const std::string& text) override;
    void setCursorKeyMode(bool on) override;
    // The option pane's end button of the cursor-key move is offered while the active window
    // moves by keys: another document taking over during a move offers none.
    void followCursorKeyMode();

    // ---- the tool palette (main_form_palette.cpp) ----
    // Made at the first showing of the window, with the warnings that waited for a window;
    // nullptr before that.
    TToolForm* toolForm() const { return m_palette; }
    TToolForm* createToolForm();
    // The palette's play mode and event frame (nullptr until the palette exists).
    TPalettePlay* palettePlay() const { return m_palettePlay.get(); }
    // Refused while the active window strokes or plays events.
    bool switchPaintLevel(ePaintLevel level);
    // The palette's brush into the active window's document (not while it plays or strokes).
    void dispatchPaintParam();

    // ---- the tool options of the transform and the ruler tool (main_form_rulers.cpp) ----
    void initTransformParam(TDrawWindow& from, float datumX, float datumY) override;
    void setTransformValues(TDrawWindow& from, float x, float y, float scaleW, float scaleH, float degrees,
                            int32_t perspective) override;
    void updateOptionView() override;
    void updateOptionRuler(bool useEditData) override;
    // The options window (made at its first use; nullptr before).
    TToolOptionForm* toolOptions() const { return m_options; }
    // ---- the palette's panes in their floating windows (main_form_panes.cpp) ----
    // Made with the palette, laid out as the profile stored them; nullptr before that.
    TPalettePanes* palettePanes() const { return m_panes; }
    TPalettePanes* createPanes();
    // The document area in screen coordinates, which the default layout fills.
    QRect paneClientRect() const;

    // ---- shortcuts and keys (main_form_keys.cpp) ----
    CShortCutMngr& ShortCutMngr() { return FShortCutMngr; }
    TToolSelection& toolSelection() { return m_toolSelection; }
    // Applies the table to the actions: each shows its first key in its menu and answers them all.
    void setShortCutKey();
    // Plain Backspace, Enter, Insert and Delete belong to the document window, never to an action.
    static bool isActionShortCutKey(uint16_t key, bool shift, bool ctrl, bool alt);
    // A caption that changes with the document keeps the key text the table put after its tab.
    static void setActionCaption(QAction* a, const QString& caption);
    // The action bound to the key runs (when enabled); false when none took it. Enter never does.
    bool executeShortCut(uint16_t key, bool shift, bool ctrl, bool alt);
    // The shortcut setup dialog; on OK the actions, the palette's key tables and the file follow.
    int editShortCuts();
    void editPreferences();
    // The preset-file dialog over the palette's file dialogs.
    void editPresetFiles();
    // Tests answer the dialogs these open.
    using ShortCutSetupFn = std::function<int(CShortCutMngr& table)>;
    void setShortCutSetupDialog(ShortCutSetupFn fn) { m_shortCutDialog = std::move(fn); }

    // ---- the document entries of the menus (main_form_documents.cpp) ----
    // The rule of every entry: no free transform, no operation of an editing tool under a held
    // button, and while a text layer is edited only the text's own entries.
    bool canModalAction(int32_t id) const;
    bool isEditTextLayer() const;
    bool canFreeTransform() const;
    // An edit guard, a selection image in the active mask, no key-only move.
    bool canSelectionCmd(bool netOK) const;
    // The rule of the filters and the per-layer flips: a raster layer that accepts edits.
    bool canFilter() const;
    TDrawWindow* newFromClipboard();
    bool resizeImage();
    bool changeResolution();
    bool changeCanvasColor(uint32_t color);
    // Opens a path of the recent-file list; one that cannot be opened leaves the list.
    TDrawWindow* openRecentFile(const std::string& path);
    TMRUFileList& recentFiles() { return m_recent; }
    // Tests answer the document dialogs; nullptr restores the program's own.
    void setDocumentDialogs(IDocumentDialogs* d);
    IDocumentDialogs* documentDialogs() override { return m_documentDialogs; }
    void insertRecentFile(const std::string& path) override;
    void layersChanged() override;
    void transformStateChanged(TDrawWindow* w) override;
    // ---- the Window and Help menus (main_form_panes.cpp) ----
    // The window list at the end of the Window menu's document submenu: the captions of the
    // document windows in their order (at most nine), the active one checked.
    void updateWindowMRU();
    QMenu* documentsMenu() const { return m_documentsMenu; }
    // The window whose caption is caption (without regard to case) gets the focus, restored when
    // minimised.
    void windowMRUListMRUItemClick(const QString& caption);
    // The help file (help/index.html beside the program) in the desktop's viewer; a warning when
    // it cannot be shown.
    void openHtmlHelp();
    void refreshPanes(TDrawWindow* w, uint8_t what) override;
    void paletteAttach(TDrawWindow* w) override;
    void viewChanged(TDrawWindow* w) override;
    void updateInfomationView(TDrawWindow& w, TInfomationUpdateOption o, float x, float y) override;
    // The status bar's popup menu of a panel (the zoom steps, the view angles, what the size
    // panel shows, the tablet's type and mode), as a left click on the panel opens it.
    QMenu* statusMenu(eStatusItem item);
    void popupStatusMenu(eStatusItem item);
    // The tablet panel's click: the tablet is closed and opened again, the palette re-attached.
    void reopenTablet();
    // The size panel: the paper's size or a memory figure, by the kind chosen in its menu.
    void outputStatus() override;

    // ---- the filter menu and the colour-range selection (main_form_filters.cpp) ----
    // The last filter again on the active window: its remembered values, or its dialog.
    bool repeatFilter(bool useLastParams);

    // ---- files from outside (main_form_extras.cpp) ----
    // A path handed over by a second start: opened, and the window brought to the front. While a
    // modal dialog, box or loop runs (or earlier paths still wait) it waits instead, and opens in
    // its turn once the last of them has ended; false then.
    bool openHandedOver(const std::string& path);
    // The paths that wait to be opened, in the order they came.
    const std::deque<std::string>& waitingHandedOver() const { return m_handedOver; }
    void raiseToFront();
    // The listening side of the single instance (not in render mode): this window takes what a
    // second start hands over through server, until it begins to quit or goes.
    void serveHandOvers(platform::TInstanceServer* server);
    void openDroppedFiles(const std::vector<std::string>& paths);
    TDrawWindow* newDocumentFromScanner();
    void printPreview();
    void printDocument();
    void printerSetup();
    // Tests answer the print dialog (true: print) and the scanner's source choice.
    using PrintConfirmFn = std::function<bool()>;
    void setPrintConfirm(PrintConfirmFn fn) { m_printConfirm = std::move(fn); }

    // ---- event playback (main_form_playback.cpp) ----
    // Opens an event file (or an older one) into a new window that plays it; nullptr when it
    // cannot be played (the window is gone again).
    TDrawWindow* openEventFile(const std::string& path, bool pause);
    TDrawWindow* openEventWPE(const std::string& path);
    void openEventFileDialog();
    // One playback step of the active window: the event timer's tick and the idle step.
    void playEventStep();
    // Viewer mode: the outputs the command line asks for. The outcome once the run has ended
    // (-1 before).
    void setRenderOptions(const SRenderOptions& options);
    int renderOutcome() const { return m_renderOutcome; }
    // Tests answer the report and the recording dialogs (option: open paused, save protected).
    using EventReportFn = std::function<void(const TEventReportParam& report)>;
    void setEventReportDialog(EventReportFn fn) { m_reportDialog = std::move(fn); }
    using EventDialogFn = std::function<bool(std::string& path, bool& option, bool save)>;
    void setEventDialog(EventDialogFn fn) { m_eventDialog = std::move(fn); }
    bool executeEventSaveDialog(std::string& path, bool& protect, const std::string& proposed,
                                const std::string& folder) override;
    // The palette's playback side registers itself here (nullptr: none).
    void setPlayDisplay(IPlayDisplay* display) { m_playDisplay = display; }
    IPlayDisplay* playDisplay() override { return m_playDisplay; }
    void setPlayMode(bool on, eEventType kind, bool protect) override;
    bool updateEventPlayCaption(TDrawWindow* w, uint32_t now, uint32_t position, uint32_t count,
                                bool force = false) override;
    bool showEventReport(const TEventReportParam& report) override;
    const SRenderOptions* renderOptions() const override;
    void renderQuit(const std::string& eventPath, int code, const std::vector<std::string>& messages) override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The palette's windows go and come back with this window's minimising, and the default
    // layout built at start follows the window's first resize (main_form_panes.cpp).
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // Space is up for every document window, whichever held it.
    void releaseSpace();
    bool eventFilter(QObject* watched, QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    // Asks every document window in turn whether it may close, closing none; false at the first
    // that refuses.
    bool queryCloseDocuments();
    // The quit runs, or a document window's close questions are up.
    bool closeQuestionsUp() const;
    void buildActions();
    void buildMenus();
    // The width at which the menu bar shows every menu.
    void buildStatusBar();
    bool updateAction(QAction* a, const SActionDef& def);
    void outputStatusText(eStatusItem item, const QString& text);
    // The long part of the hint of the control under the pointer goes to the hint panel when it
    // differs from the one shown last that way; what else the panel shows stays until then.
    void appHint(const QString& longHint);
    // The pointer went into or out of a widget, or the hint of the one under it changed.
    void followHintControl(QEvent* e, QObject* watched);
    void updateStatus();
    void onSubWindowActivated();
    // When the active window goes (closed, or a window a failed open made), the one used before
    // it comes forward, as the area's history of activations has it; the area itself would take
    // the first one made.
    void activateWindowUsedBefore(TDrawWindow* going);
    // The command line's files, and what was handed over meanwhile, once the palette is made and the
    // window is on the screen at its size.
    void firstActivation();
    // The palette is in play mode while the window it follows plays (w, the active one); a palette
    // made after a recording began to play shows that playback through it too.
    void playModeFollows(TDrawWindow* w);
    // The panes bound to the active document window; their layout into the profile.
    void panesFollowWindow();
    void panesForgetWindow(TDrawWindow* w);
    // The brush, nib and swatch panes offer their lists and buttons only while the active document
    // is not transformed and no text is edited.
    void presetPanesFollow();
    void savePanes(CAppProfile& p);
    TDrawWindow* openIntoNewWindow(const std::string& path, const std::function<std::string(TPaper&)>& load);
    TDrawWindow* openKVI(const std::string& path);
    // A flat picture; picture receives its own size, which the document's is smaller than where it
    // was cut to the largest paper.
    TDrawWindow* openImage(const std::string& path, sSize& picture);
    // Layered PSD files and the older layered file, each with its own reader.
    TDrawWindow* openPSD(const std::string& path);
    TDrawWindow* openWPB(const std::string& path);
    // The message hook's key routing (main_form_keys.cpp): true when the key was taken.
    void initShortCuts();
    bool routeKeyEvent(QObject* watched, QEvent* e);
    // While a text is edited in place, what is typed wherever the keyboard is in this window or the
    // palette's goes to the text first: true when it went there.
    bool routeToText(QObject* watched, QEvent* e);
    // A window of the tool palette: the palette itself, one of its pane windows, its options.
    bool paletteHasWindow(const QWidget* top) const;
    bool handleKeyDown(QWidget* target, const QKeyEvent& k, uint16_t key, bool shift, bool ctrl, bool alt);
    bool handleSysKeyDown(uint16_t key, bool shift, bool ctrl, bool alt);
    bool runBoundAction(uint16_t key, bool shift, bool ctrl, bool alt);
    // The playback entries of the file, edit and view menus (main_form_playback.cpp).
    static bool IsEventCommand(int32_t id);
    bool updateEventAction(QAction* a, int32_t id);
    void executeEventCommand(int32_t id);
    void buildEventTimers();
    void updateEventTimers();
    // The ruler menu, the grid and snap entries and the free transform entries
    // (main_form_rulers.cpp): handled is false for any other entry.
    bool rulerCommonRule() const;
    bool updateRulerAction(QAction* a, const SActionDef& def, bool& handled);
    // The Window and Help menus' entries (main_form_panes.cpp).
    bool updateWindowAction(QAction* a, const SActionDef& def, bool& handled);
    void executeWindowAction(const QString& name);
    // The document windows side by side (columns) or stacked (rows), the active one first.
    void tileDocuments(bool sideBySide);
    // The minimised document windows in rows along the bottom of the document area.
    void arrangeIcons();
    bool executeRulerAction(int32_t id);
    void initDocumentCommands();
    void initFilterCommands();
    void releaseFilterCommands();
    bool updateFilterAction(QAction* a, const SActionDef& def, bool& handled);
    bool executeFilterAction(int32_t id);
    // Update rule of a document entry; handled false for an entry that is not one.
    bool updateDocumentAction(QAction* a, const SActionDef& def, bool& handled);
    // Runs a document entry; false for an id that is not one.
    bool executeDocumentAction(int32_t id);
    void buildStatusPopups();

    QMdiArea* m_mdi = nullptr;
    TToolOptionForm* m_options = nullptr;
    TToolFormModel m_tool;
    platform::TTablet m_tablet;
    bool m_renderMode;
    ePaintLevel m_paintLevel = PAINT_LEVEL_kV5;
    QMenu* m_windowMenu = nullptr;
    QMenu* m_documentsMenu = nullptr;
    // The entries of the window list in m_documentsMenu.
    std::vector<QAction*> m_windowItems;
    QHash<int32_t, QAction*> m_actionsById;
    QHash<QString, QAction*> m_actionsByName;
    std::vector<std::pair<QAction*, const SActionDef*>> m_actions;
    std::vector<QLabel*> m_status;
    QTimer* m_timer1 = nullptr;
    int32_t m_documentWindowCounter = 0;
    int32_t m_cascade = 0;
    sPos m_csrPos{0, 0};
    uint32_t m_lastStroke = 0;
    QPointer<TDrawWindow> m_lastActive;
    // The control under the pointer, as enter and leave report it, and the hint it gave last.
    QPointer<QWidget> m_hintControl;
    QString m_appHint;
    // The main window is going: its document windows go with it, and none comes forward.
    bool m_windowsGoing = false;
    // A quit runs: its questions and save dialogs are up, or the windows are closing.
    bool m_quitting = false;
    NewDocumentDialogFn m_newDialog;
    FileDialogFn m_fileDialog;
    std::function<bool(int32_t)> m_commandObserver;
    CShortCutMngr FShortCutMngr;
    TToolSelection m_toolSelection{m_tool};
    // The key press that follows a key the routing took at its shortcut override.
    int m_swallowKey = 0;
    // Which presses are a held key's repeats, whether the platform marked them or not.
    TKeyRepeats m_keyRepeats;
    // The key event last routed and the widget it has reached on its way up to the window.
    const QEvent* m_overrideEvent = nullptr;
    QPointer<QWidget> m_overrideReceiver;
    // Whether the routing read that key, and the command the table binds to it (0 for none).
    bool m_keyRouted = false;
    uint16_t m_keyCommand = 0;
    ShortCutSetupFn m_shortCutDialog;
    PrintConfirmFn m_printConfirm;
    QPointer<platform::TInstanceServer> m_instanceServer;
    // Handed-over paths waiting for the modal dialogs to end, and the open of them running.
    std::deque<std::string> m_handedOver;
    std::vector<std::string> m_commandLineFiles;
    // The first activation (the files of the command line) is still to come.
    bool m_firstActivate = true;
    bool m_openingHandedOver = false;
    void openWaitingHandedOver();
    QTimer* m_eventTimer = nullptr;
    QTimer* m_idleTimer = nullptr;
    uint32_t m_eventCapTime = 0;
    std::unique_ptr<SRenderOptions> m_renderOptions;
    int m_renderOutcome = -1;
    EventReportFn m_reportDialog;
    EventDialogFn m_eventDialog;
    std::unique_ptr<IDocumentDialogs> m_dialogsUI;
    IDocumentDialogs* m_documentDialogs = nullptr;
    TMRUFileList m_recent;
    QMenu* m_recentMenu = nullptr;
    int32_t FStatusType = 0;
    TToolForm* m_palette = nullptr;
    // What the palette was last told of the active window's text editing.
    bool m_paletteTextEditing = false;
    TPalettePanes* m_panes = nullptr;
    // The panes stand in the default layout built at start, which the window's maximising has not
    // reached yet.
    bool m_panesAwaitSize = false;
    IPlayDisplay* m_playDisplay = nullptr;
    // A single step of playback runs (its progress is shown unthrottled).
    bool m_eventStepping = false;
    // A playback step runs (it may show a modal report before it returns).
    bool m_inEventStep = false;
    // The palette's play mode and event frame, made with the palette.
    std::unique_ptr<TPalettePlay> m_palettePlay;
    TPlayModeTools m_playModeTools{m_toolSelection};
    std::unique_ptr<TFilterDialogSource> m_filterSource;
};
