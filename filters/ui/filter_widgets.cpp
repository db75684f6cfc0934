/*
 * Shows pictures held by models in Qt widgets and turns the left button's presses, drags and
 * releases into callbacks or calls on the model. The preview frame watches its paint box and zoom
 * slider through one event filter: a press in the box starts the model's drag and a timer, and the
 * release stops both. Timer ticks and the model's OnDraw repaint the box. Slider and model follow
 * each other through OnChange and Sync, with FSyncing keeping the two from looping. Models and
 * images are held by reference, so they must outlive the widgets.
 */
#include "filters/ui/filter_widgets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

#include "controls/memory_graphic.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/qt_graphic.h"

// ---- a model's picture ----

TModelGraphicControl::TModelGraphicControl(const TMemoryGraphic& image, QWidget* parent)
    : TGraphicControl(parent), FImage(image)
{
    // An empty image still gives a 1 x 1 control. The size is taken once, here: an image that is
    // resized later does not resize the control.
    setFixedSize(std::max(1, image.Width()), std::max(1, image.Height()));
}

QSize TModelGraphicControl::sizeHint() const { return {FImage.Width(), FImage.Height()}; }

void TModelGraphicControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    DrawGraphic(p, FImage);
}

void TModelGraphicControl::mousePressEvent(QMouseEvent* e)
{
    e->accept();
    // A refused press leaves FDown false, so the moves and the release that follow it are ignored
    // as well.
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    FDown = true;
    if (OnPress) OnPress(e->position().toPoint());
}

void TModelGraphicControl::mouseMoveEvent(QMouseEvent* e)
{
    if (FDown && (e->buttons() & Qt::LeftButton) && OnMove) OnMove(e->position().toPoint());
}

void TModelGraphicControl::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
    if (e->button() != Qt::LeftButton || !FDown) return;
    // Cleared before the callback, so that code run from OnRelease already finds the drag ended.
    FDown = false;
    if (OnRelease) OnRelease();
}

// ---- the preview pane ----

namespace {

// The paint box: the model's view image, copied as it is.
class TPreviewPaintBox : public QWidget {
public:
    TPreviewPaintBox(CPreviewFrameModel& m, QWidget* parent) : QWidget(parent), FModel(m)
    {
        // Qt does not erase the background before a paint, which avoids flicker; the picture has
        // to cover the box by itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setObjectName(QStringLiteral("PaintBox1"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const TMTC& v = FModel.ViewTC();
        if (!v.isEnable()) return;
        // The QImage wraps the model's pixels without copying them, so it must not outlive this
        // paint. The stride of width * 4 relies on rows that follow each other without padding,
        // and RGB32 ignores the alpha byte.
        const QImage img(reinterpret_cast<const uchar*>(v.pixelAt(0, 0)), v.Width(), v.Height(), v.Width() * 4,
                         QImage::Format_RGB32);
        p.drawImage(0, 0, img);
    }
    // The model was given its box before it was attached and fitted its zoom to it: a resize to
    // the size it already has would spread the picture over the whole box.
    void resizeEvent(QResizeEvent*) override
    {
        if (width() != FModel.ViewTC().Width() || height() != FModel.ViewTC().Height())
            FModel.SetBounds(width(), height());
    }

private:
    CPreviewFrameModel& FModel;
};

}  // namespace

