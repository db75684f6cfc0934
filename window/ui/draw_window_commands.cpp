// The document commands of a document window: guards, undo and redo, saving and exporting the
// recording, the binding of a loaded document, captions, activation and the close question.
#include "window/ui/draw_window.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QPointer>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <vector>

#include "aids/select_transform.h"
#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "brush/stroke.h"
#include "controls/ui/modal_record.h"
#include "document/image_open.h"
#include "document/kvi_paper.h"
#include "document/psd_file.h"
#include "document/layer_data.h"
#include "document/mask_data.h"
#include "document/mask_mngr.h"
#include "document/paper_ruler.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "palette/tool_form_model.h"
#include "playback/player.h"
#include "platform/sablewick_image.h"
#include "window/ui/draw_canvas.h"

namespace fs = std::filesystem;

namespace {

// The document seen by the event-file writer.
class CWindowEventFileDocument final : public IEventFileDocument {
public:
    explicit CWindowEventFileDocument(TPaper& p) : m_paper(p) {}
    CEventMngr* eventMngr() override { return m_paper.__getEventMngr(); }
    sSize paperSize() const override { return m_paper.PaperSize(); }
    void disposeRedo() override { m_paper.disposeRedo(); }
    int writeThumbnailChunk(TStream& stream, bool) override { return WriteEventThumbnailChunk(stream, m_paper); }

private:
    TPaper& m_paper;
};

// Rows of an image packed top-down, as the encoders take them.
std::vector<uint32_t> PackRows(const TMTC& img)
{
    std::vector<uint32_t> px(size_t(img.Width()) * size_t(img.Height()));
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) px[size_t(y) * size_t(img.Width()) + size_t(x)] = img.pixelAt(x, y)->all;
    return px;
}

}  // namespace

std::string FolderOf(const std::string& path)
{
    const fs::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string();
}

bool FolderExists(const std::string& folder)
{
    std::error_code ec;
    return !folder.empty() && fs::is_directory(folder, ec);
}

// Where save dialogs start: the document's folder when asked and it exists, else the
// remembered save or load folder.
std::string StartFolder(const std::string& documentPath)
{
    const CAppProfile& p = AppProfile();
    const std::string own = FolderOf(documentPath);
    if ((p.FileIODir & 1) && FolderExists(own)) return own;
    return (p.FileIODir & 2) ? p.savePath : p.loadPath;
}

void RememberFolder(const std::string& path)
{
    CAppProfile& p = AppProfile();
    ((p.FileIODir & 2) ? p.savePath : p.loadPath) = FolderOf(path);
}

// ---- guards ----

bool TDrawWindow::canAcceptEditCmd(bool netOK, bool playOK, bool needPause) const
{
    if (!paper || m_shell.isRenderMode() || paper->isPaintLevelkV1() || isStrokingNow() || isInKeyOnly()) return false;
    if (!playOK && m_eventPlaying) return false;
    if (playOK && needPause && m_eventPlaying && !isEventPlayPaused()) return false;
    if (!netOK && paper->PaperMode() != PM_NORMAL) return false;
    return true;
}

bool TDrawWindow::canUndo() const
{
    // While a text is edited the editor's own history answers.
    if (const TFontTextEditor* e = textEditor()) return e->getUndoCount() > 0;
    return canAcceptEditCmd(true, false, true) && !anyButtonOperationRuns() && paper->CanLayerUndo(paper->ActiveLayer());
}

bool TDrawWindow::canRedo() const
{
    if (const TFontTextEditor* e = textEditor()) return e->getRedoCount() > 0;
    return canAcceptEditCmd(true, false, true) && !anyButtonOperationRuns() && paper->canLayerRedo(paper->ActiveLayer());
}

bool TDrawWindow::anyButtonOperationRuns() const
{
    // An operation under a held button (a layer dragged, a frame pulled) has taken the state it
    // works from at its press and records its end from it: a step undone in between would be put
    // back on screen by its end, or recorded on top of what the recording no longer holds.
    return std::any_of(std::begin(kMouseButtons), std::end(kMouseButtons),
                       [this](eMouseButton b) { return buttonOperationRuns(b); });
}

