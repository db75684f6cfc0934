// The marching-ants outline of a selection mask: the unit edges between selected (non-zero) and
// unselected pixels, collected once from the mask and drawn as a dashed black-and-white line on a
// 32-bit image at the view's offset, rotation and scale. Raising the animation step by one on
// each timer tick makes the 3-white, 2-black pattern march along the outline.
#pragma once

#include <cstdint>
#include <vector>

class TChannel;
class TMTC;

// One unit edge at (x, y): ifRow marks the edge left of pixel (x, y), between two horizontally
// adjacent pixels (x = width: right of the last column); otherwise the edge above pixel (x, y)
// (y = height: below the last row).
struct TAntsBuf {
    int32_t x = 0, y = 0;
    bool ifRow = false;

    bool operator==(const TAntsBuf&) const = default;
};

class TAnts {
public:
    // Collects the edges of channel, pixels outside it counting as unselected: first every edge
    // with ifRow, row by row, then every other edge. False (no edges) when memory runs short.
    bool GetRegion(const TChannel& channel);
    void SetPosition(int32_t ofsx, int32_t ofsy, float rot, float mul);
    // Draws the edges onto dc; cn is the animation step.
    void PutRegion(TMTC& dc, uint32_t cn) const;

    int32_t count() const { return int32_t(m_antbuf.size()); }
    const std::vector<TAntsBuf>& edges() const { return m_antbuf; }

private:
    std::vector<TAntsBuf> m_antbuf;
    int32_t m_limitx = 0, m_limity = 0;
    int32_t m_ofsx = 0, m_ofsy = 0;
    float m_rot = 0.0f;
    float m_mul = 1.0f;
};
