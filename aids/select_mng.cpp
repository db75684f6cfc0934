/*
 * Keeps a fixed array of selection slots and switches between them. Every shape event goes through
 * one routine that draws into a new mask, swaps it into the slot and then brings outline, preview
 * and flag into line with it. Slots 0 to m_maxSelect are allocated; the constructor makes slot 0
 * and stocking adds the next one. The views handed out hold raw pointers, so a mask pointer goes
 * stale once its slot is drawn, disabled or resized.
 */
#include "aids/select_mng.h"

#include <algorithm>
#include <new>

#include "image/channel_draw.h"

namespace {

constexpr uint32_t kPreviewEmpty = 0xFFFFFFFFu;
constexpr uint32_t kPreviewSelected = 0xFF000000u;

// The drawers of the channel write through a put routine that a document may have installed
// (with its selection and tone); a slot's shape is plain coverage, so the default is used.
class CPlainChannelPut {
public:
    // m_prev is initialised before the body runs, so it holds the installed routine and not the
    // null set here.
    CPlainChannelPut() : m_prev(GetChannelPixelPut()) { SetChannelPixelPut(nullptr); }
    ~CPlainChannelPut() { SetChannelPixelPut(m_prev); }
    CPlainChannelPut(const CPlainChannelPut&) = delete;
    CPlainChannelPut& operator=(const CPlainChannelPut&) = delete;

private:
    fptrChannelPixelPut m_prev;
};

}  // namespace

TSelectMng::TSelectMng(int32_t width, int32_t height) : m_width(std::max(width, 0)), m_height(std::max(height, 0))
{
    allocate(0);
}

TSelectMng::~TSelectMng() = default;

bool TSelectMng::allocated(int32_t index) const
{
    // The sign test must precede the cast, since -1 as uint32_t would be 4294967295.
    return index >= 0 && index < kSelectSlots && uint32_t(index) <= m_maxSelect && m_select[size_t(index)].preview;
}

// Replaces mask and preview but keeps the slot's ants object, which is given the empty mask so
// that no old outline remains.
bool TSelectMng::allocate(int32_t index)
{
    if (index < 0 || index >= kSelectSlots)
        return false;
    SSlot& s = m_select[size_t(index)];
    s.image = std::make_unique<TChannel>();
    s.preview = std::make_unique<TTC>();
    s.disabled = true;
    s.ants->GetRegion(*s.image);
    if (!ResizeSelectPreview(index, m_width, m_height))
        s.preview->Resize(1, 1);
    s.preview->PixelFill(kPreviewEmpty);
    return true;
}

TSelect TSelectMng::slotView(int32_t index) const
{
    // Only the array bounds are checked: a slot above m_maxSelect gives null image and preview,
    // but a non-null ants pointer.
    if (index < 0 || index >= kSelectSlots)
        return {};
    const SSlot& s = m_select[size_t(index)];
    return {s.image.get(), s.preview.get(), s.ants.get(), s.disabled};
}

void TSelectMng::Resize(int32_t width, int32_t height)
{
    // The new size must be stored first, because allocate reads it for the preview.
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    for (uint32_t i = 0; i <= m_maxSelect; ++i)
        if (m_select[i].preview)
            allocate(int32_t(i));
    allocate(int32_t(m_activeSelect));
}

bool TSelectMng::ResizeSelectPreview(int32_t index, int32_t width, int32_t height)
{
    if (index < 0 || index >= kSelectSlots || !m_select[size_t(index)].preview || width < 1 || height < 1)
        return false;
    // 48 / side is a single; the product is taken wider before it is truncated, so 100 x 400
    // gives 11 + 1 (48 / 400 lies just below 0.12).
    int32_t pw, ph;
    // A square takes the else branch: 48 x 48 gives a factor of 1 and a preview of 49 x 48. The
    // added 1 keeps the short side from becoming 0, as for 1 x 400.
    if (height < width) {
        const float q = float(kSelectPreviewEdge) / float(width);
        pw = kSelectPreviewEdge;
        ph = int32_t(double(height) * double(q)) + 1;
    } else {
        const float q = float(kSelectPreviewEdge) / float(height);
        pw = int32_t(double(width) * double(q)) + 1;
        ph = kSelectPreviewEdge;
    }
    TTC& p = *m_select[size_t(index)].preview;
    if (!p.Resize(pw, ph))
        return false;
    p.PixelFill(kPreviewEmpty);
    return true;
}

void TSelectMng::refresh(SSlot& s, uint32_t previewColor)
{
    s.ants->GetRegion(*s.image);
    s.preview->PixelFill(previewColor);
    s.disabled = false;
}

