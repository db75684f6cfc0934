// TDrawWindow: the child window of the main window that shows one document. It owns the document,
// the view (geometry, the rendered view image and the composition buffer copied to the screen),
// the merge thread that keeps the merged images current, and the input dispatch that turns mouse
// and pen input into strokes. The document commands the menus call (undo, redo, saving, the view
// commands) are methods of the window.
#pragma once

#include <array>
#include <atomic>
#include <ctime>
#include <cstdint>
#include <memory>
#include <mutex>
#include <functional>
#include <string>
#include <thread>

#include <QMdiSubWindow>

#include "controls/pane_window.h"
#include "document/chunk_layer.h"
#include "document/paper.h"
#include "filters/core/filter_commands.h"
#include "image/channel.h"
#include "image/tmtc.h"
#include "platform/tablet.h"
#include "aids/ui/font_window.h"
#include "palette/transform_ruler_values.h"
#include "window/canvas_rulers.h"
#include "window/input_dispatch.h"
#include "window/merge_thread.h"
#include "window/print_layout.h"
#include "window/stroke_feed.h"
#include "window/document_dialogs.h"
#include "window/ui/draw_window_shell.h"
#include "window/view_geometry.h"
#include "window/view_render.h"

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QScrollBar;
class TViewScrollBar;
class QTabletEvent;
class TCanvasTools;
class TDrawCanvas;
class TGrabberControl;
struct SPointerReport;
class TStroke;
class TWindowPlayback;

// How long the window waits for the merge thread before it composes a level itself.
inline constexpr int32_t kMergeWaitLimitMs = 10000;