bool TDrawWindow::editingOperationRuns() const
{
    // A layer dragged is shown where the drag has it and goes back to its place at the press before
    // its move is recorded: a command in between (a flip, a turn, a layer gone) would be undone on
    // screen by that return while the recording keeps it. The view tools hold nothing of the document.
    return anyButtonOperationRuns() && GroupEditsDocument(ToolSubKindGroup(toolSubMode()));
}

bool TDrawWindow::Undo() { return textEditor() ? textUndo() : stepUndo(false); }

bool TDrawWindow::Redo() { return textEditor() ? textRedo() : stepUndo(true); }

bool TDrawWindow::stepUndo(bool redo)
{
    if (!(redo ? canRedo() : canUndo()) || isStrokingNow()) return false;
    sRect rect{0, 0, 0, 0};
    udUpdateType ut = 0;
    bool ok = false;
    {
        std::lock_guard lk(m_docMutex);
        TFlowImage& flow = paper->getActiveFlow();
        const int32_t layer = paper->ActiveLayer();
        ok = redo ? paper->eventLayerRedo(flow, layer, rect, ut) : paper->eventLayerUndo(flow, layer, rect, ut);
    }
    if (ok) undoRedoFinish(rect, ut);
    return ok;
}

void TDrawWindow::undoRedoFinish(const sRect&, udUpdateType ut)
{
    // A step back to a layer of one colour leaves its pixels noted again.
    prepareStroke();
    const sRect last = paper->LastUpdateRect();
    // The overlay, the handles a press finds and the ruler pane show the rulers the step left; a
    // step of the canvas draws the overlay anew below.
    if (UdutHas(ut, udutRuler)) {
        if (!UdutHas(ut, udutCanvas)) m_rulers->makeRulerImage();
        m_shell.updateOptionRuler(false);
        m_shell.refreshPanes(this, IDrawWindowShell::paneRulers);
    }
    if (UdutHas(ut, udutCanvas)) {
        if (UdutHas(ut, udutRepos)) {
            refreshLevel();
            m_view.KeepCenterOnPaper();
            resetScrollBars();
            if (CheckZoomAuto())
                ZoomAuto(false, (AppProfile().EnbAutoSize & 4) == 0, false);
            else if (!isMaximized() && !isMinimized())
                formSizeCorrect(false, false);
            SetThreadViewRect();
        }
        m_rulers->makeRulerImage();
        UpdatePaperView(nullptr, true);
        m_canvas->update();
        FMergeThread->SetResizePaperFlag();
        StartMergeThread(last, true);
        return;
    }
    refreshLevel();
    const sBox vb = m_view.PaperBox2ViewBox(RectToBox(last), 0);
    if (UdutHas(ut, udutMask)) updateAnts(nullptr);
    UpdatePaperView(&vb, true);
    m_canvas->update(vb.x - 1, vb.y - 1, vb.w + 2, vb.h + 2);
    StartMergeThread(last, true);
}

// ---- saving ----

bool TDrawWindow::canSave() const
{
    return paper && paper->PaperMode() == PM_NORMAL && !paper->LockedMode() && !m_eventPlaying && canChangeView();
}

bool TDrawWindow::hasEventsToSave() const
{
    const CEventMngr* m = paper ? paper->__getEventMngr() : nullptr;
    return m != nullptr && m->isActive() && m->getEventCnt() > 0 && !m_eventPlaying && !isStrokingNow();
}

bool TDrawWindow::canSaveEvent() const
{
    // A key move shows the layer or the selection where the keys took it and records nothing until
    // it ends: a recording saved in between would not render to the picture shown.
    return hasEventsToSave() && canChangeView();
}

