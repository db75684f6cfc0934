// The seed fill: a span fill from a seed pixel through the pixels whose colour distance from the
// seed stays within a limit, writing graded coverage into an 8-bit mask (255 for the seed's own
// colour, falling towards the limit, never 0 for a filled pixel). The older magic wand and seed
// fill commands use it. CSeedFillCore is the span walk over virtual pixel operations,
// CSeedFillTC measures colours of a 32-bit image, CSeedFillTCWithAlpha adds the rules for
// transparent pixels, CSeedFillTCWithMask keeps the fill inside a selection.
//
// Pending spans wait in a queue of a fixed budget and are taken oldest first; a fill that needs
// more than the budget stops with the overflow flag set, and its caller drops the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/pixel.h"
#include "image/geometry.h"

class TMTC;
class TChannel;
class CBlockVCH;

class CSeedFillCore {
public:
    // A budget of max pending points; limit 10; anti-aliasing off.
    explicit CSeedFillCore(int32_t max);
    virtual ~CSeedFillCore() = default;
    CSeedFillCore(const CSeedFillCore&) = delete;
    CSeedFillCore& operator=(const CSeedFillCore&) = delete;

    // Fills from pos; a val above 0 replaces the limit first. False for a seed outside the clip
    // rectangle, a budget without room or a fill that fills nothing; true after an overflow
    // (check overflow()).
    bool start(const sPos& pos, int32_t val);

    bool overflow() const { return m_overflow; }
    bool AntiAlias() const { return useAntiAlias; }
    void setAntiAlias(bool v) { useAntiAlias = v; }
    int32_t limit() const { return limitVal; }
    // The extent of the filled spans, right and bottom the last filled column and row; left above
    // right while nothing is filled.
    const sRect& FillRect() const { return FFillRect; }

protected:
    virtual bool blocked(int32_t x, int32_t y) const = 0;
    virtual int32_t fillSpan(int32_t x, int32_t y, int32_t n) = 0;
    virtual uint32_t distance(int32_t x, int32_t y) const = 0;
    virtual bool finish() = 0;
    virtual bool withinLimit(int32_t x, int32_t y) const { return distance(x, y) <= uint32_t(limitVal); }
    virtual void scanRow(int32_t y, const sRange& span);
    virtual int32_t expandSpan(sPos& pt, sRange& span);
    virtual bool begin(const sPos& pos)
    {
        (void)pos;
        return true;
    }
    // The rectangle that start clips clipRect to (the images the fill reads and writes).
    virtual sRect bounds() const = 0;

    bool fillable(int32_t x, int32_t y) const { return !blocked(x, y) && withinLimit(x, y); }
    void push(const sPos& p);

    sRect clipRect{0, 0, 0, 0};
    int32_t limitVal = 10;
    bool useAntiAlias = false;
    sRect FFillRect{0, 0, 0, 0};

private:
    bool take(sPos& p);

    int32_t m_max;
    std::vector<sPos> m_ring;
    size_t m_head = 0, m_count = 0;
    bool m_overflow = false;
};

class CSeedFillTC : public CSeedFillCore {
public:
    // rect: where the fill may go (right and bottom exclusive), in the pixels of tc and ch.
    CSeedFillTC(int32_t max, const TMTC& tc, TChannel& ch, const sRect& rect);

protected:
    bool begin(const sPos& pos) override;
    uint32_t distance(int32_t x, int32_t y) const override;
    bool blocked(int32_t x, int32_t y) const override;
    int32_t fillSpan(int32_t x, int32_t y, int32_t n) override;
    bool finish() override;
    sRect bounds() const override;

    const TMTC& imageTC;
    TChannel& maskTC;
    sBGRA keyColor{};
};

class CSeedFillTCWithAlpha : public CSeedFillTC {
public:
    CSeedFillTCWithAlpha(int32_t max, const TMTC& tc, TChannel& ch, const sRect& rect);

protected:
    bool begin(const sPos& pos) override;
    uint32_t distance(int32_t x, int32_t y) const override;

    sBGRA bgColor;
    bool bAlpha = false;
};

class CSeedFillTCWithMask : public CSeedFillTCWithAlpha {
public:
    // ofs: where pixel (0, 0) of tc lies in the selection sel (only looked at).
    CSeedFillTCWithMask(int32_t max, const TMTC& tc, TChannel& ch, const sRect& rect, const sPos& ofs,
                        const CBlockVCH& sel);

protected:
    bool blocked(int32_t x, int32_t y) const override;

    sPos selectOfs;
    const CBlockVCH& selectTC;
};
