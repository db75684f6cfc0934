// The view navigator that floats over a document window while the grabber tool is active: a dial
// whose knob turns the view, a bar whose knob zooms it between 1/32 and 32, buttons for 0, 90, 180
// and -90 degrees, one zoom step in and out, and picture buttons for 100 %, fit to the window and
// the horizontal flip. It has no window of its own: the document window composes it into its view
// (alpha over the canvas) and hands it the pointer while the pointer is over one of its parts.
// Headless.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "image/geometry.h"

class TMTC;

enum TGrabberControlPart : uint8_t {
    gcNone,
    gcRotation,
    gcScale,
    gcButton000,
    gcButton090,
    gcButton180,
    gcButton270,
    gcButtonZoomIn,
    gcButtonZoomOut,
    gcRoundScale,
    gcRoundRotation,
    gcZoomCancel,
    gcActualPixel,
    gcFlipHorizon,
};

class TGrabberControl {
public:
    TGrabberControl();

    // The view's zoom (1 = 100 %), rotation in degrees kept in [-180, 180), and mirroring. The
    // setters report a change through OnChange; the owner's own updates use the silent forms.
    float Scale() const { return FScale; }
    void setScale(float v);
    float Rotation() const { return FRotation; }
    void setRotation(float v);
    bool Reverse() const { return FIsReverse; }
    void setReverse(bool v);
    // Takes the view's values without telling anyone (the view changed by another way).
    void syncView(float scale, float rotation, bool reverse);
    static float NormalizeRotation(float v);

    // gsSmall, gsMiddle or gsLarge: false when unchanged; otherwise laid out and drawn anew.
    bool changeSize(TGrabberSize sizeType);
    TGrabberSize SizeType() const { return FGrabberSizeType; }
    sSize Size() const { return FGrabberSize; }

    // The part under a control point (only buttons, pictures and the knobs are hit).
    TGrabberControlPart GetAreaType(int32_t x, int32_t y) const;
    // Composes the control onto the composition buffer with its top-left at (x, y), inside clip.
    void PaintTo(TMTC& dest, int32_t x, int32_t y, const sBox& clip) const;

    // The pointer in control coordinates. adjust: Shift, turned round by the profile's
    // ForceDispParam. MouseDown answers whether a part took the press.
    bool MouseDown(sPos p, bool doubleClick, bool adjust);
    void MouseMove(sPos p, bool adjust);
    void MouseUp(sPos p);
    // The pointer left the control: the hover look goes (unless a drag runs).
    void MouseLeave();

    TGrabberControlPart DragPart() const { return FDragPart; }
    TGrabberControlPart ActivePart() const { return FActivePart; }
    // The hint of the part last pointed at, "short|long"; empty over nothing.
    const std::string& Hint() const { return FHint; }

    // The knobs' top-left corners in control coordinates.
    sPos ZoomKnobPos() const;
    sPos RotationKnobPos() const;
    const TMemoryGraphic& Image() const { return FImage; }
    TRect CircleRect() const { return FCircleRect; }
    TRect BarRect() const { return FBarRect; }
    TRect ButtonRect(TGrabberControlPart button) const;
    TRect PictureRect(TGrabberControlPart picture) const;

    std::function<void()> OnChange;
    std::function<void()> OnGrabberEnter;
    std::function<void()> OnGrabberExit;
    // The control's look changed: the owner repaints its bounds.
    std::function<void()> OnInvalidate;

private:
    int32_t GlyphSize() const;
    void Layout();
    void DrawImages();
    void DrawPart(TGrabberControlPart part, bool highlighted);
    void SetActivePart(TGrabberControlPart part);
    void UpdateHint(sPos p);
    void DragTo(sPos p, bool adjust);
    void Invalidate() const;

    TMemoryGraphic FImage;
    float FScale = 1.0f;
    float FRotation = 0.0f;
    bool FIsReverse = false;
    sPos FLastPos{0, 0};
    TGrabberControlPart FActivePart = gcNone;
    TGrabberControlPart FDragPart = gcNone;
    TGrabberControlPart FHintPart = gcNone;
    std::string FHint;
    TGrabberSize FGrabberSizeType = gsMiddle;
    sSize FGrabberSize{0, 0};
    TRect FCircleRect{0, 0, 0, 0};
    TRect FBarRect{0, 0, 0, 0};
    TRect FButtonRect[6]{};  // 0, 90, 180, 270 degrees, zoom out, zoom in
    TRect FIconRect[3]{};    // 100 %, fit, flip
};

// One zoom step of the buttons from a scale (1 = 100 %): the next step of the zoom table up or
// down; at either end of the table the scale stays where it is.
float GrabberZoomStep(float scale, bool zoomIn);
// The zoom knob's scale for a bar fraction f (0..1): 1/32 at the left end, 1 in the middle, 32 at
// the right; with adjust the nearest zoom-table step.
float GrabberScaleOfFraction(float f, bool adjust);
