// The centre pad of the radial blur without its widget: a square with a 3 x 3 grid and a marker
// that the left button drags; its place is a pair of fractions of the pad.
#pragma once

#include <functional>

#include "controls/memory_graphic.h"

class CTrackArea {
public:
    CTrackArea();

    float HorzPos() const { return FPosition.x; }
    float VertPos() const { return FPosition.y; }
    // A change raises OnChange and redraws.
    void SetPosition(float x, float y);
    void SetBounds(int32_t w, int32_t h);
    // The fractions at a point of the control (0.5 for a side of 4 pixels or less), not clamped.
    TPointSingle PositionAt(int32_t x, int32_t y) const;
    void MouseDown(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp() { FDown = false; }
    bool Down() const { return FDown; }
    const TMemoryGraphic& Image() const { return FImage; }
    std::function<void()> OnChange;
    std::function<void()> OnDraw;

private:
    void Render();
    void MoveTo(int32_t x, int32_t y);

    TMemoryGraphic FImage;
    TPointSingle FPosition{0.5f, 0.5f};
    sPos FGrid{3, 3};
    bool FDown = false;
};
