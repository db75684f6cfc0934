// The loupe's picture, apart from the widget: a magnified, turned cut-out of the canvas around a
// point, with white, the canvas as it is, or a checkerboard behind its transparent pixels, a sunken
// edge and fading centre lines. Only the pixels of the cut-out are read from the source, so a
// refresh costs the loupe's size, not the document's. Headless.
#pragma once

#include <cstdint>

#include "image/tmtc.h"

enum TLoupeBackground : uint8_t { lbNone, lbCanvas, lbTransparent };

// Checkerboard of the transparent background.
inline constexpr int32_t kLoupeCheckCell = 8;
inline constexpr uint32_t kLoupeCheck1 = 0xFFC8C8C8u, kLoupeCheck2 = 0xFFE0E0E0u;
inline constexpr uint32_t kLoupeIdleColor = 0xFFCCCCCCu;

class TLoupeImage {
public:
    TLoupeImage();

    const TMTC& image() const { return FImage; }
    float Magnification() const { return FMagnification; }
    bool Grid() const { return FGrid; }
    TLoupeBackground Background() const { return FBackground; }
    // Source pixels per loupe pixel (0.25 shows 400 %); the picture turns idle when it changes.
    void setMagnification(float m);
    void setGrid(bool g);
    void setBackground(TLoupeBackground b) { FBackground = b; }
    // From the paper's flags: the canvas colour shown, else the background pattern, else white.
    void SetBGStatus(bool visCanvasColor, bool visCheckerboard);

    // A side below 5 keeps a 4-pixel image; the picture turns idle.
    bool setSize(int32_t w, int32_t h);
    // The idle picture: grey, the edge and the centre lines.
    void ClearImage();
    // The cut-out of src around (x, y), turned by rot radians.
    void DrawImages(const TMTC& src, int32_t x, int32_t y, float rot);
    // The source box the cut-out reads around (x, y) (clipped by the caller to the source).
    sBox sourceBox(int32_t x, int32_t y) const;

private:
    void drawEdge();
    void drawCross();

    TMTC FImage;
    float FMagnification = 1.0f;
    bool FGrid = true;
    TLoupeBackground FBackground = lbNone;
};
