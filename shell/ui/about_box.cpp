/*
 * Paints a small landscape in code and shows it in a frameless popup together with the version and
 * three memory readings. ShowAboutBox builds the form on the stack, centres it and runs it
 * modally. The form asks MakeAboutPicture for the picture once, while it is constructed, and a
 * repaint just copies that image. Picture and form share the size constants: the picture takes the
 * top 320 rows and the memory labels stand in the strip below. Enter, Escape, a mouse press and
 * lost activation all end in done(kModalOk).
 */
#include "shell/ui/about_box.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

#include "controls/ui/base_form.h"
#include "platform/memory_status.h"
#include "shell/about_info.h"

namespace {

constexpr int kWidth = 382, kPictureHeight = 320, kHeight = 382;
constexpr int kCaptionX = 16, kCaptionW = 167, kValueX = 199;
// Rows are 18 apart for labels 16 high and start 4 below the picture; the last ends at 360 + 16 =
// 376, inside the height of 382.
constexpr int kRowY[3] = {324, 342, 360};

// A hovering falcon seen from below, wings spread, tail fanned; its size is the span.
QPainterPath Falcon(QPointF c, double span)
{
    // The offsets are fractions of half the span. With span 150, s is 75, so around a centre of
    // (150, 132) the wing tips fall at x 75 and 225, y 121.5.
    const double s = span / 2;
    QPainterPath p;
    p.moveTo(c.x(), c.y() - 0.18 * s);
    p.cubicTo(c.x() + 0.25 * s, c.y() - 0.30 * s, c.x() + 0.62 * s, c.y() - 0.34 * s, c.x() + s, c.y() - 0.14 * s);
    p.cubicTo(c.x() + 0.72 * s, c.y() - 0.06 * s, c.x() + 0.42 * s, c.y() + 0.02 * s, c.x() + 0.12 * s, c.y() + 0.10 * s);
    p.lineTo(c.x() + 0.24 * s, c.y() + 0.46 * s);
    p.quadTo(c.x(), c.y() + 0.54 * s, c.x() - 0.24 * s, c.y() + 0.46 * s);
    // From here the left side mirrors the right one in reverse order, which brings the outline
    // back to its starting point. A change to one side needs its mirror image on the other.
    p.lineTo(c.x() - 0.12 * s, c.y() + 0.10 * s);
    p.cubicTo(c.x() - 0.42 * s, c.y() + 0.02 * s, c.x() - 0.72 * s, c.y() - 0.06 * s, c.x() - s, c.y() - 0.14 * s);
    p.cubicTo(c.x() - 0.62 * s, c.y() - 0.34 * s, c.x() - 0.25 * s, c.y() - 0.30 * s, c.x(), c.y() - 0.18 * s);
    p.addEllipse(QPointF(c.x(), c.y() - 0.22 * s), 0.07 * s, 0.08 * s);
    return p;
}

// A brush stroke: a curve whose width swells and thins as a pen's pressure does.
void Stroke(QPainter& p, QPointF a, QPointF b, QPointF ctl, double width, const QColor& colour)
{
    constexpr int kSteps = 48;
    for (int i = 0; i < kSteps; ++i) {
        const double t = double(i) / kSteps;
        const double u = 1 - t;
        const QPointF at = u * u * a + 2 * u * t * ctl + t * t * b;
        // The sine is 0 at the first dab and 1 halfway, so a width of 3.2 gives a radius of 0.6 at
        // the start and 3.8 at i = 24. The added 0.6 keeps the ends from vanishing.
        const double r = width * std::sin(3.14159265 * t) + 0.6;
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(at, r, r);
    }
}

class TFormAbout : public TBaseForm {
public:
    explicit TFormAbout(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent*) override { done(kModalOk); }
    bool event(QEvent* e) override;

private:
    QImage m_picture;
};

TFormAbout::TFormAbout(QWidget* parent) : TBaseForm(parent), m_picture(MakeAboutPicture())
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QString::fromUtf8("バージョン情報"));
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setFixedSize(kWidth, kHeight);
    auto* version = new QLabel(QStringLiteral("Kestrova ") + QString::fromStdString(MakeVersionText()), this);
    version->setObjectName(QStringLiteral("LblVersion"));
    QFont f = version->font();
    // One step larger in whichever unit the font is given: a font sized in pixels has no point size.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() + 1);
    else if (f.pixelSize() > 0)
        f.setPixelSize(f.pixelSize() + 1);
    f.setBold(true);
    version->setFont(f);
    version->setStyleSheet(QStringLiteral("color: white;"));
    // The height is asked for after the font and style are set, so that it fits the enlarged bold
    // text.
    version->setGeometry(16, 247, 350, version->sizeHint().height());
    auto* notice = new QLabel(QString::fromUtf8("イラストのためのペイントソフト"), this);
    notice->setStyleSheet(QStringLiteral("color: white;"));
    notice->setGeometry(16, 268, 350, notice->sizeHint().height());

    platform::SMemoryStatus m;
    platform::ReadMemoryStatus(m);
    const char* captions[3] = {"物理メモリ(使用/総量)", "仮想メモリ(使用/総量)", "ページファイル(使用/総量)"};
    const uint64_t total[3] = {m.physicalTotal, m.virtualTotal, m.pageFileTotal};
    const uint64_t avail[3] = {m.physicalAvailable, m.virtualAvailable, m.pageFileAvailable};
    const char* names[3] = {"LblPhys", "LblVirtual", "LblPageFile"};
    for (int i = 0; i < 3; ++i) {
        auto* c = new QLabel(QString::fromUtf8(captions[i]), this);
        c->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        c->setGeometry(kCaptionX, kRowY[i], kCaptionW, 16);
        // The amounts are unsigned, so without the test an available figure above the total would
        // wrap to a huge number. A total of 8 with 5 available gives 3; equal figures give 0.
        const uint64_t used = total[i] > avail[i] ? total[i] - avail[i] : 0;
        auto* v = new QLabel(QString::fromStdString(FormatMemorySize(used) + " / " + FormatMemorySize(total[i])), this);
        v->setObjectName(QString::fromLatin1(names[i]));
        v->setGeometry(kValueX, kRowY[i], kWidth - kValueX - 8, 16);
    }
}