template <class Draw>
bool TSelectMng::drawShape(int32_t index, Draw&& draw)
{
    if (!allocated(index))
        return false;
    // Drawing goes to a scratch mask, so a failed Resize leaves the slot as it was.
    auto scratch = std::make_unique<TChannel>();
    if (!scratch->Resize(m_width, m_height))
        return false;
    {
        // The inner block ends this object's life right after drawing, which puts the previous
        // routine back before the slot is refreshed.
        CPlainChannelPut plain;
        draw(*scratch);
    }
    SSlot& s = m_select[size_t(index)];
    s.image = std::move(scratch);
    refresh(s, kPreviewSelected);
    return true;
}

bool TSelectMng::EventSelectRect(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TBoolMode)
{
    return drawShape(index, [&](TChannel& ch) {
        const int32_t l = std::min(x1, x2), t = std::min(y1, y2);
        // The difference is taken in 64 bits because extreme corners can exceed int32_t. Corners
        // 10 and 30 give a width of 20, in either order.
        const int64_t w = int64_t(std::max(x1, x2)) - l, h = int64_t(std::max(y1, y2)) - t;
        sBox b{l, t, int32_t(std::min<int64_t>(w, INT32_MAX)), int32_t(std::min<int64_t>(h, INT32_MAX))};
        if (BoxClipToSize(b, *ch.PSZ()))
            ch.fillBox(&b, 255);
    });
}

bool TSelectMng::EventSelectCircle(int32_t index, int32_t x, int32_t y, int32_t r, TBoolMode)
{
    return drawShape(index, [&](TChannel& ch) { ch.exDrawCircle8(float(x), float(y), float(r), 255, 1.0f, true, true); });
}

bool TSelectMng::EventSelectLine(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, TBoolMode)
{
    return drawShape(index,
                     [&](TChannel& ch) { ch.DrawNLine(float(x1), float(y1), float(x2), float(y2), float(r), 255); });
}

bool TSelectMng::EventSelectPoly(int32_t index, const sPos* p, int32_t num, TBoolMode)
{
    return drawShape(index, [&](TChannel& ch) {
        // With too few points nothing is drawn, yet the slot still gets the new mask, is enabled
        // and true is returned.
        if (p != nullptr && num >= 3)
            ch.DrawPolygon(p, num);
    });
}

bool TSelectMng::EventSelectAll(int32_t index)
{
    if (!drawShape(index, [](TChannel& ch) { ch.PixelFill(255); }))
        return false;
    // Must follow drawShape, whose refresh has just painted the preview with kPreviewSelected.
    m_select[size_t(index)].preview->PixelFill(kPreviewEmpty);
    return true;
}

bool TSelectMng::EventSelectDisabled(int32_t index)
{
    if (!allocated(index))
        return false;
    SSlot& s = m_select[size_t(index)];
    s.disabled = true;
    s.image = std::make_unique<TChannel>();
    s.ants->GetRegion(*s.image);
    s.preview->PixelFill(kPreviewEmpty);
    return true;
}

bool TSelectMng::EventSelectStock(int32_t index)
{
    // With m_maxSelect at 30 the copy goes to slot 31; at 31 the call is refused.
    if (!allocated(index) || m_maxSelect + 1 >= uint32_t(kSelectSlots))
        return false;
    const int32_t dst = int32_t(m_maxSelect) + 1;
    const SSlot& src = m_select[size_t(index)];
    try {
        SSlot copy;
        copy.image = std::make_unique<TChannel>(*src.image);
        // An empty source mask may yield an empty copy; only a filled one that did not carry over
        // counts as failure.
        if (src.image->isEnable() && !copy.image->isEnable())
            return false;
        copy.preview = std::make_unique<TTC>();
        if (!copy.preview->Resize(src.preview->Width(), src.preview->Height()))
            return false;
        for (int32_t y = 0; y < src.preview->Height(); ++y)
            for (int32_t x = 0; x < src.preview->Width(); ++x)
                copy.preview->pixelAt(x, y)->all = src.preview->getColor(x, y);
        *copy.ants = *src.ants;
        copy.disabled = src.disabled;
        m_select[size_t(dst)] = std::move(copy);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_maxSelect = uint32_t(dst);
    // Runs only after the copy is installed, as it discards the source mask. Stocking slot 0 with
    // m_maxSelect 2 fills slot 3 and leaves slot 0 empty and active.
    EventSelectDisabled(index);
    m_activeSelect = uint32_t(index);
    return true;
}

void TSelectMng::EventSelectActive(int32_t index)
{
    if (index >= 0 && uint32_t(index) <= m_maxSelect)
        m_activeSelect = uint32_t(index);
}

bool TSelectMng::SelectOn(int32_t x, int32_t y) const
{
    const TChannel* img = SelectImage();
    // The disabled flag is not consulted: a disabled slot holds an empty channel, which isEnable
    // rejects. Any nonzero coverage counts as selected.
    return img != nullptr && img->isEnable() && img->PixelGet(x, y) != 0;
}