TFilterPreviewFrame::TFilterPreviewFrame(CPreviewFrameModel& model, QWidget* parent, QWidget* top)
    : QWidget(parent), FModel(model)
{
    setObjectName(QStringLiteral("Preview"));
    // The paint box has the size the model was built with, the zoom row under it; a widget above
    // it (the colour-range dialog's target list) takes kPreviewTopRow.
    const int boxW = std::max(1, model.ViewTC().Width()), boxH = std::max(1, model.ViewTC().Height());
    const int y0 = top ? kPreviewTopRow : 0;
    if (top) {
        top->setParent(this);
        top->setGeometry(0, 0, boxW, kPreviewTopRow - 4);
    }
    FPaintBox = new TPreviewPaintBox(model, this);
    FPaintBox->setGeometry(0, y0, boxW, boxH);
    FPaintBox->setFixedSize(boxW, boxH);
    FPaintBox->installEventFilter(this);
    const int rowY = y0 + boxH + 2;
    auto* caption = new QLabel(QString::fromUtf8("倍率"), this);
    caption->setObjectName(QStringLiteral("Static1"));
    caption->setGeometry(0, rowY, 28, 18);
    FTrack = new TGraphicTrackbar(this);
    FTrack->setObjectName(QStringLiteral("Track1"));
    // The slider gets what the caption, number and unit leave. In a box 200 wide it spans 30 to
    // 142, the number 144 to 188 and the percent sign 189 to 200.
    FTrack->setGeometry(30, rowY, boxW - 30 - 44 - 14, 18);
    FTrack->OnInFilter = [this](float& p) { p = FModel.TrackInFilter(p); };
    FTrack->OnOutFilter = [this](float& p) { p = FModel.TrackOutFilter(p); };
    FTrack->OnChange = [this] {
        // A position set by Sync came from the model and must not go back to it as a new zoom.
        if (FSyncing) return;
        FModel.SetZoomTrack(FTrack->Position());
        FPaintBox->update();
    };
    FTrack->installEventFilter(this);
    FLabel = new TNumLabel(this);
    FLabel->setObjectName(QStringLiteral("Label1"));
    FLabel->setFormatString("%1.1f");
    FLabel->setAssociate(&FModel.Num1);
    FLabel->setGeometry(boxW - 44 - 12, rowY + 1, 44, 16);
    auto* unit = new QLabel(QStringLiteral("%"), this);
    unit->setObjectName(QStringLiteral("Static1Unit"));
    unit->setGeometry(boxW - 11, rowY, 11, 18);
    setFixedSize(boxW, y0 + boxH + kPreviewZoomRow);
    FTimer = new QTimer(this);
    FTimer->setObjectName(QStringLiteral("Timer1"));
    FTimer->setInterval(100);
    // Runs only between a left press and its release in the paint box, so a drag goes on ticking
    // while the mouse is still.
    connect(FTimer, &QTimer::timeout, this, [this] {
        FModel.TimerTick();
        FPaintBox->update();
    });
    FModel.OnDraw = [this] { FPaintBox->update(); };
    Sync();
}

TFilterPreviewFrame::~TFilterPreviewFrame()
{
    // The model lives on after the frame, and its callback captures this frame: left in place, the
    // next draw would call into a destroyed object. The label is a child and still exists here, so
    // it can be detached from the model's number.
    FModel.OnDraw = nullptr;
    FLabel->setAssociate(nullptr);
}

void TFilterPreviewFrame::Sync()
{
    // Covers both setters, as either may make the slider report a change.
    FSyncing = true;
    FTrack->setCenterLine(FModel.CenterLine());
    FTrack->setPosition(FModel.Track1);
    FSyncing = false;
    FPaintBox->update();
}

bool TFilterPreviewFrame::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == FTrack) {
        if (e->type() == QEvent::MouseButtonPress) FModel.SetZoomHeld(true);
        // The filter sees the release before the slider does, so the work is queued for the next
        // turn of the event loop. With this frame as the timer's context, the call is dropped if
        // the frame is destroyed first.
        if (e->type() == QEvent::MouseButtonRelease) {
            // The slider's own handling runs first; the full-quality picture comes after it.
            QTimer::singleShot(0, this, [this] {
                FModel.SetZoomHeld(false);
                FPaintBox->update();
            });
        }
        // Never consumes the event: the slider still needs it to move its handle.
        return false;
    }
    if (watched != FPaintBox) return false;
    const QEvent::Type type = e->type();
    // The paint box sees every kind of event; only the mouse's are read as such.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* m = static_cast<QMouseEvent*>(e);
    switch (type) {
        case QEvent::MouseButtonPress:
            if (m->button() != Qt::LeftButton) return false;
            // A press taken by the owner starts neither the model's drag nor the timer.
            if (OnPickPress && OnPickPress(m->position().toPoint())) return true;
            FModel.MouseDown(m->position().toPoint().x(), m->position().toPoint().y());
            FTimer->start();
            return true;
        case QEvent::MouseMove:
            if (!(m->buttons() & Qt::LeftButton)) return false;
            FModel.MouseMove(m->position().toPoint().x(), m->position().toPoint().y());
            return true;
        case QEvent::MouseButtonRelease:
            if (m->button() != Qt::LeftButton) return false;
            FTimer->stop();
            FModel.MouseUp();
            FPaintBox->update();
            return true;
        default: return false;
    }
}
