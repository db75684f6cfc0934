/*
 * Paints a small check box, item preview and drop button into an off-screen picture, and turns
 * left presses into a toggle or a menu pick. State changes and resizes go through DrawImage, which
 * asks the source callbacks for the current item afresh; paintEvent only copies the finished
 * picture. The source owns the selection, while the check state lives here.
 */
#include "palette/ui/preset_switch.h"

#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QMouseEvent>
#include <QPainter>

#include "controls/appearance.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/qt_graphic.h"
#include "controls/ui_fonts.h"
#include "image/tmtc.h"

TPresetSwitch::TPresetSwitch(QWidget* parent, SSource source, QString title)
    : TGraphicControl(parent), FSource(std::move(source)), FTitle(std::move(title)), FImage(1, 1, SysColor32BtnFace)
{
    resize(54, 32);
}

void TPresetSwitch::setChecked(bool v)
{
    // Setting the check from code does not call OnChange; only a mouse press does, so a handler
    // may call this without looping.
    if (v == FChecked) return;
    FChecked = v;
    DrawImage();
}

void TPresetSwitch::SetColor(TColor32 fore, TColor32 back)
{
    // The pair is passed on and not kept, and nothing is redrawn here: a preview that depends on
    // it changes at the next DrawImage, for instance through Refresh.
    if (OnColors) OnColors(fore, back);
}

void TPresetSwitch::Refresh() { DrawImage(); }

void TPresetSwitch::Preview(int i, TMemoryGraphic& g) const
{
    if (!FSource.preview) return;
    TMTC tc(g.Width(), g.Height());
    // Starts from opaque white, so pixels the callback leaves untouched show as paper.
    for (int32_t y = 0; y < g.Height(); ++y)
        for (int32_t x = 0; x < g.Width(); ++x) tc.pixelAt(x, y)->all = 0xFFFFFFFFu;
    FSource.preview(i, tc);
    // Shown opaque: a clear pixel of a tone is the paper's white.
    for (int32_t y = 0; y < g.Height(); ++y) {
        TColor32* row = g.GetScanLine(y);
        for (int32_t x = 0; x < g.Width(); ++x) row[x].bgra = tc.pixelAt(x, y)->all | 0xFF000000u;
    }
}

void TPresetSwitch::DrawImage()
{
    // At least one pixel each way, so a collapsed control still has a picture.
    const int32_t W = std::max(width(), 1), H = std::max(height(), 1);
    FImage.SetSize(W, H);
    FImage.setColor(SysColor32BtnFace);
    FImage.Clear();
    FImage.DrawRectangle(BoundsOf(0, 0, W, H), 1, SysColor32BtnShadow, SysColor32BtnHighlight, BlendReplace, BlendKeep);
    const TMemoryGraphic& box = AppearanceManager().GetCheckBoxImage(FChecked ? 1 : 0, isEnabled() ? gsNone : gsDisabled);
    const QRect c = CheckRect();
    FImage.BlendImage(c.x(), c.y(), box.Width(), box.Height(), box, 0, 0, BlendReplace, BlendKeep);
    const QRect d = DropRect();
    const TMemoryGraphic& arrow = AppearanceManager().GetArrowImage(1, isEnabled() ? gsNone : gsDisabled);
    FImage.BlendImage(d.x(), d.y() + (d.height() - arrow.Height()) / 2, arrow.Width(), arrow.Height(), arrow, 0, 0,
                      BlendNormal, BlendKeep);
    // -1 stands for no current item: the tip is then the bare title and the text branch draws an
    // empty name.
    const int cur = FSource.current ? FSource.current() : -1;
    const QString name = cur >= 0 && FSource.name ? FSource.name(cur) : QString();
    setToolTip(name.isEmpty() ? FTitle : FTitle + QStringLiteral(": ") + name);
    const QRect pr = PreviewRect();
    // The frame takes one pixel on each side. At 54 by 32 the preview rectangle is 36 by 14,
    // leaving 34 by 12 for the item.
    if (cur >= 0 && FSource.preview && pr.width() > 2 && pr.height() > 2) {
        TMemoryGraphic g(pr.width() - 2, pr.height() - 2, SysColor32Window);
        Preview(cur, g);
        FImage.BlendImage(pr.x() + 1, pr.y() + 1, g.Width(), g.Height(), g, 0, 0, BlendReplace, BlendKeep);
        FImage.DrawRectangle(BoundsOf(pr.x(), pr.y(), pr.width(), pr.height()), 1, SysColor32BtnShadow,
                             SysColor32BtnHighlight, BlendReplace, BlendKeep);
    } else {
        TRect text = BoundsOf(3, 14, d.x() - 4, H - 15);
        FImage.DrawText(name.toStdString(), text, DefaultUIFont(), SysColor32WindowText,
                        kDT_SINGLELINE | kDT_VCENTER | kDT_END_ELLIPSIS | kDT_NOPREFIX);
    }
    update();
}

void TPresetSwitch::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawGraphic(p, FImage, 0, 0);
}

void TPresetSwitch::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    DrawImage();
}

void TPresetSwitch::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    const QPoint p = e->position().toPoint();
    if (DropRect().contains(p)) {
        QMenu menu(this);
        const int n = FSource.count ? FSource.count() : 0, cur = FSource.current ? FSource.current() : -1;
        for (int i = 0; i < n; ++i) {
            QAction* a = menu.addAction(FSource.name(i));
            if (FSource.preview) {
                TMemoryGraphic g(48, 16, SysColor32Window);
                Preview(i, g);
                // The copy gives the icon its own pixels, as g ends with this pass of the loop.
                a->setIcon(QIcon(QPixmap::fromImage(WrapGraphic(g).copy())));
            }
            a->setCheckable(true);
            a->setChecked(i == cur);
            a->setData(i);
        }
        QAction* chosen = ExecPopupMenu(menu, mapToGlobal(QPoint(0, height())));
        // A dismissed menu or the item already current changes nothing and reports nothing.
        if (chosen && chosen->data().toInt() != cur && FSource.select) {
            FSource.select(chosen->data().toInt());
            // Must follow select, because DrawImage reads the current index back from the source.
            DrawImage();
            if (OnChange) OnChange();
        }
        return;
    }
    // A left press anywhere outside the drop button toggles, the preview included.
    FChecked = !FChecked;
    DrawImage();
    if (OnChange) OnChange();
}