void TFormAbout::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The image covers rows 0 to 319; this fill is what shows behind the memory labels in the 62
    // rows beneath it.
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.drawImage(0, 0, m_picture);
}

void TFormAbout::keyPressEvent(QKeyEvent* e)
{
    // Other keys do nothing, because the base class's handler is not called for them.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) done(kModalOk);
}

// done hides the form, which can itself bring a deactivation; the isVisible test keeps that one
// from ending the form a second time.
bool TFormAbout::event(QEvent* e)
{
    // A popup closes when it loses activation, and a click anywhere reaches it first.
    if (e->type() == QEvent::WindowDeactivate && isVisible()) done(kModalOk);
    return TBaseForm::event(e);
}

}  // namespace

QImage MakeAboutPicture()
{
    QImage img(kWidth, kPictureHeight, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A dawn sky over layered hills.
    QLinearGradient sky(0, 0, 0, kPictureHeight);
    sky.setColorAt(0.0, QColor(24, 34, 78));
    sky.setColorAt(0.55, QColor(120, 86, 140));
    sky.setColorAt(1.0, QColor(242, 160, 96));
    p.fillRect(img.rect(), sky);
    QRadialGradient sun(QPointF(270, 210), 70);
    sun.setColorAt(0.0, QColor(255, 236, 180));
    sun.setColorAt(0.35, QColor(255, 206, 130, 230));
    sun.setColorAt(1.0, QColor(255, 180, 110, 0));
    // This setting stays in force for the hills and the falcon, so they are filled without an
    // outline too.
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(270, 210), 70, 70);
    const QColor hills[3] = {QColor(92, 62, 108), QColor(62, 44, 86), QColor(34, 28, 58)};
    // Painted from far to near: each layer is darker, sits 26 lower and covers the foot of the one
    // behind it. A ridge strays at most 18 + 9 = 27 from its base, so the first stays between 187
    // and 241. The layer number also shifts the waves, so that the ridges do not run parallel.
    for (int layer = 0; layer < 3; ++layer) {
        QPainterPath h;
        const double base = 214 + layer * 26;
        h.moveTo(0, kPictureHeight);
        h.lineTo(0, base);
        for (int x = 0; x <= kWidth; x += 6)
            h.lineTo(x, base - 18 * std::sin(x / (57.0 + 23 * layer) + layer) - 9 * std::sin(x / 19.0 + 2 * layer));
        h.lineTo(kWidth, kPictureHeight);
        h.closeSubpath();
        p.setBrush(hills[layer]);
        p.drawPath(h);
    }
    // Strokes laid as a brush lays them, on a layer of their own so that the dabs do not pile up,
    // then the falcon over the painting.
    QImage strokes(kWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    strokes.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the layer is drawn onto the picture.
        QPainter sp(&strokes);
        sp.setRenderHint(QPainter::Antialiasing, true);
        Stroke(sp, {36, 70}, {168, 52}, {96, 30}, 3.2, QColor(255, 255, 255));
        Stroke(sp, {60, 96}, {210, 88}, {140, 64}, 2.4, QColor(255, 226, 210));
        Stroke(sp, {230, 40}, {352, 76}, {300, 30}, 2.8, QColor(210, 226, 255));
    }
    p.setOpacity(0.3);
    p.drawImage(0, 0, strokes);
    // Without this the falcon would be as faint as the strokes.
    p.setOpacity(1.0);
    p.setBrush(QColor(20, 18, 34));
    p.drawPath(Falcon({150, 132}, 150));
    return img;
}

bool ShowAboutBox(QWidget* parent)
{
    TFormAbout form(parent);
    // Centred on the top-level window, even when parent is a child deep inside it. A window at
    // (100, 100) of 800 x 600 has its centre at (499, 399) and the form's is (190, 190), so the
    // form goes to (309, 209). Without a parent it is not moved.
    if (QWidget* w = parent ? parent->window() : nullptr) form.move(w->geometry().center() - form.rect().center());
    form.exec();
    return true;
}
