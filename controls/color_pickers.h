// The four colour pickers, headless: each composes its picture (ramps, frames, markers) into an
// offscreen image from the colour it holds and maps a press or drag at a point to new colour
// components. A widget shows the picture and forwards the mouse (controls/ui/color_picker_view.h).
// The pickers can replace one another in place; the colour travels with the manager.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "controls/color_model.h"
#include "controls/memory_graphic.h"

class TCustomColorPicker {
public:
    TCustomColorPicker(TColorPickerSpace space, int markerIndex);
    virtual ~TCustomColorPicker() = default;
    TCustomColorPicker(const TCustomColorPicker&) = delete;
    TCustomColorPicker& operator=(const TCustomColorPicker&) = delete;

    // 0 area and bar, 1 sliders, 2 ring and area, 3 wheel and bar.
    virtual int Kind() const = 0;
    virtual TColorPickerSpaces SupportSpaces() const = 0;

    TColorPickerSpace ColorSpace() const { return FType; }
    // Taken when supported and different; the picture is redrawn.
    void setColorSpace(TColorPickerSpace s);
    TColorPickerValue Colors() const { return FManager->Colors(); }
    // Taken when it differs (a space alone only moves the space); redraws, one OnChange.
    void setColors(const TColorPickerValue& v);
    bool SliderColorChange() const { return FSliderColorChange; }
    void setSliderColorChange(bool v);

    // The control's size; the picture is laid out again.
    void SetBounds(int32_t w, int32_t h);
    int32_t ControlWidth() const { return FControlW; }
    int32_t ControlHeight() const { return FControlH; }
    // The composed picture, put at Margin() of the control.
    const TMemoryGraphic& Image() const { return FImage; }
    sPos Margin() const { return FMargin; }
    const TMemoryGraphic& Work() const { return FWork; }

    // The mouse at control coordinates: a press starts dragging the part under it (true when it
    // hit one), a move while dragging maps again, the release ends it.
    bool MouseDown(int32_t x, int32_t y);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp();
    bool Dragging() const { return FDragging; }

    // Takes the manager (the picker owns it from now); the old one is freed.
    void AttachManager(std::unique_ptr<TColorManager> m);
    std::unique_ptr<TColorManager> DetachManager();
    TColorManager& Manager() { return *FManager; }

    // Raised after every change made with the mouse and by writing Colors.
    std::function<void()> OnChange;
    // The picture changed and wants to be shown again.
    std::function<void()> OnRepaint;

    // Redraws the ramps and frames for the current colour, then composes.
    void UpdateImage();

protected:
    // Lays out the parts for the control's size and draws the work image.
    virtual void Layout() = 0;
    virtual void DrawWork() = 0;
    virtual void DrawMarkers() = 0;
    // Press: which part, 0 for none; move: the components that part gives at (x, y) of the image.
    virtual int HitPart(int32_t x, int32_t y) const = 0;
    virtual void Map(int part, int32_t x, int32_t y) = 0;
    // Every picker but the area-and-bar one leaves the colour alone when nothing would change.
    virtual bool AlwaysWrites() const { return false; }

    // Writes the components in the space's model and reports the change.
    void Apply(float c0, float c1, float c2);
    void Compose();
    // The sunken frame of a part, from the inside out: a window-frame line, then the edge.
    void FrameRect(const TRect& r);
    void BlendMarker(int32_t x, int32_t y);
    // The components of the current colour in the model of the picker's space.
    void Components(float& c0, float& c1, float& c2) const;
    // A block of the work image drawn through a cache, so that a drag redraws only what its
    // colour changes: when the block and the key (with the size, space and system colours) are
    // those of the last drawing in this slot, the block's pixels come back instead. The drawing
    // must write inside the block only, and what it leaves there must follow from the key alone.
    void CachedBlock(int slot, const TRect& block, std::initializer_list<float> key, const std::function<void()>& draw);

