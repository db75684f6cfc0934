/*
 * Draws each preset picture in two layers: a subclass paints its content into FWork, then the
 * base's DrawImages composes frame, optional checkerboard and content into FImage, which
 * paintEvent merely copies to the screen. The preset setters store their value and call Changed,
 * which clears FWork, runs UpdateWork and composes again. Size is followed lazily: resizeEvent and
 * Changed compare size() with FSyncedSize and go through syncSize, which resizes the images and
 * comes back to Changed. The brush stroke preview replaces this path with Rebuild, which renders
 * FPreviewImage and copies it over the whole of FImage.
 */
#include "controls/ui/preset_previews.h"

#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "brush/gradation_draw.h"
#include "brush/paint_param.h"
#include "brush/pattern.h"
#include "brush/preset_preview.h"
#include "brush/tone_maker.h"
#include "controls/appearance.h"
#include "controls/ui/qt_graphic.h"
#include "image/scale_image.h"

namespace {

uint32_t Rgb(TColor32 c) { return c.bgra & 0x00FFFFFFu; }

// Copies a whole engine image into the work image at (0, 0).
void CopyTMTC(TMemoryGraphic& dst, const TMTC& src)
{
    // The smaller of the two sizes bounds the copy, so with unequal images the surplus is cut and
    // the rest of dst keeps its pixels.
    const int32_t w = std::min(dst.Width(), src.Width()), h = std::min(dst.Height(), src.Height());
    for (int32_t y = 0; y < h; ++y) {
        TColor32* row = dst.Seek(0, y);
        for (int32_t x = 0; x < w; ++x) row[x].bgra = src.getColor(x, y);
    }
}

}  // namespace

void BlitPresetPreview(TMemoryGraphic& img, const TRect& r, const TMTC& tc, EPreviewAlpha alpha)
{
    // The size is cut to the smaller of r and tc here, and to the image in the loops. An r that
    // sticks out is cropped, not shifted: with r.Left = -3 the columns 0 to 2 of tc are skipped
    // and column 3 lands on image column 0.
    const int32_t w = std::min<int32_t>(r.Right - r.Left, tc.Width());
    const int32_t h = std::min<int32_t>(r.Bottom - r.Top, tc.Height());
    for (int32_t y = 0; y < h; ++y) {
        TColor32* row = img.GetScanLine(r.Top + y);
        if (row == nullptr) continue;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t dx = r.Left + x;
            if (dx < 0 || dx >= img.Width()) continue;
            const uint32_t c = tc.getColor(x, y);
            // The pixel is stored, not blended: with Own its alpha goes into img unchanged, for a
            // later composition to use.
            row[dx].bgra = alpha == EPreviewAlpha::Opaque ? (c | 0xFF000000u) : c;
        }
    }
}

void MultiplyPresetPreview(TMemoryGraphic& img, const TRect& r, const TMTC& tc)
{
    const int32_t w = std::min<int32_t>(r.Right - r.Left, tc.Width());
    const int32_t h = std::min<int32_t>(r.Bottom - r.Top, tc.Height());
    for (int32_t y = 0; y < h; ++y) {
        TColor32* line = img.GetScanLine(r.Top + y);
        if (line == nullptr) continue;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t dx = r.Left + x;
            if (dx < 0 || dx >= img.Width()) continue;
            const uint32_t s = tc.getColor(x, y);
            TColor32& d = line[dx];
            // Each channel is scaled by s / 255, rounded down: white leaves d as it is, black
            // gives 0, and 200 under 128 gives 25600 / 255 = 100.
            d.b = uint8_t(d.b * (s & 0xFF) / 255);
            d.g = uint8_t(d.g * ((s >> 8) & 0xFF) / 255);
            d.r = uint8_t(d.r * ((s >> 16) & 0xFF) / 255);
        }
    }
}

// ============================================================== base

TPresetPreview::TPresetPreview(QWidget* parent)
    : TGraphicControl(parent),
      FImage(SysColor32BtnFace),
      FWork(SysColor32Window)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt no longer erases the background before a paint, so FImage has to cover the whole control;
    // syncSize gives it the control's size.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TPresetPreview::~TPresetPreview() = default;

