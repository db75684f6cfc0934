/*
 * Draws a tab strip, a path label and a small menu button. Each tab renders its two looks when it
 * is made; Rebuild lays the tabs out and composes them into FImage, and writes the same shapes as
 * tab numbers into FTabHit. Painting then just copies FImage, while a click goes through TabAt,
 * which reads FTabHit, to setActiveIndex, which rebuilds both and calls OnChange. Code that
 * changes the tabs without a Rebuild leaves both surfaces showing the former state. The label and
 * the button keep no picture and draw from their current state at each paint.
 */
#include "controls/ui/tab_strip.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "controls/ui/item_picker.h"
#include "controls/ui/qt_graphic.h"

namespace {

// Shared by measuring and drawing, so the measured size fits the drawn text; an ampersand in a
// caption is drawn as a plain character.
constexpr uint32_t kTabFormat = kDT_SINGLELINE | kDT_NOPREFIX;

}  // namespace

TGraphicTabObject::TGraphicTabObject(const std::string& caption) : FCaption(caption)
{
    // The 1 x 1 surface serves only to measure: kDT_CALCRECT puts the needed size in r, then the
    // surface grows to it and is drawn on. Both looks are measured as tsNone, so switching the
    // active tab does not shift the layout.
    for (int i = 0; i < 2; ++i) {
        FImages[i] = std::make_unique<TMemoryGraphic>(1, 1, TColor32{.bgra = 0});
        TRect r{0, 0, 1, 1};
        FImages[i]->DrawTabImage(caption, r, kTabFormat | kDT_CALCRECT, tsNone);
        FImages[i]->SetSize(r.Right - r.Left, r.Bottom - r.Top);
        TRect d{0, 0, FImages[i]->Width(), FImages[i]->Height()};
        FImages[i]->DrawTabImage(caption, d, kTabFormat, i ? tsActive : tsNone);
    }
}

TGraphicTabControl::TGraphicTabControl(QWidget* parent)
    : TGraphicControl(parent), FImage(1, 1, SysColor32BtnFace), FTabHit(1, 1, TColor32{.bgra = 0})
{
    resize(200, 20);
}

int TGraphicTabControl::AddTab(const std::string& caption)
{
    FItems.push_back(std::make_unique<TGraphicTabObject>(caption));
    Rebuild();
    return int(FItems.size()) - 1;
}

int TGraphicTabControl::RemoveTab(int index)
{
    // Later tabs move down by one index, but FTabHit keeps the old numbers until the next Rebuild.
    if (!IsValidIndex(index)) return -1;
    FItems.erase(FItems.begin() + index);
    return index;
}

void TGraphicTabControl::setActiveIndex(int i)
{
    // Choosing the active tab again neither redraws nor calls OnChange. An index outside the list
    // is accepted and leaves only the frame drawn.
    if (i == FActiveIndex) return;
    FActiveIndex = i;
    Rebuild();
    if (OnChange) OnChange();
}

void TGraphicTabControl::LayoutTabs()
{
    // Neighbours overlap by 9 pixels and 38 are kept free at the right. Three shown tabs 80 wide
    // in a strip of 200 start at 4, 75 and 146 and leave x at 217, so the overflow is 55 and q is
    // 27.5; the second moves left by 28 to 47, the third by 55 to 91.
    int x = 4;
    for (auto& t : FItems)
        if (t->Display) {
            t->Left = x;
            x += t->Image(0).Width() - 9;
        }
    const int overflow = x + 38 - width();
    const int count = int(FItems.size());
    if (overflow < 0 || count < 2) return;
    // The first tab stays; the others close up, the last by the whole overflow.
    const float q = float(overflow) / float(count - 1);
    int k = 0;
    for (int i = 1; i < count; ++i)
        if (FItems[size_t(i)]->Display) FItems[size_t(i)]->Left -= int(std::trunc(float(++k) * q + 0.5f));
}