bool TDrawWindow::savePaper(const std::string& path, bool dlg)
{
    if (!paper) return false;
    waitMergeLevel0();
    std::string message;
    std::string failure;
    bool ok = false;
    const frmtType kind = GetFormatTypeByExt(path);
    // Each writer leaves the cause of its failure in errno; one that fails before it writes, none.
    int cause = 0;
    const auto wrote = [&cause](bool good) {
        if (!good) cause = errno;
        return good;
    };
    {
        // The JPEG options are asked first, with the document free for the merge thread.
        std::unique_lock lk(m_docMutex, std::defer_lock);
        if (kind != frmtJPEG) lk.lock();
        const TTC* merged = kind == frmtJPEG ? nullptr : paper->GetVRAM();
        const int32_t dpi = paper->PaperDPI();
        switch (kind) {
            case frmtWPB:
                failure = LoadResString(rsSaveKindUnsupported);
                break;
            case frmtKVI: {
                uint32_t flags = kKviLayers | kKviThumbnail;
                const CMaskMngr& mm = *paper->__getMaskMngr();
                if (mm.getMaskCount() > 1 || mm.hasActiveMask()) flags |= kKviMasks;
                if (paper->__getRulerMngr() && paper->Rulers().getRulerCount() >= 1) flags |= kKviRulers;
                if (hasEventsToSave()) flags |= kKviEvents;
                errno = 0;
                ok = wrote(SavePaperFile(path, *paper, flags) == 0);
                message = FormatResString(rsSavedAsFmt, path.c_str());
                break;
            }
            case frmtBMP:
                errno = 0;
                ok = merged != nullptr && wrote(merged->saveBitmap(path, dpi));
                message = LoadResString(rsSavedBitmap);
                break;
            case frmtPNG: {
                if (merged == nullptr) break;
                std::vector<uint32_t> px;
                if (!paper->isVisCanvasColor()) {
                    // The hidden canvas comes back in its colour: the file holds no transparency.
                    TMTC flat(*merged);
                    flat.convert32to24(paper->CanvasColor());
                    px = PackRows(flat);
                } else {
                    px = PackRows(*merged);
                }
                sablewick::PngOptions po;
                po.dpi = dpi;
                errno = 0;
                ok = wrote(sablewick::EncodePNG(path, px.data(), merged->Width(), merged->Height(), merged->Width(), po) == 0);
                message = FormatResString(rsSavedImageFmt, "PNG");
                break;
            }
            case frmtPSD: {
                // The save dialog has asked about an existing file already.
                errno = 0;
                const int rc = SavePsdFile(path, *paper, true, AppProfile().psdSaveVer);
                ok = wrote(rc == 0);
                message = FormatResString(rsSavedAsFmt, path.c_str());
                if (!ok) failure = FileFailureText(rsSaveFailedFmt, "PSD ", rc, path, FileFailureWords(path, cause));
                break;
            }
            case frmtJPEG: {
                const int rc = saveJpegImage(path);
                // A cancelled options dialog is no failure to report.
                if (rc == 2) return false;
                ok = wrote(rc == 0);
                message = LoadResString(rsSavedJpeg);
                break;
            }
            default:
                failure = FormatResString(rsFormatUnsupportedFmt, path.c_str());
                break;
        }
    }
    if (ok && kind == frmtKVI) setModified(false);
    // A PSD holds no recording: only a document that records nothing more is saved whole by it.
    if (ok && kind == frmtPSD && paper->Modified()) {
        const CEventMngr* m = paper->__getEventMngr();
        setModified(m != nullptr && m->isRecording());
    }
    if (dlg) {
        const QPointer<TDrawWindow> self(this);
        if (ok)
            ShowInfoMessage(message);
        else
            ShowWarningMessage(failure.empty() ? SaveFailedPathText(path, FileFailureWords(path, cause))
                                               : failure);
        // The box's event loop could have ended the window; the file is written either way.
        if (!self) return ok;
    }
    if (ok) m_shell.insertRecentFile(path);
    return ok;
}

bool TDrawWindow::doSaveAs()
{
    if (!paper || isStrokingNow()) return false;
    const std::string proposed = fs::path(paper->Filename()).filename().string();
    std::string path;
    const QPointer<TDrawWindow> self(this);
    const bool chosen =
        m_shell.executeFileDialog(path, eFileDialogKind::ofAllImagesW, proposed, StartFolder(paper->Filename()));
    // Nothing is written for a window that went while its dialog was up.
    if (!self || !chosen) return false;
    const bool ok = savePaper(path, true);
    if (!self) return ok;
    if (ok) {
        setFilePath(path);
        RememberFolder(path);
    }
    updateCaption(false);
    // A failed save is reported as failed, so that closing keeps a document that was not saved.
    return ok;
}