class TDrawWindow : public QMdiSubWindow,
                    public IPaneWindow,
                    private IMergeThreadHost,
                    private IInputHost,
                    private IStrokeFeedHost,
                    private ICanvasRulerHost,
                    private IFontWindowTarget,
                    private IToolOptionWindow,
                    private ILayerClipboard {
public:
    // counter: the main window's document-window counter for this window.
    TDrawWindow(IDrawWindowShell& shell, int32_t counter, QWidget* parent = nullptr);
    ~TDrawWindow() override;
    // The document and the merge thread could be made.
    bool isValid() const;

    // ---- document ----
    TPaper* document() const { return paper.get(); }
    const std::string& filePath() const { return m_filePath; }
    void setFilePath(const std::string& p);
    bool setModified(bool sw);
    bool isModified() const { return paper && paper->Modified(); }
    // A new empty document (after the document's creation command); view prepared.
    void afterLoadFile();
    // A document made from one image (its width and height each cut to 10000). With a pasted
    // layer's header the canvas takes the header's view size and the layer its attributes.
    bool attachFile(const std::string& path, const TMTC& tc, int32_t dpi, const SOlyHeader* hdr = nullptr,
                    const std::string* title = nullptr);
    // A new document from the clipboard's picture, its layer attributes and copied area.
    bool attachClipboard(const TMTC& tc);
    // The same from the image file at path, read straight into the document; pictureSize receives
    // the picture's own size.
    bool attachImageFile(const std::string& path, sSize* pictureSize = nullptr);

    // ---- view (geometry, rendering) ----
    TViewGeometry& view() { return m_view; }
    const TViewGeometry& view() const { return m_view; }
    bool enbSmoothZoom() const { return m_bSmoothZoom; }
    void UpdateView();
    void UpdatePaperView(const sBox* viewBox, bool ants);
    void BltPaperView(const sBox* viewBox);
    void ShiftPaperView(int32_t dx, int32_t dy);
    void applyViewChange(bool resize, bool update);
    void layoutViewport();
    void resetScrollBars();
    void initScrollPos();
    void formSizeCorrect(bool mv, bool force);
    void SetThreadViewRect();
    void StartMergeThread(const sRect& rect, bool updateList);

    // ---- view commands ----
    bool canChangeView() const;
    // One step about the viewport centre; alt (the keyboard's zoom keys) also fits the window to
    // the new size, unless Space is held.
    bool doZoom(bool zoomIn, bool alt = false);
    void ChangeZoom(int32_t scale, bool alt);
    void ZoomReset(bool alt);
    bool ZoomAuto(bool alt, bool zin, bool updateView);
    bool CanZoomAuto() const;
    bool CheckZoomAuto() const;
    void MoveToCenter();
    void dispatchRotate(bool update, float degree);
    void dispatchReverse(bool update);
    bool switchSmoothZoom(bool sw);
    // An interactive rotation or zoom (a drag, a slider): the view renders without smoothing
    // until it ends, and the rotation remembers the angle it began with.
    void BeginRotate();
    void EndRotate();
    void BeginZoom();
    void EndZoom();
    float beginRotRad() const { return m_beginRotRad; }
    bool restoreSmoothZoom();
    void viewSizeFit();
    // One zoom step about a view point (the wheel).
    void zoomAt(int32_t x, int32_t y, bool in);
    // The wheel anywhere in the client area, the scroll bars included (at, in its coordinates):
    // one zoom step about that point.
    void wheelZoom(QPoint at, int delta, Qt::MouseButtons buttons);
    // The scroll bars and the size grip between them shown or hidden (window/ui/draw_window_frame.cpp).
    void showScrollBars(bool show);

    // ---- guards, undo ----
    bool canAcceptEditCmd(bool netOK, bool playOK, bool needPause) const;
    bool canUseTools() const override;
    bool canUndo() const;
    bool canRedo() const;
    bool Undo();
    bool Redo();
    bool isInKeyOnly() const { return m_dispatch.drawState.has(stKeyOnly); }
    bool isStrokingNow() const { return m_feed.isStrokingNow(); }
    bool isEventPlaying() const override { return m_eventPlaying; }

    // ---- saving ----
    bool hasFileName() const { return !m_filePath.empty(); }
    bool canSave() const;
    // The recording may be saved as an event file: it holds events, and no stroke and no key move is
    // under way. A document file takes the events along without waiting for a key move.
    bool canSaveEvent() const;
    bool savePaper(const std::string& path, bool dlg);
    bool doSaveAs();
    bool exportEventDlg(bool protect);
    // The recording as an event file; a protected file has the protect bit in every flags record.
    // failure (when given) receives the text of a refused protection.
    bool exportEventFile(const std::string& path, bool protect, std::string* failure = nullptr);
    // Waits (keeping events flowing, bounded) until merged level 0 is current.
    void waitMergeLevel0();
    // Where the document lands on the printed sheet (window/ui/print_document).
    TPrintValue& printValue() { return FPrintValue; }

    // ---- event playback (window/ui/draw_window_playback.cpp) ----
    // Opens an event file (or an older one) for playback into this new, empty window; false (and
    // a warning, or the end of a viewer run) when it cannot be played.
    bool openKES(const std::string& fname);
    bool openWPE(const std::string& fname);
    // One paced playback step of either format (the main window's tick); epsWait when nothing
    // played.
    int playEventStep();
    // Exactly one event, then paused (the step command).
    bool stepEventPlay();
    // The kinds of the events this window's document records go to the palette's event log.
    void watchRecordedEvents();
    bool supportEventPlayPause() const;
    bool isEventPlayPaused() const;
    void pauseEventPlay(bool sw);
    // The stop command: the next step asks and ends the playback.
    void requestEventStop();
    float getEventPlayProgress() const;
    uint32_t eventPlayStartTime() const;
    // Seconds the last playback spent showing its steps in the window.
    double eventPlayRefreshSeconds() const;
    bool isEventProtected() const;
    // A playing window tells the palette again what it plays (one made after the playback began).
    void announcePlayMode();
    bool isEventRecording() const;
    // Ends the recording of this document (asking first when msg); true when it no longer records.
    bool eventStopRecording(bool msg);

    // The main window's 250 ms step: the marching ants advance and the caret turns on or off every
    // second step.
    void Timer1Timer();

    // A keyboard-only command of the shortcut table that the window serves (the canvas zoom keys);
    // false for one it does not (window/ui/draw_window_keys.cpp).
    static constexpr uint16_t kCmdCanvasZoomIn = 1328, kCmdCanvasZoomOut = 1329, kCmdFillCanvasColour = 1330,
                              kCmdNewLayerQuiet = 1364;
    bool shortcutCommand(uint16_t command);
    // Makes the next shown layer up (or down) the stack the active one.
    bool selectVisibleLayer(bool up);

    // Takes the profile's undo depth and scroll-bar choice (window/ui/draw_window_profile.cpp).
    void dispatchProfile(bool mk);

    // ---- caption, activation, closing ----
    void updateCaption(bool clr);
    void activate();
    void deactivate();
    // The grabber control of the window that has become the active one: in the middle of its view
    // when the hand is the palette's tool and the window does not play.
    void placeGrabber();
    // The close question of a modified document; true when the window may close.
    bool FormCloseQuery();
    // The questions of a close with nothing of the window going: true when it may close. A quit
    // asks every window this way before it closes any, so that a Cancel leaves them all working.
    bool queryClose();
    // The window's close questions (or the save dialog of their Yes) are up.
    bool closeQuestionsUp() const { return m_inCloseEvent; }
    // Closes a window whose queryClose has agreed, without asking again; true when it closed.
    bool closeAsAgreed();
    // Closes the window without asking about its changes (a reload of its file). The changes and
    // the document's changed mark stay when the window does not close; true when it closed.
    bool closeDiscardingChanges();

    // ---- document commands of the menus (draw_window_image_cmds.cpp, _layer_cmds.cpp,
    // _select_cmds.cpp, _clipboard.cpp, _save_cmds.cpp). Each guards, runs one undoable document
    // event and finishes: marked modified, view rendered, merge started. True when the document
    // changed; a refused guard, a cancelled dialog or a failed event changes nothing. ----
    // The edit guard and the rule every menu entry shares: no transform or text edit open, no
    // editing tool's operation under a held button.
    bool canEditDocument(bool netOK) const;
    bool canEditActiveLayerAlpha() const;
    bool ActiveLayerIsLayerset() const;
    bool ActiveLayerIsRasterLayer() const;
    bool ActiveLayerIsTextLayer() const;
    bool disposeUndoAll();
    bool changePaperColor(uint32_t cc);
    bool resizePaper();
    bool changeReso();
    bool doPaperCmd(ePaperCmd cmd);
    // Layers.
    int32_t insertionIndex() const;
    bool createLayer(TLayerMode lm);
    bool createLayerDlg();
    bool deleteCurLayer();
    bool deleteLayer(int32_t index);
    bool duplicateLayer();
    bool bindLayerLower(uint32_t ver);
    bool mergeLayerset(uint32_t ver);
    bool doBindAll(bool keepTransparency, uint32_t ver);
    bool doLayerVisible(int32_t index, bool visible);
    bool doVisibleOnlyActiveLayer();
    bool doLayerVisAll(bool visible);
    bool doFlipVisibleAllLayer();
    bool doLayerRasterize();
    bool doLayerTrimPaperSize();
    bool doLayerSplit(bool copy);
    bool doLayerCmd(ePaperCmd cmd);
    bool doLayerRotate90(bool right);
    bool doLayerRotate();
    bool doLayerZoom();
    bool doLayerInfoWin();
    bool doLayerClipping();
    bool doReleaseClippingGroup();
    bool doBindClippingGroup();
    bool doLayersetCreate();
    bool doLayersetDelete();
    bool doLayersetDuplicate(bool changeCaption);
    bool doLayerProtectAlpha();
    // What the view shows: the canvas colour or the transparency pattern, the selection outline.
    bool switchVisCanvasColor();
    bool SwitchSelectionEdgeVisibility();
    // Selections, transparency, masks.
    bool canDeleteWithSelect() const;
    bool doSelectFill(int32_t idx, uint32_t color, bool undo, bool rec);
    bool doSelectDelete(int32_t idx, uint32_t color, bool undo, bool rec);
    bool doAllDelete();
    bool doSelectAll();
    bool doDeselectAll();
    bool doSelectInvert();
    bool doSelectLayerTransparency(bool invert);
    bool doSelectExpand();
    bool doSelectExpand1();
    bool doSelectContract();
    bool doSelectContract1();
    bool doLayerMask();
    bool notLayerMask();
    bool fillLayerMask(uint8_t cc);
    // The active layer's brightness becomes its transparency, in the drawing colour.
    bool densityToAlpha(uint32_t drawColor);
    bool DoMaskInfoWin();
    bool doMaskNew();
    bool doMaskDuplicate();
    bool doMaskDelete();
    bool doMaskEnable();
    bool doMaskTrimOut();
    // The window's own keys: arrows, Backspace, Delete, Insert, Enter, Esc, and the keyboard-only
    // commands the shortcut table maps to it. True when the key was handled.
    bool checkKeyboardAccelarator(uint16_t vk, bool shift, bool autoRepeat);
    // Clipboard.
    bool isMaskEnable(int32_t midx) const;
    bool copyVramToClipboard();
    bool copyLayerToClipboard(int32_t idx);
    bool copyLayerToClipboardWithMask(int32_t idx, int32_t midx);
    bool doCutLayer();
    bool doPasteNew();
    bool pasteStd();
    bool doCrop();
    // The text edited on the canvas: its selected characters go to the clipboard (true with none
    // to copy), are cut out, the clipboard's text is typed in at the caret, and all or none of
    // its characters are selected. Each does nothing without an open editor.
    bool hasTextSelection() const;
    bool copyTextToClipboard();
    void doCutText();
    void doPasteText();
    bool textSelectAll();
    bool textSelectClear();
    // Saving pictures and layers.
    // 0 saved, 1 failed, 2 the options dialog was cancelled.
    int saveJpegImage(const std::string& path);
    bool saveLayer(int32_t idx);
    bool saveLayer(const std::string& path, int32_t idx);
    bool saveAutoBmp();

    // ---- rulers and the grid on the canvas (draw_window_rulers.cpp) ----
    TCanvasRulers& rulers() { return *m_rulers; }
    bool canUseRuler() const { return m_rulers->canUseRuler(); }
    // kind 1..5 (the ruler kinds); fitted to the window's client area.
    bool createRuler(int32_t kind);
    bool duplicateRuler(bool undo);
    bool removeRuler(bool undo);
    bool doRulerNameWin();
    bool doRulerOptionWin();
    void switchVisibleGrid();
    void changeSnap();
    void setSnapGrid(bool snap);
    void setSnapRuler(bool snap);

    // ---- free transform on the canvas (draw_window_transform.cpp) ----
    bool isFreeTransform() const override;
    // No transform runs, the document takes an edit and no drag is under way.
    bool canBeginTransform() const;
    bool transformSelect();
    bool transformLayer();
    // Applies or cancels the transform; false when none ended (none runs, a button is held, or
    // an end is already under way: a transform ends once).
    bool transformEnd(bool apply) override;
    // A transform waits in its document while another is worked on: the palette has one tool, the
    // transform's while its document is the one worked on. This document is now that one: the
    // transforms of the others give the palette's tool back, and this one's, if any, takes it.
    void takeTransformTools();
    // Another document is worked on: a handle drag ends where it is, the palette's tool is the one
    // the transform replaced, and the transform waits.
    void setTransformAside();
    // mrYes, mrNo or mrCancel.
    int showTransformEndDialog();
    // Tests answer the question themselves.
    void setTransformEndQuestion(std::function<int()> fn) { m_transformQuestion = std::move(fn); }
    void changeTransformParamStart() override;
    void changeTransformParamEnd() override;
    bool setPerspectiveRatio(int32_t ratio) override;
    bool TransformFlipLR() override;
    bool TransformFlipTB() override;
    bool TransformRotate90();
    // Numeric entry of the option frame: resize, rotate or shear, or the pivot moved.
    bool transformParam(eTransformType type, float x, float y, float angle) override;
    // The tool options' view of this window.
    IToolOptionWindow& optionWindow() { return *this; }
    // One auto-scroll step for a pointer at pos (view): the view scrolls by the step when it says so.
    static sPos CalcAutoScrollStep(sPos pos, sSize viewport, bool& scroll);

    // ---- text on the canvas (draw_window_text.cpp) ----
    // The open in-canvas editor; nullptr when no text is edited.
    TFontTextEditor* textEditor() const;
    TFontWindow2* fontWindow() const { return FDlgFont; }
    // Finishes (keeping the text) or cancels the edit; true when text went into the layer. An
    // edit that cannot end (its empty new layer may not go) stays open with its font window.
    bool endTextEdit(bool isComplete);
    bool textUndo();
    bool textRedo();
    // Drops the input method's composition.
    void closeImeWindow();
    // Drops a pending composition and draws the text without it; the edit goes on.
    void dropComposition();
    // Keeps a pending composition in the text as the input method would commit it, and has the
    // input method forget it; the edit goes on.
    void commitComposition();
    // The canvas's keys, characters and composition while a text is edited.
    bool textKeyPress(const QKeyEvent& k);
    bool textKeyRelease(const QKeyEvent& k);
    bool textInputMethod(QInputMethodEvent& ev);
    QVariant textInputMethodQuery(Qt::InputMethodQuery q) const;
    // ---- filters and the colour-range selection (draw_window_filters.cpp) ----
    // What a filter run asks of this window.
    IFilterWindow& filterServices();
    SFilterTarget filterTarget();
    // A filter of the menu on the active layer (its dialog unless useLastParams), and the last
    // filter again; the view and the panes follow.
    bool execFilter(EFilterCommand cmd, bool useLastParams);
    bool repeatFilter(bool useLastParams);
    // The colour-range dialog and the selection it makes.
    bool doColorRange();

    // ---- input ----
    TInputDispatch& dispatch() { return m_dispatch; }
    TCanvasTools& canvasTools() { return *m_canvasTools; }
    // The selection outline of the view as last computed, and its march's phase.
    const TViewAnts& ants() const { return m_ants; }
    int32_t antsPhase() const { return m_antsOffset; }
    TStrokeFeed& feed() { return m_feed; }
    TDrawCanvas* canvas() const { return m_canvas; }
    // An auto-scroll timer runs (a drag's or a transform handle's).
    bool autoScrolling() const;
    // A pen event from the tablet (screen position; tip: the tip, not a barrel button, was
    // pressed or let go); true when the window took it. The window takes what a freehand stroke
    // uses: a press of the tip that begins one, then that stroke's samples and its end. Everything
    // else it gives back (hover, barrel buttons, a press for any other tool or for a tool that held
    // keys call up), and the window system delivers what was given back as mouse input.
    enum class ePenEvent { press, move, release };
    bool tabletSample(const platform::STabletSample& s, ePenEvent kind, bool tip);
    // The pen and the mouse each hold their own buttons, but the toolkit keeps one record of
    // buttons for both and loses a release it finds nothing pressed for. The canvas remembers which
    // device began the operation of each button; a release by the other device does not end it.
    enum class ePointer : uint8_t { none, mouse, pen };
    void buttonPressed(eMouseButton b, ePointer by, bool wasRunning);
    bool releaseBelongsElsewhere(eMouseButton b, ePointer by) const;
    // An operation of the other device runs: this one's moves leave it alone.
    bool pointerBelongsElsewhere(ePointer by) const;
    // The operation under way, under a held button or by the arrow keys, ends at once as a tool
    // change ends it (a key move keeps what it moved).
    void endOperation();
    // An operation begins here by a press: what another document has under way ends.
    void endOtherDocumentsOperations();
    // fn on every other document window still open: what fn runs may wait in a nested event loop,
    // which may close a window.
    void eachOtherDocument(const std::function<void(TDrawWindow&)>& fn);
    // Another document has an operation under way, under a held button or by the arrow keys.
    bool anotherDocumentOperates() const;
    bool buttonOperationRuns(eMouseButton b) const;
    bool anyButtonOperationRuns() const;
    // An operation under a held button with a tool that edits the document runs (a layer or the
    // selection dragged, a figure pulled): the document's commands wait for its end.
    bool editingOperationRuns() const;
    // What the devices did that the canvas did not hear of: an operation follows a move of its
    // device that the toolkit dropped, and one whose device let go of its button ends where the
    // device was, as its release would have ended it; when neither device holds a button nothing runs.
    void pointerReport(const SPointerReport& r);
    int doPaint(float x, float y, float prs, TStroke& strk, bool tb, bool convert);
    void chkStrokeEnd(float x, float y, TStroke& strk, bool tb, bool add, bool convert);
    // Space held or let go: the temporary tool, its cursor and grabber follow.
    void setSpaceDown(bool down);
    // The millisecond clock of the sample filter (tests put a fake one in).
    void setClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    // The key state the window reads at its decisions; tests may replace the modifier source.
    SKeyState currentKeys() const;

    // ---- cursor and grabber control (window/ui/draw_window_grabber.cpp, _cursor.cpp) ----
    // The cursor, hover feedback and grabber control for the tool in force at the pointer.
    void UpdateControls();
    bool grabberVisible() const { return m_grabberVisible; }
    TGrabberControl& grabber();
    // A control on show takes the profile's size kind and is drawn again at its new size.
    void applyGrabberSize();
    // The control's place in the view.
    QRect grabberRect() const;
    // The pointer over the grabber control (view coordinates): true when the control took it.
    bool grabberPress(sPos pos, bool left, bool dbl, bool shift);
    bool grabberMove(sPos pos, bool shift);
    bool grabberRelease(sPos pos, bool left);
    void grabberLeave();
    // The number of the cursor the canvas shows (-1 hidden).
    int32_t cursorNumber() const { return m_cursorNo; }

    // ---- painting (called by the canvas) ----
    void FormPaint(const QRect& rect);
    void FormResize();
    void moveGhost(const QPoint& p, bool inside);
    void displayClientView(const sBox& box);
    const TMTC& vramImage() const { return *FVRAMImage; }

    // Lays the working copy of the active layer on a thread of its own when the document has only
    // noted it, so that the first press of a stroke finds it laid instead of laying a large
    // document's pixels while the pen moves. Called whenever a document or layer may have become
    // current; does nothing when there is nothing to lay or laying is under way.
    void prepareStroke();
    // Waits until that laying has ended.
    void finishPrepareStroke();

    // ---- the palette's lists and panes (window/ui/draw_window_panes.cpp) ----
    TPaper* paneDocument() const override { return paper.get(); }
    bool paneCanEdit(bool netOK, bool playOK, bool needPause) const override;
    bool paneStroking() const override { return isStrokingNow(); }
    void paneMakeRulerImage() override { rulerRedraw(); }
    bool paneSnapRuler() const override;
    void paneChangeSnapRuler() override;
    bool paneInKeyOnly() const override { return isInKeyOnly(); }
    void paneEndKeyOnly() override;
    bool panePlaying() const override { return m_eventPlaying; }
    bool runPaneEvent(const std::function<bool(TPaper&, TFlowImage&)>& event) override { return runEvent(event); }
    void paneReadDocument(const std::function<void(TPaper&)>& read) override;
    bool paneSetModified(bool sw) override { return setModified(sw); }
    void paneLayersChanged() override { fullFinish(true); }
    void paneViewChanged() override;
    void paneSelectionChanged() override { antsFinish(true); }
    bool paneCreateLayer(TLayerMode lm) override { return createLayer(lm); }
    bool paneCreateLayerset() override { return doLayersetCreate(); }
    bool paneDeleteLayer(int32_t index) override { return deleteLayer(index); }
    bool paneDuplicateLayer() override { return duplicateLayer(); }
    bool paneLayerInfo() override { return doLayerInfoWin(); }
    bool paneLayerVisAll(bool visible) override { return doLayerVisAll(visible); }
    bool paneVisibleOnlyOne(int32_t index) override;
    bool panePreviewVisible(int32_t index, bool visible) override;
    bool paneLayersVisible(bool visible, const std::vector<uint8_t>& target, std::vector<uint8_t>& backup) override;
    bool paneActiveIsRaster() const override { return ActiveLayerIsRasterLayer(); }
    bool paneMaskInfo() override { return DoMaskInfoWin(); }
    bool paneCanChangeView() const override { return canChangeView(); }
    sSize paneViewportSize() const override { return m_view.FViewportSize; }
    sPos paneViewCenter() const override { return m_view.GetViewCenterPaperPos(); }
    float paneZoomLevel() const override { return m_view.GetZoomLevel(); }
    float paneViewRad() const override { return m_view.FViewRad; }
    bool paneViewFlipped() const override { return m_view.FViewFlipHorizontal; }
    bool paneRotating() const override;
    void paneSetViewCenter(int32_t x, int32_t y) override;
    void paneChangeZoom(int32_t scale, bool alt) override { ChangeZoom(scale, alt); }
    void paneRotate(bool update, float degree) override { dispatchRotate(update, degree); }
    int32_t paneZoomTableStep(int32_t scale, bool up) const override;
    void paneBeginZoom() override { BeginZoom(); }
    void paneEndZoom() override { EndZoom(); }
    void paneBeginRotate() override { BeginRotate(); }
    void paneEndRotate() override { EndRotate(); }
    bool panePickUpColor(sPos view, uint32_t& rgb) override;
    sFPos panePointerPos() const override;
    sFPos panePaperCursorPos() const override { return m_paperCursorPos; }
    bool paneFollowPointer(sPos& view) override;
    // ---- the information pane (draw_window_panes.cpp) ----
    // The pointer at view position view: its place is kept and the information pane reads there.
    void updateMousePos(sPos view);
    // The pointer left the canvas: the information pane is cleared.
    void pointerLeft();
    // What a tool shows in the information pane (paper pixels).
    void showInformation(TInfomationUpdateOption o, sFPos at);

    // The merge thread (tests wait on it).
    TUpdateMergedImageThread& mergeThread() { return *FMergeThread; }
    // The steps the free transform's handle drags took (tests count them).
    int32_t transformDragSteps() const { return m_transformSteps; }
    std::recursive_mutex& documentLock() { return m_docMutex; }

private:
    friend class TDrawCanvas;
    friend class TWindowPlayback;
    friend class TCanvasTools;

    // The view made ready for a document just built from an image, and its caption set.
    void afterAttach(const std::string& path);
    // The recording holds events that may be written: it records, and no playback or stroke runs.
    bool hasEventsToSave() const;

    // ---- IMergeThreadHost ----
    std::recursive_mutex& documentMutex() override { return m_docMutex; }
    int32_t currentLevel() const override { return m_currentLevel.load(); }
    sSize paperSize() const override;
    void UpdateMergedImage(int32_t k, const sBox& box) override;
    bool HalveMergedImage(int32_t k, const sBox& box) override;
    bool stopFlag() const override;
    void clearStopFlag() override;
    void post(std::function<void()> fn) override;
    void viewPass() override;
    void renderView() override;
    void navigatorSize() override;
    void navigatorRefresh() override;
    void refreshLists() override;

    // ---- IInputHost ----
    SKeyState keyState() const override { return currentKeys(); }
    SKeyToolQuery keyToolQuery(bool skipSelectMove, const sPos* at) const override;
    uint8_t toolSubMode() const override;
    void changeToolSubMode(uint8_t subKind, bool forceEnd) override;
    int32_t middleButtonFunc() const override;
    void beep() override;
    void enableStatusTimer(bool on) override;
    void stopAutoScroll() override;
    // The pointer's release can no longer reach the window (a modal window blocks it): the
    // status timer a press held runs again.
    void pointerReleaseLost();
    // The canvas saw its device move with these buttons held.
    void buttonsSeenHeld(Qt::MouseButtons held);
    void updateView() override { UpdateView(); }
    void updateControls(const sPos* pos) override;
    sPos cursorClientPos() const override;
    void toolFailed(bool outOfMemory) override;

    // ---- IStrokeFeedHost ----
    uint32_t now() const override;
    bool modifierHeld() const override;
    ePaintLevel paintLevel() const override;
    float zoom() const override { return m_view.GetZoomLevel(); }
    bool correctPosition(float& x, float& y, bool tablet) override;
    bool recorderStroking() const override;
    uint32_t recorderStrokeCount() const override;
    bool strokeBegin(ePaintLevel level, float x, float y, float p) override;
    bool strokeAdd(ePaintLevel level, float x, float y, float p) override;
    void holdFigureStroke(ePaintLevel level);
    // A press of the pen's tip at a screen position begins a freehand stroke here.
    bool penBeginsStroke(float x, float y) const;
    // The canvas point under the pen's screen position.
    QPoint penOnCanvas(float x, float y) const;
    bool strokeEnd(ePaintLevel level, sBox& box) override;
    sFPos lastSamplePoint(ePaintLevel level) const override;
    void showLastUpdate(ePaintLevel level, bool tail) override;
    void setCursorPos(sPos p) override { m_shell.setCsrPos(p); }
    void setLastStrokeTime(uint32_t t) override { m_shell.setLastStroke(t); }
    void strokeFinished(const sBox& box) override;
    void setSnapEnd() override { m_rulers->setSnapEnd(); }
    bool canSnap() const override { return m_rulers->canSnap(); }
    bool isSnapping() const override { return m_rulers->isSnapping(); }
    sFPos snapBeginPos() const override { return m_rulers->snapBeginPos(); }

    // ---- ICanvasRulerHost (draw_window_rulers.cpp) ----
    TPaper* rulerPaper() const override { return paper.get(); }
    const TViewGeometry& rulerView() const override { return m_view; }
    uint8_t rulerToolDetail() const override;
    uint8_t rulerSubKind() const override { return effectiveSubKind(); }
    bool constrainKeyDown() const override;
    bool rulerEventPlaying() const override { return m_eventPlaying; }
    bool rulerStrokeRunning() const override { return m_feed.nowStroking(); }
    sSize gridCellSize() const override;
    uint32_t gridColor() const override;
    void rulerViewChanged(bool render) override;
    void rulerModified() override { setModified(true); }
    // ---- IToolOptionWindow (the rest is public above) ----
    TPaper* optionPaper() const override { return paper.get(); }
    bool optionPlaying() const override { return m_eventPlaying; }
    void setIsRulerEditing(bool flag) override { m_rulers->setIsRulerEditing(flag); }
    void rulerRedraw() override;
    void optionModified() override { setModified(true); }
    void rulerOptionChanged(bool live) override { m_shell.updateOptionRuler(live); }
    void rulerListChanged() override
    {
        m_shell.updateOptionView();
        m_shell.refreshPanes(this, IDrawWindowShell::paneRulers);
    }
    // The transform's numbers shown in the options.
    void reportTransform();

    // ---- free transform (draw_window_transform.cpp) ----
    bool hasFreeTransform() const override;
    void beginTransformTools(uint8_t subKind, bool layers);
    void setOtherTransformsAside();
    void buildDragProcs();
    void transformDragStart(sPos pos);
    // A pointer move of a handle's drag: the step waits for the moves already queued, so that
    // the last of them is taken.
    void transformDrag(sPos pos);
    // The step at the move that waits, if one does.
    void transformDragFlush();
    void transformDragStep(sPos pos);
    void transformDragEnd();
    void transformHover(sPos pos);
    void transformKeyMove(int32_t qtKey);
    // A handle drag cut short by a failure is ended without its release work.
    void abandonTransformDrag();
    // The cursor of the transform handle under the pointer; false over none.
    bool transformCursor(sPos pos);
    void transformAutoScroll();
    void startTransformAutoScroll();
    // The view shows the frame's last change.
    void transformChanged();
    bool transformCommand(const std::function<bool(TPaper&)>& cmd);
    void drawTransformFrame(const sBox& box);

    // ---- text (draw_window_text.cpp) ----
    TFontTextEditor* fontEditor() override;
    void fontRedraw() override;
    void fontEndEdit(bool complete) override;
    void fontDirectionChanged(bool vert) override;
    QWidget* fontTypingWidget() override;
    void buildTextProcs();
    sPos paperPointOf(sPos view) const;
    bool findTextLayerAt(int32_t& idx, const sPos& p) const;
    void textLDown(const SShiftState& shift, sPos pos);
    void textLHold(const SShiftState& shift, sPos pos);
    void textLUp();
    void textLDblClk(sPos pos);
    void textMouseMove(sPos pos);
    bool isInsideTextBox(const sPos& p);
    void openFontWindow(sPos pos);
    bool doFontDraw2(int32_t layer, TFontList* list, const sPos& pos, const sBox& box, bool makeTextLayer, bool undo);
    // The watch on what takes the keyboard from the canvas runs exactly while a composition is pending.
    void watchComposition();
    // The edited text written into its layer again, without undo.
    void redrawText();
    void drawTextOverlays(const sBox& box);
    // The smallest whole-pixel rectangle of the canvas that holds paper rectangle r as the view shows it.
    QRect viewBoundingBox(const sRect& r) const;
    void blinkCaret();

    // The sub-kind in force: the one held keys choose (with the pointer at at, or where it is),
    // else the palette's.
    uint8_t effectiveSubKind(const sPos* at = nullptr) const;
    void buildRulerProcs();
    // Grid and ruler snapping of a converted stroke position (paper coordinates in, view position
    // given); false refuses the sample.
    bool snapStrokePosition(float viewX, float viewY, float& x, float& y);
    // The canvas overlays over box of the composition buffer.
    void drawAidOverlays(const sBox& box);

    void buildFreehandProcs();
    void renderBox(const sBox& box);
    void updateAnts(const sBox* box);
    void ensureImages();
    void syncScrollBars();
    void onScroll(bool horizontal, int value);
    bool stepUndo(bool redo);
    void undoRedoFinish(const sRect& rect, udUpdateType ut);
    TStroke& stroke() const;
    void refreshLevel();
    // The finishes of the document commands.
    void fullFinish(bool layersChanged);
    void boxFinish();
    void antsFinish(bool wholeView);
    void canvasChangedFinish();
    void prepareFilterFlow(int32_t layer);
    void filterFinish();
    // Runs a document event under the document's lock; out of memory is reported, not thrown.
    bool runEvent(const std::function<bool(TPaper&, TFlowImage&)>& event);
    // Stops a running merge pass and keeps the thread from starting another while it lives. Taken
    // before the document's lock: a pass takes that lock band by band, so a window that held it
    // while it waited for the pass to stop would wait for ever.
    class CMergeHold {
    public:
        // takeEvents: the wait handles events other than the user's, as a long command does.
        CMergeHold(TDrawWindow& w, bool takeEvents);
        ~CMergeHold();
        CMergeHold(const CMergeHold&) = delete;
        CMergeHold& operator=(const CMergeHold&) = delete;

    private:
        platform::TManualResetEvent& m_mainUpdate;
    };
    IDocumentDialogs* dialogs() const;
    // ---- ILayerClipboard (the cut's copy) ----
    bool copyLayerToClipboardWithMask(TPaper& paper, int32_t idx, int32_t midx) override;

    IDrawWindowShell& m_shell;
    int32_t m_counter;
    std::unique_ptr<TPaper> paper;
    std::string m_filePath;
    TViewGeometry m_view;
    std::atomic<int32_t> m_currentLevel{0};
    bool m_bMasterSmoothZoom = true;
    bool m_bSmoothZoom = true;
    std::unique_ptr<TMTC> FPaperViewImage;
    std::unique_ptr<TMTC> FVRAMImage;
    TViewAnts m_ants;
    TChannel FTmpChannel;
    int32_t m_antsOffset = 0;
    std::recursive_mutex m_docMutex;
    std::unique_ptr<TUpdateMergedImageThread> FMergeThread;
    TInputDispatch m_dispatch;
    TStrokeFeed m_feed;
    bool m_eventPlaying = false;
    // The close under way gives the document's changes up (closeDiscardingChanges).
    bool m_discardOnClose = false;
    // The window's close questions are up; a close asked meanwhile is that one.
    bool m_inCloseEvent = false;
    // The close under way was agreed already (closeAsAgreed).
    bool m_closeAgreed = false;
    // A close with how set for its length (one of the two flags above).
    bool closeWith(bool& how);
    std::unique_ptr<TWindowPlayback> m_playback;
    bool m_spaceDown = false;
    bool m_settingScroll = false;
    bool m_calcFormSize = false;
    QWidget* m_client = nullptr;
    TDrawCanvas* m_canvas = nullptr;
    TViewScrollBar* m_hbar = nullptr;
    TViewScrollBar* m_vbar = nullptr;
    int64_t m_hbarPos = 0, m_vbarPos = 0;
    bool m_ghostVisible = false;
    QRect m_ghostRect;
    std::function<uint32_t()> m_clock;
    TStroke* m_paintStroke = nullptr;
    std::unique_ptr<TCanvasRulers> m_rulers;
    // The free transform: the sub-kind it replaced, its own sub-kind and whether the palette has
    // it now, its end and drag states.
    uint8_t FLastToolSubKind = tskDrawLocus;
    uint8_t m_transformSubKind = tskTransformSelectionWithLayer;
    bool m_transformTools = false;
    std::atomic<bool> m_transformShown{false};
    bool m_transformEnding = false;
    bool m_transformEnded = false;
    // Whether the shell was last told that a transform runs here.
    bool m_transformNoticed = false;
    // Tells the shell when a transform began or ended since it was last told.
    void noticeTransformState();
    bool m_transformDrag = false;
    sPos m_transformLast{0, 0};
    // The latest pointer move of the drag not yet taken, and whether its step is posted.
    bool m_transformMoveWaits = false;
    bool m_transformStepPosted = false;
    sPos m_transformNext{0, 0};
    int32_t m_transformSteps = 0;
    class QTimer* m_autoScrollTimer = nullptr;
    // The outline's steps while a held drag keeps the status timer still.
    class QTimer* m_antsTimer = nullptr;
    static constexpr int kAntsStepMs = 250;
    // One step of the selection outline's march.
    void marchAnts();
    // The selection image's displacement for its outline (a selection being moved).
    sPos antsMaskShift() const;
    // The main window's status timer is held still by this window (from a press to its release).
    bool m_statusTimerHeld = false;
    // A pen press was taken as a freehand stroke: its samples and its end are the window's until
    // the pen lifts.
    bool m_penStroke = false;
    void penPosition(float& x, float& y) const;
    void endPenStroke(float x, float y);
    // The tablet's sample painted here: a stroke under way goes on, one begins over the canvas only.
    void penPaints(float x, float y);
    // The pen pressed on another document, which keeps its packets until it lifts, while this one
    // has been taken up: it paints here from where it touches the canvas, as though pressed there.
    void penFromAnotherDocument(float x, float y, bool lifted);
    // A press on this document makes it the active one and gives it the keyboard.
    void takeUpByPress();
    std::array<ePointer, 3> m_buttonOwner{};
    // A modal window came while the button's operation ran, and the canvas has not seen its device
    // hold the button since.
    std::array<bool, 3> m_heldUnseen{};
    std::function<int()> m_transformQuestion;
    // The text edited on the canvas: its font window, the layer active before, the press and
    // drag points in paper pixels, the caret's blink and the composition.
    TFontWindow2* FDlgFont = nullptr;
    int32_t FOldLayerIdx = 0;
    sPos m_textFirst{0, 0}, m_textLast{0, 0};
    bool m_caretShown = true;
    // Steps of the status timer since the caret last turned: it turns on every second one.
    int32_t m_caretInterval = 0;
    bool m_composing = false;
    // The composition as the input method shows it.
    std::u16string m_preedit;
    // Watches, while a composition is pending, for what takes the keyboard from the canvas.
    class TCompositionWatch* m_compositionWatch = nullptr;
    // What the edit's last drawing of its text covered in the flow image.
    sRect m_textDrawn{0, 0, 0, 0};
    // What the drawings of the text under a held button changed on the paper; merged at the release.
    sRect m_textUnmerged{0, 0, 0, 0};
    TPrintValue FPrintValue;
    std::unique_ptr<IFilterWindow> m_filterServices;
    std::thread m_prepare;
    std::atomic<bool> m_preparing{false};
    sFPos m_lastAdded{0, 0};
    // The canvas tools and the view's state at the start of an interactive rotation or zoom.
    std::unique_ptr<TCanvasTools> m_canvasTools;
    // Where the pointer was last taken over the canvas, in view and paper pixels.
    sPos m_viewCursorPos{0, 0};
    sFPos m_paperCursorPos{0, 0};
    float m_beginRotRad = 0.0f;
    float m_beginZoomLevel = 1.0f;
    int32_t m_beginZoomImageIndex = 0;
    // The grabber control: made on first show; its place, whether it shows, and the guards that
    // keep its own changes and the view's from echoing.
    std::unique_ptr<TGrabberControl> m_grabber;
    sPos m_grabberPos{0, 0};
    bool m_grabberVisible = false;
    // The hint of the control's part under the pointer, "short|long": the short part is the
    // pointer's tip, the long one (the whole hint without a bar) goes to the status bar.
    void showGrabberHint(const std::string& hint);
    QString m_grabberLongHint;
    bool m_grabberPainting = false;
    bool m_grabberSyncing = false;
    void syncGrabber();
    void grabberChanged();
    void showGrabber(bool show, sPos at, bool temporary);
    void updateGrabberVisibility(uint8_t sub, sPos at);
    void drawGrabber(const sBox& box);
    // A double click of the view tools while the grabber control shows: its scale (and so the
    // view) goes to 100 %. False, doing nothing, while it is hidden.
    bool resetGrabberScale();
    void buildZoomResetProcs();
    // The control in the middle of the view (the view changed its size).
    void centreGrabber();
    // The frame (window/ui/draw_window_frame.cpp): its menu, the corner grip, and the maximised or
    // normal state the user gives it, settled once the document area has done its own changes.
    void buildFrame();
    void frameStateSettled();
    // While the view may not change (a key move runs), the active window's frame keeps its place,
    // size and state: what would move, size, minimise or maximise it is swallowed.
    bool frameHeld() const;
    QWidget* m_scrollCorner = nullptr;
    bool m_frameStatePending = false;
    Qt::WindowStates m_frameStateFrom;
    bool m_frameMoveWasEnabled = true;
    // The canvas cursor by number, set only when it changes; the variant a selection figure or the
    // magic wand shows at a view point (-2 for none).
    int32_t m_cursorNo = -2;
    void setCanvasCursor(int32_t number);
    int32_t variantCursor(uint8_t sub, sPos at) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
};

// "名称未設定 N" with the next number of the program's untitled documents (the first is 1).
std::string MakeUntitledName();
// A layer or mask name cut to the 32766 characters an event holds (never inside a character).
std::string CutLayerName(const std::string& name);
// The folders of the save dialogs: a path's folder, where a dialog starts for a document, and the
// remembered save or load folder after a save.
std::string FolderOf(const std::string& path);
bool FolderExists(const std::string& folder);
std::string StartFolder(const std::string& documentPath);
void RememberFolder(const std::string& path);
// "<folder>/YYYY-MM-DD.bmp" for the date, or the first of "YYYY-MM-DD(2).bmp", "(3)", ... that
// no file takes.
std::string MakeDatedBmpPath(const std::string& folder, const std::tm& date);
