// The screen image: a TMTC whose rows are stored bottom-up, as device-independent bitmaps are,
// so that it can be handed to the screen, the clipboard and BMP files without turning it. Every
// TMTC operation applies unchanged: the row table hides the row order. Handing it to a window
// is the window code's business; the image itself stays headless.
#pragma once

#include <cstdint>

#include "image/tmtc.h"

class TTC : public TMTC {
public:
    TTC() = default;
    explicit TTC(bool makeDC);
    TTC(const sSize* sz, bool mk);
    TTC(int32_t x, int32_t y, bool mk);

    using CDibCore::Resize;
    // Nothing changes when x and y are the current size (also for an image without memory).
    // Otherwise at least 1 x 1, new pixels zero; false when the size is absurd or memory fails.
    bool Resize(int32_t x, int32_t y) override;
    int32_t getSkipLineSize() const override { return -m_core.m_dwWidth; }

    // Whether the image is made for drawing onto a device (the window code creates its surface).
    bool hasDC() const { return m_makeDC; }
    // True without change when the image already has that size and is made for a device;
    // otherwise it is made again, for a device, at w x h.
    bool makeDC(int32_t w, int32_t h);

    // A one-pixel frame of the rectangle in a platform colour word (0x00BBGGRR); the pixels take
    // alpha 0, as device drawing leaves it.
    void drawFrame(const sRect* r, uint32_t colorRef);
    void drawFrame(const sBox* box, uint32_t colorRef);

private:
    bool m_makeDC = true;
};
