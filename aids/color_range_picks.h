// The colours picked in the colour-range dialog: at most 256, each adding to or taking from the
// selection with its own tolerance, and the rules by which a click changes them in the dialog's
// modes (new, add, delete) and by which the held keys change the mode. Headless.
#pragma once

#include <array>
#include <cstdint>

#include "aids/color_mask.h"

enum ePicMode : uint8_t { modeNomal, modePlus, modeMinus };

// The radio group's items: the three pick modes and moving the layer preview.
inline constexpr int kColorRangeMoveItem = 3;

// What a click needs of the preview.
enum class ePickUpdate : uint8_t {
    none,     // nothing picked (a transparent pixel)
    newest,   // render the newest colour over what is there (the channel cleared first in new mode)
    all,      // render every colour again
    refused,  // the list is full: the warning "これ以上色を追加できません"
};

class CColorRangePicks {
public:
    int32_t Count() const { return m_param.cnt; }
    const SPicCol* Colors() const { return m_cols.data(); }
    const SPicCol& Color(int32_t i) const { return m_cols[size_t(i)]; }
    SColorMask& Param() { return m_param; }
    const SColorMask& Param() const { return m_param; }

    // Back to one colour: the drawing colour, adding, with the tolerance.
    void Reset(uint32_t drawColor, uint8_t range);
    // A click on a pixel of colour col (BGRA) in the mode: new replaces the list, add and delete
    // move an entry of the same colour and sign to the end (or append it).
    ePickUpdate Pick(uint32_t col, uint8_t range, ePicMode mode);
    void Add(uint32_t col, bool sign, uint8_t range);
    void Remove(int32_t i);
    // The newest colour takes the tolerance.
    void SetNewestRange(uint8_t range);

private:
    std::array<SPicCol, kMaxPicCol> m_cols{};
    SColorMask m_param;
};

// The pick mode and move mode that the radio group's item and the held keys give: unless the
// group is on move, Shift and Ctrl together move; in new mode Shift adds and Ctrl deletes.
struct SPickState {
    ePicMode mode = modeNomal;
    bool move = false;
};
SPickState ResolvePickState(int radioItem, bool shift, bool ctrl);
