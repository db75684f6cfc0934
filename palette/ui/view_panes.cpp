#include "palette/ui/view_panes.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>

#include "controls/ui/qt_graphic.h"
#include "document/paper.h"
#include "image/ttc.h"

namespace {

QImage ToQImage(const TMTC& m)
{
    QImage img(m.Width(), m.Height(), QImage::Format_RGB32);
    for (int32_t y = 0; y < m.Height(); ++y) {
        const sBGRA* src = m.pixelAt(0, y);
        auto* dst = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int32_t x = 0; x < m.Width(); ++x) dst[x] = src[x].all | 0xFF000000u;
    }
    return img;
}

}  // namespace

// ================================================================ navigator

TNavigatorPane::TNavigatorPane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("ナビゲーター");
    setMinimumSize(210, 96);
    FPicture.borderColor = MakeColor32(0x00, 0x00, 0xFF, 255);
    setMouseTracking(false);
}

void TNavigatorPane::SetWindow(IPaneWindow* w)
{
    FWindow = w;
    FGeom.previewRect = {0, 0, 0, 0};
    RefreshPreview();
}

void TNavigatorPane::setForceSize(bool use, sSize size)
{
    FGeom.useForce = use;
    FGeom.forceSize = size;
    FGeom.previewRect = {0, 0, 0, 0};
    RefreshPreview();
}

void TNavigatorPane::setCounterRotate(bool v)
{
    FGeom.counterRotate = v;
    RefreshBorder();
}

void TNavigatorPane::readInputs()
{
    FGeom.control = {width(), height()};
    if (FWindow == nullptr || FWindow->paneDocument() == nullptr) return;
    const TPaper* p = FWindow->paneDocument();
    FGeom.displaySize = p->PaperSize();
    FGeom.clientSize = FWindow->paneViewportSize();
    FGeom.displayCenter = FWindow->paneViewCenter();
    FGeom.displayScale = std::max(FWindow->paneZoomLevel(), 1e-4f);
    FGeom.displayRotation = FWindow->paneViewRad();
}

void TNavigatorPane::RefreshPreview()
{
    FPicture.resize(width(), height());
    const bool has = FWindow && FWindow->paneDocument();
    if (has) {
        readInputs();
        FGeom.layout();
        FGeom.outline();
        FPicture.resizePreview(FGeom);
        TMTC& mine = FPicture.preview();
        FWindow->paneReadDocument([&](TPaper& p) {
            TMTC& pv = p.Preview();
            if (!pv.isEnable() || pv.Width() != mine.Width() || pv.Height() != mine.Height())
                pv.Resize(mine.Width(), mine.Height());
            p.makePreviewImage({0, 0, mine.Width(), mine.Height()}, true);
            for (int32_t y = 0; y < mine.Height(); ++y)
                std::copy_n(pv.pixelAt(0, y), mine.Width(), mine.pixelAt(0, y));
        });
    }
    FPicture.rebuild(FGeom, has, TPreviewImage::psModifyImage | TPreviewImage::psModifyBorder);
    update();
}

void TNavigatorPane::RefreshBorder()
{
    if (FWindow == nullptr || FWindow->paneDocument() == nullptr) return;
    readInputs();
    if (FGeom.layout()) {
        RefreshPreview();
        return;
    }
    FGeom.outline();
    FPicture.rebuild(FGeom, true, TPreviewImage::psModifyImage | TPreviewImage::psModifyBorder);
    update();
}

void TNavigatorPane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawGraphic(p, FPicture.image(), 0, 0);
}

void TNavigatorPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    RefreshPreview();
}

void TNavigatorPane::moveTo(QPoint pos)
{
    const sPos at = FGeom.documentPoint(pos.x(), pos.y());
    FWindow->paneSetViewCenter(at.x, at.y);
    RefreshBorder();
}

void TNavigatorPane::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || FWindow == nullptr || !FWindow->paneCanChangeView()) return;
    const QPoint pos = e->position().toPoint();
    if (e->modifiers() & Qt::AltModifier) {
        FDrag = dragRotate;
        FStartAngle = FGeom.pointerAngle(pos.x(), pos.y());
        FStartDegree = float(double(FWindow->paneViewRad()) * 180.0 / std::numbers::pi);
        return;
    }
    FDrag = dragMove;
    moveTo(pos);
}

