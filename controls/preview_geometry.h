// The navigator's arithmetic and picture, apart from the widget: where the reduced document sits
// in the control (fitted, or held to a forced size), how many preview pixels a document pixel
// takes, the outline of the part of the document the window shows (turned with the view), which
// document point a pointer position names while the outline is dragged, and the angle of a
// pointer around the preview's centre while it is turned. TPreviewImage draws the control's
// picture from the reduced document and the outline. Headless.
#pragma once

#include <cstdint>

#include "controls/color32.h"
#include "controls/memory_graphic.h"
#include "image/geometry.h"
#include "image/tmtc.h"

// The frame around the reduced document: 2 pixels on every side.
inline constexpr int32_t kPreviewFrame = 2;
// Force sizes below this in either direction are ignored.
inline constexpr int32_t kPreviewMinForce = 5;

struct TPreviewGeometry {
    // Inputs.
    sSize control{0, 0};      // the control's size
    sSize clientSize{0, 0};   // the document window's viewport, screen pixels
    sSize displaySize{0, 0};  // the document, pixels
    sPos displayCenter{0, 0}; // the document point at the view's centre
    float displayScale = 1.0f;
    float displayRotation = 0.0f;  // radians
    bool useForce = false;
    sSize forceSize{32, 32};
    bool reverseMove = false;
    bool counterRotate = true;

    // Results.
    TRect previewRect{0, 0, 0, 0};  // the reduced document plus its frame, control coordinates
    float rate = 1.0f;              // preview pixels per document pixel
    float borderRate = 1.0f;        // preview pixels per view pixel
    TPointSingle border[4]{};       // the view's corners: top-left, top-right, bottom-right, bottom-left

    // Fits the preview box; true when it moved or changed size (the outline follows then).
    bool layout();
    // Places the view outline.
    void outline();

    TRect innerRect() const;
    int32_t innerWidth() const { return previewRect.Right - previewRect.Left - 2 * kPreviewFrame; }
    int32_t innerHeight() const { return previewRect.Bottom - previewRect.Top - 2 * kPreviewFrame; }
    bool inInner(int32_t x, int32_t y) const;
    // The document point a pointer at (x, y) moves the view's centre to; the pointer is held where
    // the outline would leave the preview by more than half the difference of their sizes.
    sPos documentPoint(int32_t x, int32_t y) const;
    // The pointer's angle around the preview's centre: 0 straight below, pi/2 to the right;
    // negated when the thumbnail counter-rotates.
    float pointerAngle(int32_t x, int32_t y) const;
};

// The control's picture: the reduced document in its frame, with the view outline.
class TPreviewImage {
public:
    enum : uint8_t { psModifyImage = 1, psModifyBorder = 2 };

    TMemoryGraphic& image() { return FImage; }
    const TMemoryGraphic& image() const { return FImage; }
    // The reduced document, the inner box's size.
    TMTC& preview() { return FPreview; }
    TColor32 borderColor{};

    // Sizes the picture to the control (at least 5 x 5); false when the size is refused.
    bool resize(int32_t w, int32_t h);
    // Keeps the reduced document at the inner box's size; true when it changed.
    bool resizePreview(const TPreviewGeometry& g);
    // Rebuilds the picture: without a document the button face; otherwise the reduced document
    // (psModifyImage, drawn into preview() by the owner first) and the outline (psModifyBorder),
    // framed. With psModifyBorder alone only the outline moves: the pixels it left are taken back
    // from the picture without it and it is drawn at its new place, the rest of the picture kept.
    void rebuild(const TPreviewGeometry& g, bool hasWindow, uint8_t state);
    // The part of the picture the last rebuild changed, control coordinates.
    TRect changedRect() const { return FChanged; }

private:
    TMemoryGraphic FImage;
    TMTC FPreview;
    // The framed picture without the outline, and where the outline lies on FImage; a scroll of
    // the view moves only the outline, and copying the whole picture again for it would cost a
    // step of scrolling as much as the view's own pixels do.
    TMemoryGraphic FBase;
    bool FBaseValid = false;
    TRect FBaseRect{0, 0, 0, 0};
    TRect FBorderBox{0, 0, 0, 0};
    TRect FChanged{0, 0, 0, 0};
    void drawBorder(const TPreviewGeometry& g);
    void restore(const TRect& r, const TRect& keep);
};