void TPresetPreview::UpdateWork() { FWork.Clear(); }

void TPresetPreview::DrawImages()
{
    FImage.Clear();
    const TRect all{0, 0, FImage.Width(), FImage.Height()};
    // The two one-pixel rings fill exactly the margin that syncSize leaves around FPreviewRect: a
    // 20 x 20 control has its content at {2, 2, 18, 18}.
    FImage.DrawRectangle(all, 1, SysColor32BtnShadow, BlendReplace, BlendReplace);
    FImage.DrawRectangle(TRect{1, 1, all.Right - 1, all.Bottom - 1}, 1, SysColor32Window, BlendReplace, BlendReplace);
    const int32_t w = FPreviewRect.Right - FPreviewRect.Left, h = FPreviewRect.Bottom - FPreviewRect.Top;
    // The rectangle decides, not FWork alone: when the control gets too small for content, FWork
    // still holds a picture of its former size.
    if (w > 0 && h > 0 && FWork.GetPrepared()) {
        if (FUseCheckBoard) {
            FImage.FillCheckBoard(FPreviewRect, FCheckSize, FCheckColor1, FCheckColor2, BlendReplace, BlendReplace);
            FImage.BlendImage(FPreviewRect.Left, FPreviewRect.Top, w, h, FWork, 0, 0, BlendNormal, BlendKeep);
        } else {
            FImage.Copy(FPreviewRect.Left, FPreviewRect.Top, w, h, FWork.Bits(), 0, 0, FWork.Width(), FWork.Height());
        }
    }
    update();
}

void TPresetPreview::Changed()
{
    // A control not yet shown has its size but no resize event: the images follow it here.
    if (size() != FSyncedSize) {
        syncSize();
        // syncSize has already come back through Changed with equal sizes, so going on would draw
        // everything twice.
        return;
    }
    if (FWork.GetPrepared() && FPreviewRect.Right > FPreviewRect.Left) {
        // Clearing first means that an UpdateWork which gives up early leaves an empty ground, not
        // the former preset. The tone preview also multiplies onto this ground, so without it the
        // ink would darken at every change.
        FWork.Clear();
        UpdateWork();
    }
    if (FImage.GetPrepared()) DrawImages();
}

void TPresetPreview::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    // Changed may have synced to this size before the event arrived; the comparison saves a second
    // drawing.
    if (size() != FSyncedSize) syncSize();
}

void TPresetPreview::syncSize()
{
    // Recorded before Changed is called below: Changed would otherwise still see a different size
    // and call back here without end.
    FSyncedSize = size();
    const int32_t w = width(), h = height();
    FImage.SetSize(w, h);
    // A control of 4 pixels or less has no content area.
    const int32_t ww = std::max(w - 4, 0), wh = std::max(h - 4, 0);
    FPreviewRect = TRect{2, 2, 2 + ww, 2 + wh};
    if (ww > 0 && wh > 0) FWork.SetSize(ww, wh);
    Changed();
}

void TPresetPreview::paintEvent(QPaintEvent*)
{
    if (!isVisible() || !FImage.GetPrepared()) return;
    QPainter p(this);
    DrawGraphic(p, FImage);
}

// ============================================================== nib

TPenNibPreview::TPenNibPreview(QWidget* parent) : TPresetPreview(parent) { InitShapeImageParam(FShapeImageParam); }

void TPenNibPreview::SetShapeImageParam(const TShapeImageParam& p)
{
    FShapeImageParam = p;
    Changed();
}

void TPenNibPreview::UpdateWork()
{
    TMTC tc(FWork.Width(), FWork.Height());
    // Without a usable buffer FWork stays as Changed cleared it.
    if (!tc.isEnable()) return;
    const uint32_t back = 0xFF000000u | Rgb(SysColor32Window);
    for (int32_t y = 0; y < tc.Height(); ++y)
        for (int32_t x = 0; x < tc.Width(); ++x) tc.pixelAt(x, y)->all = back;
    const uint32_t ink = Rgb(SysColor32WindowText);
    DrawNibPreview(tc, Rgb(SysColor32Window), FShapeImageParam, ink, ink, true, 1.0f);
    CopyTMTC(FWork, tc);
}

