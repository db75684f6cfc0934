// The screen image: a TMTC whose rows are stored bottom-up, as device-independent bitmaps are,
// so that it can be handed to the screen, the clipboard and BMP files without turning it. Every
// TMTC operation applies unchanged: the row table hides the row order. The image stays headless:
// the surfaces it is put on and the text drawn into it come from the user-interface side through
// the small interfaces below.
#pragma once

#include <cstdint>
#include <string>

#include "image/text_format.h"
#include "image/tmtc.h"

class TTC;

// A window, paint box, image control or canvas a screen image is put on.
class ITTCSurface {
public:
    virtual ~ITTCSurface() = default;
    virtual sSize clientSize() const = 0;
    // Puts the block src of the image onto dst of the surface, stretched when the sizes differ.
    virtual void putImage(const TTC& image, const sBox& dst, const sBox& src) = 0;
};

// A font of device text: a face (the program's names; the user-interface side maps them to
// installed ones) and a character height in pixels.
struct STTCFont {
    std::string face = "MS UI Gothic";
    int32_t pixelHeight = 12;
    bool bold = false;
    bool italic = false;
};

// Draws text into an image as device text does: transparent background, colour bytes only.
class ITTCTextDrawer {
public:
    virtual ~ITTCTextDrawer() = default;
    virtual bool drawText(TTC& image, const STTCFont& font, const sBox& box, const std::string& utf8, uint32_t format,
                          uint32_t colorRef) = 0;
};
void SetTTCTextDrawer(ITTCTextDrawer* drawer);

// Raster operations of copy.
inline constexpr uint32_t kSRCCOPY = 0x00CC0020, kSRCPAINT = 0x00EE0086, kSRCAND = 0x008800C6,
                          kSRCINVERT = 0x00660046, kNOTSRCCOPY = 0x00330008, kDSTINVERT = 0x00550009,
                          kBLACKNESS = 0x00000042, kWHITENESS = 0x00FF0062;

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

    // ---- device side (false for an image not made for a device) ----
    // To a window, paint box or image control: with autosize the whole image at (0, 0) when it has
    // the client's size, else stretched over the whole client; without it at (x, y).
    bool Flip2HWND(ITTCSurface& target, int32_t x, int32_t y, bool autosize) const;
    bool Flip2PAINTBOX(ITTCSurface& target, int32_t x, int32_t y, bool autosize) const;
    bool Flip2IMAGE(ITTCSurface& target, int32_t x, int32_t y, bool autosize) const;
    // The whole image to (x, y) of a device or canvas.
    bool Flip2HDC(ITTCSurface& target, int32_t x, int32_t y) const;
    bool Flip2Canvas(ITTCSurface& target, int32_t x, int32_t y) const;
    // The whole picture into this image at (x, y) through a raster operation; an unknown one
    // copies nothing.
    bool copy(const TMTC& picture, int32_t x, int32_t y, uint32_t rop);
    bool copy(const TMTC& picture, const sPos& pos, uint32_t rop);
    // A solid triangle with its one-pixel outline in a platform colour word; the pixels take
    // alpha 0, as device drawing leaves it.
    bool fillTriangle(const sPos* pos, uint32_t colorRef);
    // Text in the box (format 0: kDT_DefaultImageText), transparent, in the colour given.
    bool drawText(const STTCFont& font, const sBox& box, const std::string& utf8, uint32_t format,
                  uint32_t colorRef = 0);

private:
    bool m_makeDC = true;
};
