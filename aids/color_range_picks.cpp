/*
 * Keeps the picked colours packed at the front of a fixed array, in the order they are applied,
 * with the count in m_param. Pick edits the list through Remove and Add and tells the caller how
 * much to render again.
 */
#include "aids/color_range_picks.h"

#include <algorithm>

void CColorRangePicks::Reset(uint32_t drawColor, uint8_t range)
{
    m_param.mode = 0;
    m_cols.fill(SPicCol{});
    m_param.cnt = 0;
    Add(drawColor, true, range);
}

void CColorRangePicks::Add(uint32_t col, bool sign, uint8_t range)
{
    // Drops the colour silently; Pick tests for a full list itself to report the refusal.
    if (m_param.cnt >= kMaxPicCol) return;
    SPicCol& p = m_cols[size_t(m_param.cnt)];
    p.col.all = col;
    p.sign = sign;
    p.range = range;
    p.resv2 = 0;
    ++m_param.cnt;
}

void CColorRangePicks::Remove(int32_t i)
{
    if (i < 0 || i >= m_param.cnt) return;
    // Shifting down, not swapping in the last entry, keeps the order of the others.
    std::copy(m_cols.begin() + i + 1, m_cols.begin() + m_param.cnt, m_cols.begin() + i);
    --m_param.cnt;
    m_cols[size_t(m_param.cnt)] = SPicCol{};
}

void CColorRangePicks::SetNewestRange(uint8_t range)
{
    if (m_param.cnt > 0) m_cols[size_t(m_param.cnt - 1)].range = range;
}

ePickUpdate CColorRangePicks::Pick(uint32_t col, uint8_t range, ePicMode mode)
{
    if ((col >> 24) == 0) return ePickUpdate::none;
    if (mode == modeNomal) {
        m_cols.fill(SPicCol{});
        m_param.cnt = 0;
        Add(col, true, range);
        return ePickUpdate::newest;
    }
    const bool sign = mode != modeMinus;
    ePickUpdate update = ePickUpdate::newest;
    for (int32_t i = 0; i < m_param.cnt; ++i) {
        const SPicCol& p = m_cols[size_t(i)];
        // Alpha is masked out: 0x80112233 matches 0xFF112233.
        if (((p.col.all ^ col) & 0x00FFFFFFu) == 0 && p.sign == sign) {
            Remove(i);
            // Taking out an earlier step can change the result of those after it, so drawing the
            // newest alone is not enough.
            update = ePickUpdate::all;
            break;
        }
    }
    // Tested after the removal, so picking a listed colour again works even with 256 entries.
    if (m_param.cnt >= kMaxPicCol) return ePickUpdate::refused;
    Add(col, sign, range);
    return update;
}

SPickState ResolvePickState(int radioItem, bool shift, bool ctrl)
{
    SPickState s;
    if (radioItem == kColorRangeMoveItem) {
        s.move = true;
        return s;
    }
    s.mode = ePicMode(std::clamp(radioItem, 0, 2));
    if (shift && ctrl) {
        s.move = true;
        return s;
    }
    // A single key counts only in new mode; add and delete keep their mode.
    if (s.mode == modeNomal) s.mode = shift ? modePlus : ctrl ? modeMinus : modeNomal;
    return s;
}