bool TDrawWindow::exportEventDlg(bool protect)
{
    if (!canSaveEvent()) return false;
    std::string proposed = fs::path(paper->Filename()).stem().string();
    if (proposed.empty()) proposed = fs::path(MakeUntitledName()).stem().string();
    CAppProfile& profile = AppProfile();
    const std::string own = FolderOf(paper->Filename());
    const std::string folder = (profile.FileIODir & 1) && FolderExists(own) ? own
                               : (profile.FileIODir & 2)                    ? profile.eventPath
                                                                            : profile.loadPath;
    std::string path;
    if (!m_shell.executeEventSaveDialog(path, protect, proposed + ".ke5", folder)) return false;
    // The recording is written in the newest event format, so the file carries its extension.
    if (GetFormatTypeByExt(path) != frmtKE5) path += ".ke5";
    std::string failure;
    const bool ok = exportEventFile(path, protect, &failure);
    if (!ok) {
        ShowWarningMessage(failure.empty() ? SaveFailedPathText(path, std::string()) : failure);
        return false;
    }
    ((profile.FileIODir & 2) ? profile.eventPath : profile.loadPath) = FolderOf(path);
    return true;
}

namespace {

// Clears the protect bits again however the write ends; a stream left protected could never be
// exported or continued unprotected, so a failure is reported as the serious fault it is.
class CProtectedForWrite {
public:
    explicit CProtectedForWrite(CEventMngr& m) : m_mngr(m) {}
    ~CProtectedForWrite()
    {
        bool query = false;
        if (!SetEventStreamProtect(m_mngr, false, query))
            ShowWarningMessage("重大な障害: イベントを非保護状態に戻すのに失敗しました");
    }
    CProtectedForWrite(const CProtectedForWrite&) = delete;
    CProtectedForWrite& operator=(const CProtectedForWrite&) = delete;

private:
    CEventMngr& m_mngr;
};

}  // namespace

bool TDrawWindow::exportEventFile(const std::string& path, bool protect, std::string* failure)
{
    if (!canSaveEvent()) return false;
    waitMergeLevel0();
    std::lock_guard lk(m_docMutex);
    CWindowEventFileDocument doc(*paper);
    CEventMngr& mngr = *paper->__getEventMngr();
    auto fail = [&](const char* text) {
        if (failure) *failure = text;
        return false;
    };
    const auto write = [&] {
        errno = 0;
        if (ExportEventFile(path, doc, true, mngr.fileExtFlags, -1, true)) return true;
        if (failure) *failure = SaveFailedPathText(path, FileFailureWords(path, errno));
        return false;
    };
    if (!protect) return write();
    // A protected file carries the protect bit in every flags record of its stream: the bit is set
    // for the write and cleared again, so that the document itself stays unprotected.
    bool query = true;
    if (!SetEventStreamProtect(mngr, false, query)) return fail("イベントファイルの保護状態の確認に失敗しました");
    if (query) return fail("このイベントファイルはすでに保護されているため保存できません");
    query = false;
    if (!SetEventStreamProtect(mngr, true, query)) {
        query = false;
        SetEventStreamProtect(mngr, false, query);
        return fail("イベントファイルの保護に失敗しました");
    }
    CProtectedForWrite unprotect(mngr);
    return write();
}

// ---- binding a document ----

void TDrawWindow::afterLoadFile()
{
    updateCaption(false);
    refreshLevel();
    MoveToCenter();
    if (!isMaximized()) formSizeCorrect(true, false);
    resetScrollBars();
    initScrollPos();
    if (CheckZoomAuto()) ZoomAuto(false, (AppProfile().EnbAutoSize & 4) == 0, true);
    FMergeThread->SetAllDoneMerge(true);
    SetThreadViewRect();
    BltPaperView(nullptr);
    m_canvas->update();
    prepareStroke();
}