    TColorPickerSpace FType;
    std::unique_ptr<TColorManager> FManager;
    const TMemoryGraphic* FPos;
    bool FSliderColorChange = true;
    TMemoryGraphic FImage, FWork;
    sPos FMargin{0, 0};
    int32_t FControlW = 0, FControlH = 0;
    int FDragPart = 0;
    bool FDragging = false;

private:
    struct SBlockCache {
        bool valid = false;
        TRect block{0, 0, 0, 0};
        std::vector<uint32_t> key;
        std::vector<TColor32> pixels;
    };
    std::array<SBlockCache, 2> FBlockCache;
};

// Square area and bar.
class TColorPicker final : public TCustomColorPicker {
public:
    TColorPicker();
    int Kind() const override { return 0; }
    TColorPickerSpaces SupportSpaces() const override;
    const TRect& SquareRect() const { return FSquareRect; }
    const TRect& BarRect() const { return FBarRect; }

protected:
    void Layout() override;
    void DrawWork() override;
    void DrawMarkers() override;
    int HitPart(int32_t x, int32_t y) const override;
    void Map(int part, int32_t x, int32_t y) override;
    bool AlwaysWrites() const override { return true; }

private:
    int32_t FA = 0;
    TRect FSquareRect{0, 0, 0, 0}, FBarRect{0, 0, 0, 0};
};

// Hue ring around a square (HSV) or triangle (HSL).
class TTriangleColorPicker final : public TCustomColorPicker {
public:
    TTriangleColorPicker();
    int Kind() const override { return 2; }
    TColorPickerSpaces SupportSpaces() const override { return SpaceBit(cpHSV) | SpaceBit(cpHSL); }
    const TRect& AreaRect() const { return FAreaRect; }

protected:
    void Layout() override;
    void DrawWork() override;
    void DrawMarkers() override;
    int HitPart(int32_t x, int32_t y) const override;
    void Map(int part, int32_t x, int32_t y) override;

private:
    int32_t FS = 0;
    TRect FAreaRect{0, 0, 0, 0};
};

// Hue wheel with the radius one component, and a bar.
class TCircleColorPicker final : public TCustomColorPicker {
public:
    TCircleColorPicker();
    int Kind() const override { return 3; }
    TColorPickerSpaces SupportSpaces() const override
    {
        return SpaceBit(cpSHV) | SpaceBit(cpVHS) | SpaceBit(cpSHL) | SpaceBit(cpLHS);
    }

protected:
    void Layout() override;
    void DrawWork() override;
    void DrawMarkers() override;
    int HitPart(int32_t x, int32_t y) const override;
    void Map(int part, int32_t x, int32_t y) override;

private:
    int32_t FA = 0, FD0 = 0;
    TRect FCircleRect{0, 0, 0, 0}, FBarRect{0, 0, 0, 0};
};

// Three sliders and a spectrum field.
class TSliderColorPicker final : public TCustomColorPicker {
public:
    TSliderColorPicker();
    int Kind() const override { return 1; }
    TColorPickerSpaces SupportSpaces() const override
    {
        return SpaceBit(cpRGB) | SpaceBit(cpHSV) | SpaceBit(cpHSL);
    }
    const TRect& SliderRect(int k) const { return FBarRect[k]; }
    const TRect& AreaRect() const { return FAreaRect; }

protected:
    void Layout() override;
    void DrawWork() override;
    void DrawMarkers() override;
    int HitPart(int32_t x, int32_t y) const override;
    void Map(int part, int32_t x, int32_t y) override;

private:
    TRect FBarRect[3]{};
    TRect FAreaRect{0, 0, 0, 0};
    int32_t FBarSpacing = 19;
};

std::unique_ptr<TCustomColorPicker> MakeColorPicker(int kind);
int GetColorPickerKind(const TCustomColorPicker* p);
// Replaces the picker by one of the kind given unless it already is one: the colour (its
// manager), the slider switch, the size and the change handlers move over; the space is taken when
// the new kind offers it. True when a new picker was made.
bool ChangeColorPickerKind(std::unique_ptr<TCustomColorPicker>& picker, int kind, TColorPickerSpace space);
