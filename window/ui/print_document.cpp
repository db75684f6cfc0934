#include "window/ui/print_document.h"

#include <QImage>
#include <QPageSetupDialog>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

#include <cstring>
#include <mutex>

#include "controls/ui/num_edits.h"
#include "document/paper.h"
#include "image/ttc.h"
#include "window/ui/draw_window.h"

QPrinter& CurrentPrinter()
{
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

bool ShowPageSetupDialog(QWidget* parent)
{
    QPageSetupDialog dlg(&CurrentPrinter(), parent);
    // Its boxes take the toolkit's default locale, which is Japanese for the toolkit's texts: they
    // would show a point and read a typed comma as a group separator (5,5 mm as 55).
    dlg.setLocale(PersonsNumberLocale());
    return dlg.exec() == QDialog::Accepted;
}

bool GetPrinterInfo(QPrinter& printer, TPrinterInfo& info)
{
    const int dpi = printer.resolution();
    const QPageLayout layout = printer.pageLayout();
    const QRect full = layout.fullRectPixels(dpi);
    const QRect paint = layout.paintRectPixels(dpi);
    if (dpi <= 0 || full.width() <= 0 || full.height() <= 0) return false;
    info = TPrinterInfo();
    info.DeviceName = printer.outputFormat() == QPrinter::PdfFormat ? std::string("PDF") : printer.printerName().toStdString();
    info.PortName = printer.outputFileName().toStdString();
    info.FormName = layout.pageSize().name().toStdString();
    info.Physical = {full.width(), full.height()};
    info.Printable = {paint.left(), paint.top(), paint.left() + paint.width(), paint.top() + paint.height()};
    info.DPI = {dpi, dpi};
    info.Color = printer.colorMode() == QPrinter::Color ? 2 : 1;
    info.Copies = printer.copyCount();
    info.Landscape = layout.orientation() == QPageLayout::Landscape;
    return true;
}

namespace {

// The merged picture as the printer takes it: rows top-down, opaque.
QImage MergedPicture(TPaper& paper)
{
    const TTC* merged = paper.GetVRAM();
    if (!merged || merged->Width() <= 0 || merged->Height() <= 0) return {};
    const sSize size = paper.PaperSize();
    const int w = std::min(size.x, merged->Width()), h = std::min(size.y, merged->Height());
    QImage q(w, h, QImage::Format_RGB32);
    if (q.isNull()) return {};
    for (int y = 0; y < h; ++y) std::memcpy(q.scanLine(y), merged->pixelAt(0, y), size_t(w) * 4);
    return q;
}

// Shows the canvas colour for the job and puts the document's own visibility back afterwards.
class CanvasShown {
public:
    explicit CanvasShown(TPaper& p) : m_paper(p), m_vis(p.isVisCanvasColor()), m_bg(p.isVisBGPattern())
    {
        m_paper.switchVisCanvasColor(true, false, true);
    }
    ~CanvasShown() { m_paper.switchVisCanvasColor(m_vis, m_bg, true); }

private:
    TPaper& m_paper;
    bool m_vis, m_bg;
};

}  // namespace

bool PrintPaper(TDrawWindow& w, const std::function<bool(QPrinter&)>& confirm)
{
    TPaper* paper = w.document();
    if (!paper) return false;
    w.waitMergeLevel0();
    QPrinter& printer = CurrentPrinter();
    if (confirm && !confirm(printer)) return false;
    TPrinterInfo info;
    bool ok = GetPrinterInfo(printer, info);
    // The job draws in the sheet's own coordinates, the ones the placement is reckoned in (the
    // printable area was read before, as the full-page mode reports none).
    const bool fullPage = printer.fullPage();
    printer.setFullPage(true);
    QImage picture;
    SPrintLayout layout;
    if (ok) {
        std::lock_guard lk(w.documentLock());
        CanvasShown canvas(*paper);
        picture = MergedPicture(*paper);
        ok = !picture.isNull() && ComputePrintLayout(w.printValue(), paper->PaperSize(), paper->PaperDPI(), info, layout);
    }
    if (ok) {
        QPainter p;
        ok = p.begin(&printer);
        if (ok) {
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // The picture goes to the sheet as painted, never through a lossy encoding.
            p.setRenderHint(QPainter::LosslessImageRendering, true);
            const TPrintValue& v = w.printValue();
            for (int row = std::max(1, v.RepeatY) - 1; row >= 0; --row)
                for (int col = std::max(1, v.RepeatX) - 1; col >= 0; --col)
                    p.drawImage(QRect(layout.origin.x + col * layout.copy.x, layout.origin.y + row * layout.copy.y,
                                      layout.copy.x, layout.copy.y),
                                picture);
            ok = p.end();
        }
        if (!ok) printer.abort();
    }
    printer.setFullPage(fullPage);
    return ok;
}

void DrawPrintFormPreview(TDrawWindow& w, TMTC& image, const sRect& rect, sSize repeat, int32_t quality)
{
    TPaper* paper = w.document();
    if (!paper) return;
    std::lock_guard lk(w.documentLock());
    if (const TTC* merged = paper->GetVRAM()) DrawPrintPreview(image, rect, repeat, quality, *merged);
}