void TGraphicTabControl::Rebuild()
{
    // A strip of no width or height still gets surfaces of one pixel.
    const int32_t W = std::max(width(), 1), H = std::max(height(), 1);
    FImage.SetSize(W, H);
    FTabHit.SetSize(W, H);
    FImage.setColor(SysColor32BtnFace);
    FImage.Clear();
    FTabHit.setColor(TColor32{.bgra = 0});
    FTabHit.Clear();
    // With tabs 20 high the frame is 21: the images start at row 1 and their last row covers the
    // frame's bottom line.
    const int32_t frameH = (FItems.empty() ? 18 : FItems[0]->Image(0).Height()) + 1;
    FImage.DrawRectangle(BoundsOf(0, 0, W, frameH), 1, SysColor32BtnShadow, SysColor32BtnHighlight, BlendReplace, BlendKeep);
    FImage.DrawRectangle(BoundsOf(1, 1, W - 2, frameH - 2), 1, SysColor32WindowFrame, BlendReplace, BlendKeep);
    if (IsValidIndex(FActiveIndex)) {
        LayoutTabs();
        // Blends one tab into the picture and marks its non-transparent pixels in the hit map.
        // Alpha 255 tells tab 0 from an empty spot, and pixels pushed off the strip are skipped.
        auto draw = [&](int i, int look) {
            const TGraphicTabObject& t = *FItems[size_t(i)];
            if (!t.Display) return;
            const TMemoryGraphic& img = t.Image(look);
            FImage.BlendImage(t.Left, 1, img.Width(), img.Height(), img, 0, 0, BlendNormal, BlendKeep);
            for (int32_t y = 0; y < img.Height(); ++y)
                for (int32_t x = 0; x < img.Width(); ++x)
                    if (img.GetPixel(x, y).a != 0 && FTabHit.GetContains(t.Left + x, 1 + y))
                        FTabHit.SetPixel(t.Left + x, 1 + y, MakeColor32(uint8_t(i), uint8_t(i), uint8_t(i), 255));
        };
        // Both sides are drawn towards the active tab, which comes last, so the tab nearer to it
        // lies on top. The hit map is overwritten in the same order and agrees with what is seen.
        for (int i = 0; i < FActiveIndex; ++i) draw(i, 0);
        for (int i = int(FItems.size()) - 1; i > FActiveIndex; --i) draw(i, 0);
        draw(FActiveIndex, 1);
    }
    update();
}

int TGraphicTabControl::TabAt(QPoint p) const
{
    if (!FTabHit.GetContains(p.x(), p.y())) return -1;
    const TColor32 c = FTabHit.GetPixel(p.x(), p.y());
    return c.a != 0 ? c.r : -1;
}

void TGraphicTabControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawGraphic(p, FImage, 0, 0);
}

void TGraphicTabControl::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    Rebuild();
}

void TGraphicTabControl::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || !CanTakeMouse()) return;
    const int t = TabAt(e->position().toPoint());
    if (IsValidIndex(t)) setActiveIndex(t);
}

// ---------------------------------------------------------------- path label

TPathLabel::TPathLabel(QWidget* parent) : TGraphicControl(parent)
{
    // Only text is painted, so Qt must not assume the whole label gets covered, or old letters
    // could remain behind the new ones.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void TPathLabel::setPath(const QString& p)
{
    FPath = p;
    update();
}

void TPathLabel::setModified(bool v)
{
    if (v == FModified) return;
    FModified = v;
    // The path is unchanged; the call is for its repaint, where Caption() adds or drops the star.
    setPath(FPath);
}

void TPathLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(ToQColor(isEnabled() ? SysColor32WindowText : SysColor32GrayText));
    const QString shown = ElidePath(QFontMetrics(font()), Caption(), width());
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// ---------------------------------------------------------------- menu button

TDropDownMenu::TDropDownMenu(QWidget* parent) : TGraphicControl(parent) { resize(11, 11); }

void TDropDownMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(SysColor32BtnFace));
    BlendGraphic(p, AppearanceManager().GetArrowImage(1, FGlyphState), 0, 0);
}

void TDropDownMenu::MouseEnterNotify()
{
    if (!BeginMouseHover()) return;
    FGlyphState = gsActive;
    update();
}

void TDropDownMenu::MouseLeaveNotify()
{
    if (!EndMouseHover()) return;
    FGlyphState = gsNone;
    update();
}

void TDropDownMenu::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && CanTakeMouse()) Popup();
}

void TDropDownMenu::changeEvent(QEvent* e)
{
    TGraphicControl::changeEvent(e);
    if (e->type() != QEvent::EnabledChange) return;
    // A control enabled under a resting pointer may get no enter event, so the look is taken from
    // the cursor's position.
    if (!isEnabled())
        FGlyphState = gsDisabled;
    else
        FGlyphState = rect().contains(mapFromGlobal(QCursor::pos())) ? gsActive : gsNone;
    update();
}

void TDropDownMenu::Popup()
{
    if (!PopupMenu) return;
    // Down() is true only while ExecPopupMenu runs; the menu opens at the button's lower left
    // corner.
    FDown = true;
    ExecPopupMenu(*PopupMenu, mapToGlobal(QPoint(0, height())));
    FDown = false;
    FGlyphState = gsNone;
    update();
}
