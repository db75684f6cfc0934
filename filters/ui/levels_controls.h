// The two controls of the tone dialogs without their widgets: the histogram of the pixels a filter
// will change, and the level slider with two or three handles over it. Each draws its picture into
// an offscreen graphic that its widget copies to the screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "controls/memory_graphic.h"
#include "filters/core/filter_core.h"

class TMTC;

enum eHistogramType : uint8_t { HISTOGRAM_RGB, HISTOGRAM_R, HISTOGRAM_G, HISTOGRAM_B, HISTOGRAM_Y };

// The picture: a frame of one pixel around 256 columns by 100 rows.
inline constexpr int32_t kHistogramW = 258, kHistogramH = 102;

class CHistogram {
public:
    CHistogram();

    // Counts the pixels of rect (image coordinates of tc) by the coverage of mask, and draws.
    // False when there is nothing to count (no image, no mask, an empty rectangle): the tables
    // keep what they held.
    bool SetParams(const TMTC* tc, const sPos& layerPos, const sRect& rect, const CMaskData* mask);
    bool CheckParams() const;
    void Calculate();
    void Redraw();
    eHistogramType HistogramType() const { return FType; }
    void SetHistogramType(eHistogramType t);

    // Table 0..2 red, green, blue, 3 luminance.
    double Weight(int t, int v) const { return double(FCount[size_t(t)][size_t(v)]) / kWeightScale; }
    double Sum() const { return double(FSum) / kWeightScale; }
    double Max(int t) const { return double(FMaxCount[size_t(t)]) / kWeightScale; }
    int32_t Levels(int t) const { return FLevels[size_t(t)]; }
    int32_t MinR() const { return FMinColor[0]; }
    int32_t MinG() const { return FMinColor[1]; }
    int32_t MinB() const { return FMinColor[2]; }
    int32_t MinY() const { return FMinColor[3]; }
    int32_t MaxR() const { return FMaxColor[0]; }
    int32_t MaxG() const { return FMaxColor[1]; }
    int32_t MaxB() const { return FMaxColor[2]; }
    int32_t MaxY() const { return FMaxColor[3]; }
    // The plot height (0..100) of value v's bar in table t as drawn.
    int32_t BarHeight(int t, int v) const;
    const TMemoryGraphic& View() const { return FView; }
    std::function<void()> OnDraw;

private:
    // A pixel weighs coverage x alpha / 65025; the tables count coverage x alpha in 64 bits, so
    // that no bar stops growing however many pixels there are.
    static constexpr double kWeightScale = 65025.0;
    void DrawChannel(int t, TColor32 color, bool multiply);

    const TMTC* FFlowTC = nullptr;
    sPos FLayerPos{0, 0};
    const CMaskData* FMaskData = nullptr;
    sRect FMaskRect{0, 0, 0, 0};
    fptrEffectMaskOnLayer fnEffectMask = nullptr;
    std::array<std::array<uint64_t, 256>, 4> FCount{};
    std::array<uint64_t, 4> FMaxCount{};
    uint64_t FSum = 0;
    std::array<int32_t, 4> FLevels{};
    std::array<int32_t, 4> FMinColor{0, 0, 0, 0};
    std::array<int32_t, 4> FMaxColor{255, 255, 255, 255};
    eHistogramType FType = HISTOGRAM_RGB;
    TMemoryGraphic FView;
};

enum TLevelsTrackbarType : uint8_t { ltInput, ltOutput };
enum TLevelsChannel : uint8_t { lcRGB, lcRed, lcGreen, lcBlue };
enum TLevelsTrackbarPart : uint8_t { ltpMin, ltpMax, ltpMid, ltpNone };

class CLevelsTrackbar {
public:
    CLevelsTrackbar();

    TLevelsTrackbarType TrackbarType() const { return FType; }
    void SetTrackbarType(TLevelsTrackbarType t);
    TLevelsChannel Channel() const { return FChannel; }
    void SetChannel(TLevelsChannel c);
    float PositionMin() const { return FPositions[ltpMin]; }
    float PositionMax() const { return FPositions[ltpMax]; }
    // Relative on an input slider: 0 on the minimum handle, 1 on the maximum handle.
    float PositionMid() const { return FPositions[ltpMid]; }
    // Clamped to 0..1; a change redraws and raises OnChange with the part.
    void SetPosition(TLevelsTrackbarPart part, float v);
    TLevelsTrackbarPart ChangePart() const { return FChangePart; }
    // The control is w x h.
    void SetBounds(int32_t w, int32_t h);
    void SetEnabled(bool on);
    bool Enabled() const { return FEnabled; }

    // The handle nearest x (the middle one wins ties, the maximum one a tie with the minimum).
    TLevelsTrackbarPart PartAt(int32_t x) const;
    float PositionFromX(TLevelsTrackbarPart part, int32_t x) const;
    // Left button; the down handle's focus is the widget's.
    TLevelsTrackbarPart MouseDown(int32_t x);
    void MouseMove(int32_t x);
    void MouseUp() { FDown = ltpNone; }
    TLevelsTrackbarPart Down() const { return FDown; }
    // Where a handle's glyph is drawn (its left edge).
    int32_t HandleX(TLevelsTrackbarPart part) const;

    const TMemoryGraphic& Image() const { return FImage; }
    std::function<void()> OnChange;
    std::function<void()> OnDraw;

private:
    void Render();
    int32_t TrackWidth() const { return FInnerRect.Right - FInnerRect.Left; }

    TLevelsTrackbarType FType = ltInput;
    TLevelsChannel FChannel = lcRGB;
    std::array<float, 3> FPositions{0.0f, 1.0f, 0.5f};
    TLevelsTrackbarPart FDown = ltpNone;
    TRect FInnerRect{0, 0, 0, 0};
    TMemoryGraphic FImage;
    TLevelsTrackbarPart FChangePart = ltpNone;
    bool FEnabled = true;
    int32_t FWidth = 0, FHeight = 0;
};
