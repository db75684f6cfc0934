// Where the control library meets the toolkit: offscreen surfaces handed to a painter (wrapped, not
// copied), the program's fonts as toolkit fonts, the text drawer and monitor list the headless
// surfaces use, and the frames forms draw on their canvas.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

#include "controls/color32.h"
#include "controls/graphic_text.h"
#include "image/geometry.h"
#include "image/ttc.h"

class QPainter;
class QWidget;
class TMemoryGraphic;

// Registers the text drawer and the monitor list and reads the system colours once; every control
// calls it when made, so that the library is ready whichever control comes first.
void EnsureControlLibrary();

// A painter's device as the surface a screen image is put on.
class TPainterTTCSurface final : public ITTCSurface {
public:
    TPainterTTCSurface(QPainter& p, QSize client) : p_(p), client_(client) {}
    sSize clientSize() const override { return {client_.width(), client_.height()}; }
    void putImage(const TTC& image, const sBox& dst, const sBox& src) override;

private:
    QPainter& p_;
    QSize client_;
};

// The toolkit font of a program font: its stand-in faces from the font table, the character height
// in pixels.
QFont UIQFont(const TUIFont& f);
// The user-interface font every form and control takes.
QFont DefaultUIQFont();

// The surface's pixels seen as a toolkit image (no copy; valid while the surface keeps its size).
QImage WrapGraphic(const TMemoryGraphic& g);
// Copies the w x h block at (sx, sy) to (dx, dy), replacing what is there.
void DrawGraphic(QPainter& p, const TMemoryGraphic& g, int dx, int dy, int w, int h, int sx, int sy);
void DrawGraphic(QPainter& p, const TMemoryGraphic& g, int dx = 0, int dy = 0);
// Lays the block over what is there by its alpha.
void BlendGraphic(QPainter& p, const TMemoryGraphic& g, int dx, int dy);

// A hint of the form "short|long" as a tooltip shows it: the short part, the long part on the next
// line.
QString HintToolTip(const char* hint);
// What the status bar shows of a control's hint: its status tip where it has one, else the long
// part of its tooltip (all of it when there is no short part), found on the control or, where it
// has none, on the nearest of its parents in the same window that has one.
QString LongHintOf(const QWidget* w);

// A path shortened to width: the file's name kept whole after an ellipsis that stands for as much
// of the folders as must go; a name too long by itself is cut at its end. Text without a folder is
// shortened in the middle.
QString ElidePath(const QFontMetrics& fm, const QString& text, int width);

QColor ToQColor(TColor32 c);
TColor32 FromQColor(const QColor& c);

// Frames of forms that paint on their canvas: the left and top edges (right and bottom exclusive)
// in topLeft, the right and bottom in bottomRight, then the inside filled unless fill is invalid.
void DrawFrame3D(QPainter& p, QRect r, const QColor& topLeft, const QColor& bottomRight, const QColor& fill = QColor());
void DrawDoubleFrame3D(QPainter& p, QRect r, const QColor& outerTopLeft, const QColor& innerTopLeft,
                       const QColor& innerBottomRight, const QColor& outerBottomRight, const QColor& fill = QColor());
void DrawSunkenFrame(QPainter& p, QRect r, const QColor& fill = QColor());
void DrawRaisedFrame(QPainter& p, QRect r, const QColor& fill = QColor());

// The mouse position relative to the control (screen coordinates when it has no parent).
QPoint GetCursorPosInControl(const QWidget* w);
// Width and height the window frame adds to the client area; false when the window system does
// not tell.
bool GetNonClientSize(const QWidget* form, QPoint& size);