void TNavigatorPane::mouseMoveEvent(QMouseEvent* e)
{
    if (FDrag == dragNone || FWindow == nullptr || !(e->buttons() & Qt::LeftButton)) return;
    const QPoint pos = e->position().toPoint();
    if (FDrag == dragMove) {
        moveTo(pos);
        return;
    }
    const float a = FGeom.pointerAngle(pos.x(), pos.y());
    float deg = FStartDegree + float(double(a - FStartAngle) * 180.0 / std::numbers::pi);
    deg = std::fmod(deg, 360.0f);
    if (deg < 0) deg += 360.0f;
    FWindow->paneRotate(false, deg);
    RefreshBorder();
}

void TNavigatorPane::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    if (FDrag == dragRotate && FWindow) FWindow->paneRotate(true, float(double(FWindow->paneViewRad()) * 180.0 / std::numbers::pi));
    FDrag = dragNone;
}

// ================================================================ loupe

TLoupePane::TLoupePane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("ルーペ");
    setMinimumSize(210, 96);
    FLoupe.setMagnification(0.25f);
}

void TLoupePane::SetWindow(IPaneWindow* w)
{
    FWindow = w;
    Idle();
}

void TLoupePane::Idle()
{
    FLoupe.ClearImage();
    update();
}

void TLoupePane::ShowAt(sFPos at)
{
    if (FWindow == nullptr || FWindow->paneDocument() == nullptr) return Idle();
    const int32_t x = int32_t(std::floor(at.x)), y = int32_t(std::floor(at.y));
    const float rot = FWindow->paneViewRad();
    FWindow->paneReadDocument([&](TPaper& p) {
        FLoupe.SetBGStatus(true, false);
        const sSize size = p.PaperSize();
        sBox box = FLoupe.sourceBox(x, y);
        const int32_t x0 = std::max(box.x, 0), y0 = std::max(box.y, 0);
        const int32_t x1 = std::min(box.x + box.w, size.x), y1 = std::min(box.y + box.h, size.y);
        if (x1 <= x0 || y1 <= y0) {
            FLoupe.ClearImage();
            return;
        }
        // Only the cut-out of the merged picture is brought up to date.
        const TTC* m = p.getMergedImage(0, {x0, y0, x1 - x0, y1 - y0});
        if (m == nullptr || !m->isEnable())
            FLoupe.ClearImage();
        else
            FLoupe.DrawImages(*m, x, y, rot);
    });
    update();
}

void TLoupePane::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const TMTC& img = FLoupe.image();
    if (!img.isEnable()) return;
    p.drawImage(QPoint((width() - img.Width()) / 2, (height() - img.Height()) / 2), ToQImage(img));
}

void TLoupePane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    FLoupe.setSize(width(), height());
    update();
}

// ================================================================ information

TInformationPane::TInformationPane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("情報");
    setMinimumSize(210, 60);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 4, 6, 4);
    lay->setSpacing(2);
    FPos = new QLabel(this);
    FColor = new QLabel(this);
    FSize = new QLabel(this);
    for (QLabel* l : {FPos, FColor, FSize}) lay->addWidget(l);
    lay->addStretch(1);
    ShowAt({-1, -1});
}

void TInformationPane::SetWindow(IPaneWindow* w)
{
    FWindow = w;
    ShowAt({-1, -1});
}

void TInformationPane::ShowAt(sFPos at)
{
    const TPaper* p = FWindow ? FWindow->paneDocument() : nullptr;
    if (p == nullptr) {
        FPos->setText("X: -  Y: -");
        FColor->setText("R: -  G: -  B: -");
        FSize->setText(QString::fromUtf8("サイズ: -"));
        return;
    }
    const sSize s = p->PaperSize();
    FSize->setText(QString::fromUtf8("サイズ: %1 x %2").arg(s.x).arg(s.y));
    const int32_t x = int32_t(std::floor(at.x)), y = int32_t(std::floor(at.y));
    uint32_t c = 0;
    if (x < 0 || y < 0 || x >= s.x || y >= s.y || !FWindow->paneColorAt(x, y, c)) {
        FPos->setText("X: -  Y: -");
        FColor->setText("R: -  G: -  B: -");
        return;
    }
    FPos->setText(QString("X: %1  Y: %2").arg(x).arg(y));
    FColor->setText(QString("R: %1  G: %2  B: %3").arg((c >> 16) & 0xFF).arg((c >> 8) & 0xFF).arg(c & 0xFF));
}

QString TInformationPane::text() const { return FPos->text() + "\n" + FColor->text() + "\n" + FSize->text(); }