bool TDrawWindow::attachFile(const std::string& path, const TMTC& tc, int32_t dpi, const SOlyHeader* hdr,
                             const std::string* title)
{
    if (!paper) return false;
    const std::string name = path.empty() ? MakeUntitledName() : path;
    {
        std::lock_guard lk(m_docMutex);
        if (!BuildDocumentFromImage(*paper, name, tc, dpi, hdr, title)) return false;
    }
    afterAttach(path);
    return true;
}

bool TDrawWindow::attachImageFile(const std::string& path, sSize* pictureSize)
{
    if (!paper) return false;
    {
        std::lock_guard lk(m_docMutex);
        if (!OpenImageFileAsDocument(*paper, path, path, pictureSize)) return false;
    }
    afterAttach(path);
    return true;
}

void TDrawWindow::afterAttach(const std::string& path)
{
    refreshLevel();
    MoveToCenter();
    if (!isMaximized()) formSizeCorrect(true, false);
    resetScrollBars();
    initScrollPos();
    if (CheckZoomAuto()) ZoomAuto(false, (AppProfile().EnbAutoSize & 4) == 0, true);
    FMergeThread->SetAllDoneMerge(true);
    SetThreadViewRect();
    BltPaperView(nullptr);
    m_canvas->update();
    if (!path.empty()) setFilePath(path);
    updateCaption(false);
    prepareStroke();
}

// ---- captions ----

void TDrawWindow::updateCaption(bool clr)
{
    if (clr) {
        m_shell.clearStatusView();
        return;
    }
    if (!paper) return;
    std::string caption;
    paper->GetCaption(caption);
    int number = 1;
    for (TDrawWindow* other : m_shell.drawWindows()) {
        if (other == this || other->paper == nullptr) continue;
        std::string oc;
        other->paper->GetCaption(oc);
        if (oc != caption) continue;
        ++number;
        std::string text = oc + (other->paper->Modified() ? " *" : "");
        other->setWindowTitle(QString::fromStdString(FormatText("%s (%d)", text.c_str(), number)));
    }
    std::string own = caption + (paper->Modified() ? " *" : "");
    if (number > 1) own += " (1)";
    setWindowTitle(QString::fromStdString(own));
    if (m_shell.activeDrawWindow() == this || m_shell.activeDrawWindow() == nullptr) {
        m_shell.outputStatusZoom(m_view.GetZoomLevel() * 100.0f);
        m_shell.outputStatusRot(m_view.FViewDegree);
        // The size panel shows what its menu chose, a memory figure too.
        if (m_shell.activeDrawWindow() == this)
            m_shell.outputStatus();
        else
            m_shell.outputStatusReso(paper->PaperSize().x, paper->PaperSize().y);
    }
}

// ---- activation ----

void TDrawWindow::activate()
{
    if (!paper) return;
    m_shell.updateEnable(true);
    takeTransformTools();
    m_dispatch.updateEventProcs(true);
    // A playing document paints with the recording's brush and stroke, never the palette's.
    if (!m_eventPlaying) {
        std::lock_guard lk(m_docMutex);
        // The palette's stroke paints through this document from now on; binding it first keeps
        // the brush hand-over below from reaching a document the stroke painted in before.
        paper->setActiveStroke(&stroke());
        paper->SetupStrokePixelFuncs(stroke());
        m_shell.tool().DispatchPaintParam(*paper);
        if (!isStrokingNow()) paper->switchPaintLevel(m_shell.paintLevel());
    }
    updateCaption(false);
    updateControls(nullptr);
    prepareStroke();
}

void TDrawWindow::endOperation()
{
    const BDrawState& st = m_dispatch.drawState;
    if (st.has(stLBtn) || st.has(stRBtn) || st.has(stMBtn) || st.has(stKeyOnly)) m_dispatch.callForceEndProc(true);
}

void TDrawWindow::eachOtherDocument(const std::function<void(TDrawWindow&)>& fn)
{
    std::vector<QPointer<TDrawWindow>> others;
    for (TDrawWindow* w : m_shell.drawWindows())
        if (w != this) others.emplace_back(w);
    for (const QPointer<TDrawWindow>& w : others)
        if (w) fn(*w);
}

