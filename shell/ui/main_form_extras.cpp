// Files that reach the main window from outside (dropped on it, or handed over by a second start),
// and the commands that go out to devices: printing and scanning.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>
#include <QUrl>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/modal_record.h"
#include "controls/ui/num_edits.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "platform/instance.h"
#include "shell/ui/main_form.h"
#include "shell/ui/print_dialog.h"
#include "shell/ui/scanner_acquire.h"
#include "window/ui/print_document.h"

// ---- files from outside ----

void TMainForm::raiseToFront()
{
    // Restored as the window manager restores it: a window minimised from maximised comes back
    // maximised.
    if (isMinimized()) setWindowState(windowState() & ~Qt::WindowMinimized);
    // An open dialog keeps its place above this window: it is what comes forward.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        modal->activateWindow();
        return;
    }
    raise();
    // The palette's windows stay above the documents they work on.
    if (m_palette && m_palette->isVisible()) m_palette->raise();
    if (m_panes)
        for (int32_t i = 0; i < m_panes->manager().Count(); ++i)
            if (TDockFloatForm* f = m_panes->manager().GetForm(i); f && f->isVisible()) f->raise();
    activateWindow();
}

bool TMainForm::openHandedOver(const std::string& path)
{
    // A dialog or box that is up holds its caller's frame, and that frame may hold the very window
    // an open would reload or the socket the start waits on: the path waits for the last of them
    // to end, behind those that came before it.
    // Before the first activation the palette and the window's shown size are still to come: the
    // path waits for them, behind the command line's files.
    if (m_firstActivate || ProgramIsModal() || m_openingHandedOver || !m_handedOver.empty()) {
        m_handedOver.push_back(path);
        if (!ProgramIsModal()) QTimer::singleShot(0, this, [this] { openWaitingHandedOver(); });
        return false;
    }
    TDrawWindow* w = openFile(path);
    if (w) raiseToFront();
    return w != nullptr;
}

void TMainForm::openWaitingHandedOver()
{
    if (m_openingHandedOver || m_firstActivate) return;
    m_openingHandedOver = true;
    while (!m_handedOver.empty() && !ProgramIsModal()) {
        const std::string path = m_handedOver.front();
        m_handedOver.pop_front();
        if (openFile(path)) raiseToFront();
    }
    m_openingHandedOver = false;
}

void TMainForm::serveHandOvers(platform::TInstanceServer* server)
{
    if (m_renderMode) return;
    if (m_instanceServer) m_instanceServer->setTaker({}, {});
    m_instanceServer = server;
    if (server) server->setTaker([this](const std::string& p) { return openHandedOver(p); }, [this] { raiseToFront(); });
}

void TMainForm::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* e)
{
    std::vector<std::string> paths;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) paths.push_back(u.toLocalFile().toStdString());
    e->acceptProposedAction();
    openDroppedFiles(paths);
}

void TMainForm::openDroppedFiles(const std::vector<std::string>& paths)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const std::string& p : paths) {
        // A file that opens no window is reported here, unless the open has already named the
        // cause (a missing file, a damaged picture, a kind it cannot read): one warning a file.
        const int warned = WarningCount();
        if (!openFile(p) && WarningCount() == warned)
            ShowWarningMessage(FormatResString(rsImageOpenFailedFmt, p.c_str()));
    }
    QApplication::restoreOverrideCursor();
    raiseToFront();
}

// ---- devices ----

TDrawWindow* TMainForm::newDocumentFromScanner()
{
    // The tablet rests while the scanner's own dialogs run.
    m_tablet.Close();
    TDrawWindow* w = NewDocumentFromScanner(this, [this] { return CreateMDIChild(""); });
    m_tablet.Open();
    paletteAttach(w);
    updateActions();
    return w;
}

void TMainForm::printerSetup()
{
    ShowPageSetupDialog(this);
}

void TMainForm::printDocument()
{
    TDrawWindow* w = AC();
    if (!w) return;
    PrintPaper(*w, [this](QPrinter& printer) {
        if (m_printConfirm) return m_printConfirm();
        QPrintDialog dlg(&printer, this);
        dlg.setLocale(PersonsNumberLocale());
        return dlg.exec() == QDialog::Accepted;
    });
}

void TMainForm::printPreview()
{
    TDrawWindow* w = AC();
    if (!w || !w->document()) return;
    w->waitMergeLevel0();
    const sSize size = w->document()->PaperSize();
    const int32_t ppi = PrintResolution(w->document()->PaperDPI());
    const int result = ShowPrintPreviewDialog(
        w->printValue(), size, ppi,
        [w](TMTC& image, const sRect& rect, sSize repeat, int32_t quality) {
            DrawPrintFormPreview(*w, image, rect, repeat, quality);
        },
        this);
    if (result == 1) printDocument();
}
