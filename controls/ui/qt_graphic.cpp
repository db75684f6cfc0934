/*
 * Connects the program's own pixel buffers, fonts and colours to Qt. EnsureControlLibrary
 * registers two text drawers and a monitor lookup, through which code that knows nothing of Qt
 * reaches it. Memory graphics are wrapped as QImages over their own pixels, so a buffer must stay
 * alive and unmoved while its wrapper is used; screen images are copied row by row instead. Text
 * on a screen image is painted by the surface drawer on a temporary copy. The remaining helpers
 * serve the controls' painting: frames, hints, cursor position and path shortening.
 */
#include "controls/ui/qt_graphic.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "controls/monitor_fit.h"
#include "controls/ui_fonts.h"
#include "controls/ui/field_keys.h"

namespace {

Qt::Alignment AlignmentOf(uint32_t format)
{
    // Centre wins over right when both are set. The vertical flags count for single-line text
    // alone, as in the Windows DrawText call; other text starts at the top.
    Qt::Alignment a = (format & kDT_CENTER) ? Qt::AlignHCenter : (format & kDT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (format & kDT_SINGLELINE)
        a |= (format & kDT_VCENTER) ? Qt::AlignVCenter : (format & kDT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        a |= Qt::AlignTop;
    return a;
}

// Text onto the surfaces through a painter on the pixels themselves, read as opaque 32-bit words.
class TQtTextDrawer final : public IGraphicTextDrawer {
public:
    // Returns the height of the text. With kDT_CALCRECT it paints nothing and sets r's right and
    // bottom to fit the text, keeping the left top corner.
    int32_t drawText(TColor32* pixels, int32_t width, int32_t height, const std::string& utf8, TRect& r,
                     const TUIFont& font, TColor32 color, uint32_t format) override
    {
        const QFont qf = UIQFont(font);
        const QFontMetrics fm(qf);
        QString text = QString::fromUtf8(utf8);
        int flags = int(AlignmentOf(format));
        if (format & kDT_SINGLELINE)
            flags |= Qt::TextSingleLine;
        else if (format & kDT_WORDBREAK)
            flags |= Qt::TextWordWrap;
        // Unless switched off, an & is not shown but underlines the letter after it.
        if (!(format & kDT_NOPREFIX)) flags |= Qt::TextShowMnemonic;
        const QRect box(r.Left, r.Top, std::max(0, r.Right - r.Left), std::max(0, r.Bottom - r.Top));
        // Shortened before measuring, so kDT_CALCRECT reports the size of the shortened text.
        if (format & (kDT_END_ELLIPSIS | kDT_PATH_ELLIPSIS))
            text = (format & kDT_PATH_ELLIPSIS) ? ElidePath(fm, text, box.width())
                                                : fm.elidedText(text, Qt::ElideRight, box.width());
        if (format & kDT_CALCRECT) {
            // Word-broken text is measured at the box's width; other text gets 1 << 20 pixels, in
            // effect no limit. Where alignment places it in that huge box does not matter, since
            // only width and height are used.
            const int wrapWidth = (format & kDT_WORDBREAK) ? std::max(1, box.width()) : 1 << 20;
            const QRect b = fm.boundingRect(QRect(box.left(), box.top(), wrapWidth, 1 << 20), flags, text);
            r.Right = r.Left + b.width();
            r.Bottom = r.Top + b.height();
            return b.height();
        }
        // Tested after the measuring branch, so text can be measured without pixels.
        if (!pixels || width <= 0 || height <= 0) return 0;
        // The image lies over the caller's memory, with rows of width * 4 bytes and no padding, so
        // the painter writes straight into it.
        QImage img(reinterpret_cast<uchar*>(pixels), width, height, width * 4, QImage::Format_RGB32);
        QPainter p(&img);
        p.setFont(qf);
        p.setPen(ToQColor(color));
        // Qt lets text that does not fit run out of its rectangle; the clip holds it in the box.
        p.setClipRect(box);
        QRect used;
        p.drawText(box, flags, text, &used);
        return used.height();
    }
};

// Device text on a screen image: drawn on a top-down copy of the box, written back where it
// changed, with the alpha byte cleared as device drawing leaves it.
class TQtTTCTextDrawer final : public ITTCTextDrawer {
public:
    bool drawText(TTC& image, const STTCFont& font, const sBox& box, const std::string& utf8, uint32_t format,
                  uint32_t colorRef) override
    {
        sBox b = box;
        // b becomes the visible part of the box, while box keeps the full extent needed for the
        // layout.
        if (!image.clipping(&b)) return false;
        QImage tmp(b.w, b.h, QImage::Format_RGB32);
        for (int32_t y = 0; y < b.h; ++y)
            for (int32_t x = 0; x < b.w; ++x)
                reinterpret_cast<uint32_t*>(tmp.scanLine(y))[x] = image.getColor(b.x + x, b.y + y) | 0xFF000000u;
        // Kept to tell painted pixels from untouched ones, which must keep their own alpha byte in
        // the image.
        const QImage before = tmp.copy();
        TUIFont f;
        f.face = font.face;
        f.pixelHeight = font.pixelHeight;
        f.bold = font.bold;
        f.italic = font.italic;
        TColor32 c = ColorToColor32(colorRef, 255);
        // The full box in the copy's coordinates, so text cut by the image's edge keeps its
        // alignment: a box at x = -5 clipped to 0 starts at -5 here.
        TRect r{box.x - b.x, box.y - b.y, box.x - b.x + box.w, box.y - b.y + box.h};
        // The measuring flag is removed, since with it the drawer would return before painting.
        TQtTextDrawer().drawText(reinterpret_cast<TColor32*>(tmp.bits()), b.w, b.h, utf8, r, f, c, format & ~kDT_CALCRECT);
        for (int32_t y = 0; y < b.h; ++y)
            for (int32_t x = 0; x < b.w; ++x) {
                const uint32_t now = reinterpret_cast<const uint32_t*>(tmp.constScanLine(y))[x];
                if (now != reinterpret_cast<const uint32_t*>(before.constScanLine(y))[x])
                    image.pixelAt(b.x + x, b.y + y)->all = now & 0x00FFFFFFu;
            }
        return true;
    }
};

TRect MonitorNearest(sPos pos)
{
    const QPoint pt(pos.x, pos.y);
    QScreen* best = QGuiApplication::screenAt(pt);
    if (!best) {
        qint64 bestDist = std::numeric_limits<qint64>::max();
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect g = s->geometry();
            // The gap to the screen on this axis, 0 within its span: for a screen from 0 to 1919,
            // x = 2000 gives 81. Squares are compared in 64 bits, so no root is needed.
            const qint64 dx = pt.x() < g.left() ? g.left() - pt.x() : pt.x() > g.right() ? pt.x() - g.right() : 0;
            const qint64 dy = pt.y() < g.top() ? g.top() - pt.y() : pt.y() > g.bottom() ? pt.y() - g.bottom() : 0;
            if (dx * dx + dy * dy < bestDist) {
                bestDist = dx * dx + dy * dy;
                best = s;
            }
        }
    }
    if (!best) best = QGuiApplication::primaryScreen();
    // Without any screen the area is practically unlimited; its width of 1 << 29 still fits in 32
    // bits.
    if (!best) return {-(1 << 28), -(1 << 28), 1 << 28, 1 << 28};
    const QRect g = best->geometry();
    // QRect::right() is the last pixel itself, while TRect's Right lies one past it, hence left
    // plus width.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

}  // namespace

void EnsureControlLibrary()
{
    static bool ready = false;
    if (ready) return;
    // Set before the work, so a call made from within the setup returns at once.
    ready = true;
    // Static because the setter receives its address and the drawer must outlive this call; the
    // same holds for ttcText.
    static TQtTextDrawer drawer;
    SetGraphicTextDrawer(&drawer);
    static TQtTTCTextDrawer ttcText;
    SetTTCTextDrawer(&ttcText);
    SetMonitorRectProvider(&MonitorNearest);
    TakeFieldKeysByPlace();
    // The program reads the colours once at start; a test or tool that made no such call gets them
    // here, before the first image is drawn from them.
    if (SysColor32BtnFace.bgra == 0 && SysColor32WindowText.bgra == 0) SetSysColor32();
}

void TPainterTTCSurface::putImage(const TTC& image, const sBox& dst, const sBox& src)
{
    // src is not clipped below, so the caller must keep it inside the image. A dst of another size
    // scales the picture.
    if (!image.isEnable()) return;
    // The rows lie bottom-up in memory: the toolkit image is read from the top row down.
    QImage img(src.w, src.h, QImage::Format_RGB32);
    for (int32_t y = 0; y < src.h; ++y)
        std::memcpy(img.scanLine(y), image.pixelAt(src.x, src.y + y), size_t(src.w) * 4);
    p_.drawImage(QRect(dst.x, dst.y, dst.w, dst.h), img);
}

QFont UIQFont(const TUIFont& f)
{
    QFont q;
    QStringList families;
    // All installed faces for the name are listed in order, so Qt can fall back from one to the
    // next; the name itself is used when there are none.
    for (const std::string& face : InstalledFacesFor(f.face)) families << QString::fromStdString(face);
    if (families.isEmpty()) families << QString::fromStdString(f.face);
    q.setFamilies(families);
    // Qt refuses a pixel size of 0 or less, so the smallest is 1.
    q.setPixelSize(std::max(1, f.pixelHeight));
    q.setBold(f.bold);
    q.setItalic(f.italic);
    return q;
}

QFont DefaultUIQFont() { return UIQFont(DefaultUIFont()); }

QString HintToolTip(const char* hint)
{
    const QString h = QString::fromUtf8(hint);
    // The first bar alone splits the hint: "Pen|Draws lines" becomes two lines, the form that
    // LongHintOf takes apart again.
    const qsizetype bar = h.indexOf(QLatin1Char('|'));
    if (bar < 0) return h;
    // A hint with no short part shows its long part alone.
    return bar == 0 ? h.mid(1) : h.left(bar) + QLatin1Char('\n') + h.mid(bar + 1);
}

QString LongHintOf(const QWidget* w)
{
    // Climbs to the nearest ancestor with a hint, the window being the last one asked. A status
    // tip goes before the same widget's tooltip; a tooltip of one line is returned whole.
    for (; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (!w->statusTip().isEmpty()) return w->statusTip();
        const QString tip = w->toolTip();
        if (tip.isEmpty()) continue;
        const qsizetype line = tip.indexOf(QLatin1Char('\n'));
        return line < 0 ? tip : tip.mid(line + 1);
    }
    return {};
}

QImage WrapGraphic(const TMemoryGraphic& g)
{
    if (!g.GetPrepared()) return {};
    // The QImage does not own the pixels: g must neither be resized nor destroyed while it is in
    // use.
    return QImage(reinterpret_cast<const uchar*>(g.Bits()), g.Width(), g.Height(), g.Width() * 4,
                  QImage::Format_ARGB32);
}

void DrawGraphic(QPainter& p, const TMemoryGraphic& g, int dx, int dy, int w, int h, int sx, int sy)
{
    if (!g.GetPrepared()) return;
    QImage img(reinterpret_cast<const uchar*>(g.Bits()), g.Width(), g.Height(), g.Width() * 4, QImage::Format_RGB32);
    const QPainter::CompositionMode old = p.compositionMode();
    // The pixels replace what is there and, read as RGB32, count as opaque whatever their alpha
    // byte holds. The caller's mode is put back afterwards.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QRect(dx, dy, w, h), img, QRect(sx, sy, w, h));
    p.setCompositionMode(old);
}

void DrawGraphic(QPainter& p, const TMemoryGraphic& g, int dx, int dy)
{
    DrawGraphic(p, g, dx, dy, g.Width(), g.Height(), 0, 0);
}

void BlendGraphic(QPainter& p, const TMemoryGraphic& g, int dx, int dy)
{
    if (!g.GetPrepared()) return;
    // Unlike DrawGraphic, this reads the pixels as ARGB32, so their alpha lets the ground show
    // through.
    p.drawImage(QPoint(dx, dy), WrapGraphic(g));
}

// Alpha is dropped in both directions: a half-transparent colour comes back opaque.
QColor ToQColor(TColor32 c) { return QColor(c.r, c.g, c.b, 255); }
TColor32 FromQColor(const QColor& c) { return MakeColor32(uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red()), 255); }

void DrawFrame3D(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight, const QColor& fill)
{
    // The last column and row inside r: a width of 10 from 0 gives 9.
    const int l = r.left(), t = r.top(), rr = r.left() + r.width() - 1, b = r.top() + r.height() - 1;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(topLeft);
    p.drawLine(l, b, l, t);
    p.drawLine(l, t, rr, t);
    // Drawn second, so this colour takes the top right and bottom left corners.
    p.setPen(bottomRight);
    p.drawLine(rr, t, rr, b);
    p.drawLine(rr, b, l, b);
    // An invalid colour means no fill; a frame of 2 pixels or less either way has no interior.
    if (fill.isValid() && r.width() > 2 && r.height() > 2) p.fillRect(QRect(l + 1, t + 1, r.width() - 2, r.height() - 2), fill);
    p.restore();
}

void DrawDoubleFrame3D(QPainter& p, QRect r, const QColor& outerTopLeft, const QColor& innerTopLeft,
                       const QColor& innerBottomRight, const QColor& outerBottomRight, const QColor& fill)
{
    // The outer ring goes without a fill; the inner one, a pixel further in, fills the rest.
    DrawFrame3D(p, r, outerTopLeft, outerBottomRight);
    DrawFrame3D(p, r.adjusted(1, 1, -1, -1), innerTopLeft, innerBottomRight, fill);
}

void DrawSunkenFrame(QPainter& p, QRect r, const QColor& fill)
{
    // Dark at the top left and light at the bottom right make the area look pressed in;
    // DrawRaisedFrame turns this round.
    DrawDoubleFrame3D(p, r, ToQColor(SysColor32BtnShadow), ToQColor(SysColor32WindowFrame),
                      ToQColor(SysColor32WindowFrame), ToQColor(SysColor32BtnHighlight), fill);
}

void DrawRaisedFrame(QPainter& p, QRect r, const QColor& fill)
{
    DrawFrame3D(p, r, ToQColor(SysColor32BtnHighlight), ToQColor(SysColor32BtnShadow), fill);
}

QPoint GetCursorPosInControl(const QWidget* w)
{
    const QPoint global = QCursor::pos();
    if (!w) return global;
    return w->mapFromGlobal(global);
}

bool GetNonClientSize(const QWidget* form, QPoint& size)
{
    if (!form || !form->isWindow()) return false;
    const QRect frame = form->frameGeometry(), client = form->geometry();
    // The sum of both sides: borders of 8 pixels left and right give 16. On a false return size is
    // left as it was.
    size = QPoint(frame.width() - client.width(), frame.height() - client.height());
    return true;
}

QString ElidePath(const QFontMetrics& fm, const QString& text, int width)
{
    if (fm.horizontalAdvance(text) <= width) return text;
    const qsizetype cut = std::max(text.lastIndexOf(u'/'), text.lastIndexOf(u'\\'));
    // With no separator, or just one at the start, there are no folders to drop, so the middle is
    // cut.
    if (cut <= 0) return fm.elidedText(text, Qt::ElideMiddle, width);
    const QString ellipsis(QChar(0x2026));
    const QString name = ellipsis + text.mid(cut);
    // When even the bare name is too wide, its end is cut and no folder is shown.
    if (fm.horizontalAdvance(name) > width) return fm.elidedText(name, Qt::ElideRight, width);
    // The longest start of the folders that still leaves room for the name.
    qsizetype keep = cut;
    while (keep > 0 && fm.horizontalAdvance(text.left(keep) + name) > width) --keep;
    // The name keeps its separator: "C:\art\tools\pen.txt" can become "C:\art…\pen.txt". At keep =
    // 0 the name stands alone, which was found to fit above.
    return text.left(keep) + name;
}