void TDrawWindow::endOtherDocumentsOperations()
{
    // As this document taking over ends them, whether or not the window system made it the active
    // one (it does not while the main window is inactive): the palette has one tool for every
    // document, so two operations would run with one tool, and a temporary tool begun here would
    // keep the other document's as the one to put back at its end.
    // An end that warns runs a nested event loop.
    eachOtherDocument([](TDrawWindow& w) { w.endOperation(); });
    // A transform there waits for its document, giving the palette's tool back to this one.
    takeTransformTools();
}

bool TDrawWindow::anotherDocumentOperates() const
{
    const std::vector<TDrawWindow*> all = m_shell.drawWindows();
    return std::any_of(all.begin(), all.end(), [this](const TDrawWindow* w) {
        return w != this && (w->anyButtonOperationRuns() || w->isInKeyOnly());
    });
}

void TDrawWindow::deactivate()
{
    if (!paper) return;
    // A stroke still running when another window takes over ends where it is.
    if (m_feed.nowStroking()) chkStrokeEnd(m_lastAdded.x, m_lastAdded.y, stroke(), false, true, false);
    moveGhost(QPoint(), false);
    // The control belongs to the active document.
    showGrabber(false, {}, false);
}

// ---- closing ----

bool TDrawWindow::FormCloseQuery()
{
    if (!canChangeView() || m_dispatch.drawState.has(stHookSysMode)) return false;
    if (!paper) return true;
    if (textEditor()) endTextEdit(true);
    // A transform of a window that has nothing to save is dropped as the window goes (closeEvent),
    // not here: a quit that another window calls off leaves it as it was. One that has moved or
    // changed what it holds is a change like any other: it is asked about, never dropped unasked.
    const TSelectTransform* t = paper->getSelectTransform();
    const bool transformChanged = t && t->modifyOriginal();
    if ((!paper->Modified() && !transformChanged) || m_discardOnClose) return true;
    if (paper->LockedMode() || m_shell.isRenderMode()) return true;
    if (isFreeTransform()) {
        const int answer = showTransformEndDialog();
        if (answer == mrCancel) return false;
        transformEnd(answer == mrYes);
        // Nothing else was changed, and the transform was not applied.
        if (!paper->Modified()) return true;
    }
    const std::string name = paper->Filename();
    const int answer = ConfirmYesNoCancel(FormatResString(rsDocModifiedAskSaveFmt, name.c_str()));
    if (answer == mrCancel) return false;
    if (answer == mrYes) return doSaveAs();
    return true;
}

bool TDrawWindow::closeDiscardingChanges()
{
    // A close asked while this window's own close runs is reported done by the toolkit, though that
    // close may still be cancelled: the window stays, and so do its changes.
    if (m_inCloseEvent) return false;
    return closeWith(m_discardOnClose);
}

bool TDrawWindow::closeWith(bool& how)
{
    how = true;
    const QPointer<TDrawWindow> self(this);
    const bool closed = close();
    if (self && !closed) how = false;
    return closed;
}

bool TDrawWindow::queryClose()
{
    // A modal dialog or box, or a wait that takes events, may be up over a call that holds this
    // window (its own filter or save dialog among them): the window stays until it has ended.
    // A close asked while this window's questions are up is that close.
    if (ModalShowRefused() || m_inCloseEvent) return false;
    const QPointer<TDrawWindow> self(this);
    m_inCloseEvent = true;
    const bool allowed = FormCloseQuery();
    if (!self) return false;
    m_inCloseEvent = false;
    return allowed;
}

bool TDrawWindow::closeAsAgreed() { return closeWith(m_closeAgreed); }

void TDrawWindow::closeEvent(QCloseEvent* e)
{
    // The merge thread is ended only when the window goes, so a close that another window
    // vetoes leaves this one working.
    const QPointer<TDrawWindow> self(this);
    if (!m_closeAgreed && !queryClose()) {
        if (self) e->ignore();
        return;
    }
    if (paper && (!paper->Modified() || m_discardOnClose)) transformEnd(false);
    updateCaption(true);
    m_shell.drawWindowClosing(this);
    QMdiSubWindow::closeEvent(e);
}