// ============================================================== swatch

TSwatchPreview::TSwatchPreview(QWidget* parent)
    : TPresetPreview(parent), FColor(MakeColor32(0xFF, 0xFF, 0xFF, 0xFF))
{
}

void TSwatchPreview::SetColor(TColor32 c)
{
    // Forced before the colour is stored, so Color() returns it opaque too: alpha 0x80 comes back
    // as 0xFF.
    c.a = 255;
    FColor = c;
    Changed();
}

void TSwatchPreview::UpdateWork() { FWork.FillRectangle(TRect{0, 0, FWork.Width(), FWork.Height()}, FColor, BlendReplace, BlendReplace); }

// ============================================================== gradient

TGradientPreview::TGradientPreview(QWidget* parent) : TPresetPreview(parent)
{
    InitGradAttr(FGradAttr);
    FUseCheckBoard = true;
}

void TGradientPreview::SetGradient(const CGradObj* grad, const SGradAttr& attr)
{
    // The pointer is kept while the attributes are copied. Every later resize draws from that
    // pointer again, so pass nullptr before the gradient is destroyed.
    FGradObj = grad;
    FGradAttr = attr;
    Changed();
}

void TGradientPreview::UpdateWork()
{
    if (!FMTC.Resize(FWork.Width(), FWork.Height())) return;
    // FMTC is kept between calls, so it is reset to fully transparent first; with no gradient the
    // checkerboard is then all that shows.
    for (int32_t y = 0; y < FMTC.Height(); ++y)
        for (int32_t x = 0; x < FMTC.Width(); ++x) FMTC.pixelAt(x, y)->all = 0;
    if (FGradObj != nullptr) DrawGradientPreview(FMTC, *FGradObj, FGradAttr);
    CopyTMTC(FWork, FMTC);
}

// ============================================================== tone

bool RenderTonePreview(TMTC& out, const CPat8* tone, CToneMaker& maker)
{
    const int32_t w = out.Width(), h = out.Height();
    // This is the one failure that leaves out untouched. The later ones come after the white fill
    // and before the first tone pixel, so out is then plain white.
    if (!out.isEnable()) return false;
    auto fill = [&](uint32_t c) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) out.pixelAt(x, y)->all = c;
    };
    fill(0xFFFFFFFFu);
    if (tone == nullptr) return true;
    const bool nega = tone->Nega();
    const sPos ofs = tone->Offset();
    const int32_t zoom = std::max(tone->Zoom(), 1);
    auto grey = [nega](uint32_t g) {
        // A value of 200 becomes 255 - 200 = 55 (0x37), and the multiplication repeats it in all
        // three channels: 0xFF373737. A negative tone uses 200 itself.
        const uint32_t v = nega ? g : 255 - g;
        return 0xFF000000u | v * 0x010101u;
    };
    if (const auto* gen = dynamic_cast<const CPat8Tone*>(tone)) {
        const SToneAttr& a = gen->Tone();
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // values; line is a divisor just below.
        if (!(a.line > 0.0f)) return false;
        // The period in preview pixels, with zoom in percent: 600 dpi, 60 lines and zoom 50 give
        // 50 * 600 / (60 * 100) = 5.
        const float period = float(zoom) * a.dpi / (a.line * 100.0f);
        if (!maker.buildTone(a.pattern, period, a.degree, a.percent, a.band)) return false;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) out.pixelAt(x, y)->all = grey(maker.getTone(x - ofs.x, y - ofs.y));
        return true;
    }
    const TChannel& src = tone->Image();
    // The product is taken in 64 bits so that a large image at a high zoom does not overflow. At
    // least 1 pixel remains, since sw and sh are divisors in wrap: a width of 1 at zoom 50 would
    // give 0.
    const int32_t sw = std::max(1, int32_t(int64_t(src.Width()) * zoom / 100));
    const int32_t sh = std::max(1, int32_t(int64_t(src.Height()) * zoom / 100));
    TChannel scaled(sw, sh);
    if (!scaled.isEnable() || !src.isEnable()) return false;
    // At an unchanged size the pixels are copied as they are, without resampling.
    if (sw == src.Width() && sh == src.Height()) {
        for (int32_t y = 0; y < sh; ++y)
            for (int32_t x = 0; x < sw; ++x) *scaled.seek(x, y) = *src.seek(x, y);
    } else {
        CScaleImageCH scaler(&src, &scaled);
        const sBox from = SizeToBox(sSize{src.Width(), src.Height()});
        const sBox to = SizeToBox(sSize{sw, sh});
        if (!scaler.scale(&from, &to)) return false;
    }
    // In C++ the remainder of a negative number is negative, hence the second step: wrap(-1, 8) is
    // (-1 + 8) % 8 = 7. Tiles therefore repeat without a break left of and above the offset.
    auto wrap = [](int32_t v, int32_t n) { return ((v % n) + n) % n; };
    for (int32_t y = 0; y < h; ++y) {
        const int32_t sy = wrap(y - ofs.y, sh);
        for (int32_t x = 0; x < w; ++x) out.pixelAt(x, y)->all = grey(*scaled.seek(wrap(x - ofs.x, sw), sy));
    }
    return true;
}

