// The selection slot store of documents at the oldest paint level: up to 32 slots, each an 8-bit
// mask of the paper's size (255 selected), a small preview, a marching-ants outline and a
// disabled flag. Playback of the oldest event format uses the active slot as scratch mask for
// its polygon cut and polygon fill. A slot's mask takes paper-sized memory only once something
// is drawn into it; until then (and once disabled) it selects nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "aids/ants.h"
#include "image/channel.h"
#include "image/geometry.h"
#include "image/ttc.h"

enum TBoolMode : uint8_t { BM_EQL, BM_ADD, BM_SUB, BM_XOR, BM_AND };

inline constexpr int32_t kSelectSlots = 32;
inline constexpr int32_t kSelectPreviewEdge = 48;

// A view of one slot; the store owns everything it points to.
struct TSelect {
    TChannel* image = nullptr;
    TTC* preview = nullptr;
    TAnts* ants = nullptr;
    bool disabled = true;
};

class TSelectMng {
public:
    TSelectMng(int32_t width, int32_t height);
    ~TSelectMng();
    TSelectMng(const TSelectMng&) = delete;
    TSelectMng& operator=(const TSelectMng&) = delete;

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    uint32_t MaxSelect() const { return m_maxSelect; }
    uint32_t ActiveSelect() const { return m_activeSelect; }

    // A new paper size: every allocated slot's mask is cleared (disabled, selecting nothing) and
    // takes the new size; the active slot is allocated afresh.
    void Resize(int32_t width, int32_t height);
    // 48 x (trunc(height x (48 / width)) + 1) for a wide image, the transposed size for a tall
    // one, filled white. False for a slot not allocated or a side below 1.
    bool ResizeSelectPreview(int32_t index, int32_t width, int32_t height);
    void ClearSelect(int32_t, int32_t, int32_t, int32_t, int32_t) {}

    // Shapes of value 255 that replace the slot's mask whatever bm says (every caller combines by
    // replacement); the slot is enabled afterwards. False for a slot not allocated.
    bool EventSelectRect(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TBoolMode bm);
    bool EventSelectCircle(int32_t index, int32_t x, int32_t y, int32_t r, TBoolMode bm);
    bool EventSelectLine(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, TBoolMode bm);
    bool EventSelectPoly(int32_t index, const sPos* p, int32_t num, TBoolMode bm);
    bool EventSelectAll(int32_t index);
    bool EventSelectDisabled(int32_t index);
    // Keeps a copy of slot index in slot MaxSelect + 1, then disables slot index and makes it
    // active. False (nothing changed) when all 32 slots are in use or the copy fails.
    bool EventSelectStock(int32_t index);
    void EventSelectActive(int32_t index);
    void EventSelectMove(int32_t, int32_t, int32_t) {}

    TSelect Select() const { return slotView(int32_t(m_activeSelect)); }
    TChannel* SelectImage() const { return slotView(int32_t(m_activeSelect)).image; }
    TTC* SelectPreview(int32_t index) const { return slotView(index).preview; }
    TAnts* SelectAnts() const { return slotView(int32_t(m_activeSelect)).ants; }
    bool SelectDisabled(int32_t index) const { return slotView(index).disabled; }
    // Whether the active mask selects (x, y), clamped into the mask.
    bool SelectOn(int32_t x, int32_t y) const;
    uint32_t GetUsedMemory() const { return 0; }

private:
    struct SSlot {
        std::unique_ptr<TChannel> image;
        std::unique_ptr<TTC> preview;
        std::unique_ptr<TAnts> ants = std::make_unique<TAnts>();
        bool disabled = true;
    };
    bool allocated(int32_t index) const;
    bool allocate(int32_t index);
    TSelect slotView(int32_t index) const;
    // Draws a shape into a fresh paper-sized mask and installs it in slot index.
    template <class Draw>
    bool drawShape(int32_t index, Draw&& draw);
    void refresh(SSlot& s, uint32_t previewColor);

    int32_t m_width, m_height;
    uint32_t m_maxSelect = 0;
    uint32_t m_activeSelect = 0;
    std::array<SSlot, kSelectSlots> m_select;
};