TTonePreview::TTonePreview(QWidget* parent) : TPresetPreview(parent), FToneMaker(std::make_unique<CToneMaker>()) {}

// Defined here because unique_ptr needs the complete CToneMaker to delete it, and the header only
// declares the class.
TTonePreview::~TTonePreview() = default;

void TTonePreview::SetTone(const CPat8* tone)
{
    FToneObj = tone;
    Changed();
}

void TTonePreview::UpdateWork()
{
    if (!FMTC.Resize(FWork.Width(), FWork.Height())) return;
    // On failure FWork keeps the cleared window colour. A missing tone looks the same, since
    // multiplying by white changes nothing.
    if (!RenderTonePreview(FMTC, FToneObj, *FToneMaker)) return;
    // The tone's ink darkens the window colour.
    MultiplyPresetPreview(FWork, TRect{0, 0, FWork.Width(), FWork.Height()}, FMTC);
}

// ============================================================== brush stroke

TBrushStrokePreview::TBrushStrokePreview(QWidget* parent) : TPresetPreview(parent) {}

void TBrushStrokePreview::SetPaintParam(const TPaintParam& brush)
{
    // A false result skips the rendering and leaves the shown picture alone.
    if (!FSample.SetPaintParam(brush)) return;
    Rebuild();
}

void TBrushStrokePreview::setBrushType(uint8_t mode)
{
    FSample.setBrushType(mode);
    Rebuild();
}

void TBrushStrokePreview::setFrameColor(uint32_t c)
{
    FSample.FrameColor = c;
    Rebuild();
}

void TBrushStrokePreview::Rebuild()
{
    // As in Changed, syncSize does the drawing itself by calling Rebuild once the buffers have the
    // new size.
    if (size() != FSyncedSize) {
        syncSize();
        return;
    }
    if (FPreviewImage.Width() <= 0 || FPreviewImage.Height() <= 0) return;
    FSample.Render(FPreviewImage);
    DrawImages();
}

void TBrushStrokePreview::DrawImages()
{
    if (!FImage.GetPrepared()) return;
    CopyTMTC(FImage, FPreviewImage);
    update();
}

void TBrushStrokePreview::resizeEvent(QResizeEvent* e)
{
    TGraphicControl::resizeEvent(e);
    if (size() != FSyncedSize) syncSize();
}

void TBrushStrokePreview::syncSize()
{
    // Set before anything else so that the Rebuild at the end, or one after an early return, does
    // not come back here for the same size.
    FSyncedSize = size();
    const int32_t w = width(), h = height();
    if (w <= 0 || h <= 0) return;
    FImage.SetSize(w, h);
    if (!FPreviewImage.Resize(w, h)) return;
    Rebuild();
}
