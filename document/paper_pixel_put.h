#pragma once
// The document's side of a stroke's pixels: every coverage value a brush lays goes through the
// selection mask, the screen tone and the gradient of the stroke's own document and then through a
// final blend step (keep the layer's alpha when its transparency is protected, else compose over
// it). One pipeline belongs to one document, so a stroke can never pick up the mask or the tone of
// another window that happens to be active.
//
// Also here: the airbrush falloff tables, the power table of the darken and lighten dabs, and the
// per-pixel puts those strokes and the fills use.

#include <array>
#include <cstdint>

#include "brush/stroke_pixel_pipeline.h"
#include "base/pixel.h"
#include "base/modedef.h"

class CMaskData;
class TMTC;
class TChannel;

inline constexpr int32_t kAirMapEntries = 2048;
using TAirMapTable = std::array<int32_t, kAirMapEntries>;

// Fills table for an airbrush shape; false (table left alone) for a value that is no shape.
bool MakeAirbrushMap(TAirMapTable& table, uint8_t shape);
// Entry i := round((i / 2047)^x * 65536).
void MakeAirbrushPowerTable(TAirMapTable& table, float x);
// The table entry for a 16.16 value 0..255, scaled back to 0..255 in 16.16. Values outside that
// range take the nearest end of the table.
int32_t PowerLookup(const TAirMapTable& table, int32_t v);
// The process-wide power table the darken and lighten puts read.
TAirMapTable& AirbrushPowerTable();

// Puts: (pixel, colour, coverage 0..255).
void PixelPutLerpAlpha(psBGRA dst, uint32_t col, uint32_t c);
void AlphaErasePut(psBGRA dst, uint32_t col, uint32_t c);
void AlphaScalePut(psBGRA dst, uint32_t col, uint32_t c);
void DarkenLightenPut(psBGRA dst, uint32_t col, uint32_t c);
// 8-bit put of the coverage planes: the larger of the byte and value x coverage / 255.
void ChannelPutMax(uint8_t* dst, uint32_t v, uint32_t c);

// What a stroke asks of a document's screen tone and gradient; the document supplies them.
class CStrokeTone {
public:
    virtual ~CStrokeTone() = default;
    // a modulated by the tone pattern at (x, y); 0 leaves the pixel alone.
    virtual uint32_t effectScreenTone(int32_t x, int32_t y, uint32_t a) const = 0;
};
class CStrokeGradient {
public:
    virtual ~CStrokeGradient() = default;
    // The gradient's colour at (x, y) as an sRGBA word (red in the low byte, opacity in alpha).
    virtual uint32_t calcGradColor(int32_t x, int32_t y) const = 0;
};

enum class EChannelCallback : uint8_t { Plain, Mask, Tone, ToneMask };
// MaskErase is installed by the erase-with-mask fill (with the delete flag set for its duration).
enum class EImageCallback : uint8_t { Plain, Mask, Tone, ToneMask, Grad, GradMask, ToneGrad, ToneGradMask, MaskErase };

class CPaperPixelPipeline : public CStrokePixelPipeline {
public:
    CPaperPixelPipeline();
    ~CPaperPixelPipeline() override;
    CPaperPixelPipeline(const CPaperPixelPipeline&) = delete;
    CPaperPixelPipeline& operator=(const CPaperPixelPipeline&) = delete;

    // ---- binding to the document (refreshBinding fills it in) ----
    // mask: the active mask when it is in effect, else nullptr; (ofsX, ofsY): mask origin minus
    // the active layer's origin.
    void bindMask(const CMaskData* mask, int32_t ofsX, int32_t ofsY);
    void bindTone(const CStrokeTone* tone) { m_tone = tone; }
    void bindGradient(const CStrokeGradient* grad) { m_grad = grad; }
    const CMaskData* boundMask() const { return m_mask; }
    // Asks the document for its current mask, tone and gradient.
    virtual void refreshBinding() {}

    // Chooses the callbacks and the final blend for a stroke (refreshing the binding first).
    void SelectStrokePixelFuncs(const TStroke& stroke);
    // Sets the stroke's shape (when given) and rebuilds the falloff table when the shape changed
    // or force is set. A value that is no shape is taken as ABMAP_LINEAR; false then.
    bool SetAirbrushMap(TStroke* stroke, uint8_t map, bool force);
    const TAirMapTable& falloffTable() const { return m_falloff; }
    uint8_t currentAirMap() const { return m_airMap; }
    // While set, SelectStrokePixelFuncs leaves the callbacks and puts as they are.
    void setDeleteFlag(bool v) { m_deleteFlag = v; }
    bool deleteFlag() const { return m_deleteFlag; }
    EChannelCallback channelCallback() const { return m_cb1; }
    EImageCallback imageCallback() const { return m_cb4; }
    void setChannelCallback(EChannelCallback cb) { m_cb1 = cb; }
    void setImageCallback(EImageCallback cb) { m_cb4 = cb; }

    // One pixel through the chosen callback (x, y in the coordinates of the layer painted).
    void put1(uint8_t* b, int32_t x, int32_t y, uint32_t coverage, uint32_t value) const;
    void put4(psBGRA b, int32_t x, int32_t y, uint32_t coverage, uint32_t colour) const;

    // Makes this pipeline the one behind the per-pixel routines of the image core (dabs, spans,
    // channel and image puts, falloff table) for the older brush levels and the fills. Undone
    // by the destructor, or by uninstall.
    void installGlobals();
    void uninstallGlobals();
    static CPaperPixelPipeline* installed();

    // ---- CStrokePixelPipeline ----
    void putRow1(uint8_t* pixels, int x, int y, const uint8_t* coverage, int count, uint32_t value) override;
    void putRow4(sBGRA* pixels, int x, int y, const uint8_t* coverage, int count, uint32_t colour) override;
    fptrStrokeBlend finalBlend() const override { return m_put4; }
    fptrStrokeBlend setFinalBlend(fptrStrokeBlend step) override;
    fptrStrokeBlend alphaEraseBlend() const override { return AlphaErasePut; }
    fptrStrokeBlend lightnessBlend() const override { return DarkenLightenPut; }
    fptrStrokeBlend lerpAlphaBlend() const override { return PixelPutLerpAlpha; }
    void selectStrokePixelFuncs(const TStroke& stroke) override { SelectStrokePixelFuncs(stroke); }
    void setAirMap(uint8_t airMap, bool forceRebuild) override { SetAirbrushMap(nullptr, airMap, forceRebuild); }
    void buildAirPowerTable(float exponent) override { MakeAirbrushPowerTable(AirbrushPowerTable(), exponent); }
    bool rowsInParallel(bool channel) const override;

private:
    uint32_t mask(int32_t x, int32_t y, uint32_t c) const;
    uint32_t tone(int32_t x, int32_t y, uint32_t c) const;
    uint32_t gradColour(int32_t x, int32_t y) const;

    const CMaskData* m_mask = nullptr;
    int32_t m_maskOfsX = 0;
    int32_t m_maskOfsY = 0;
    const CStrokeTone* m_tone = nullptr;
    const CStrokeGradient* m_grad = nullptr;
    EChannelCallback m_cb1 = EChannelCallback::Plain;
    EImageCallback m_cb4 = EImageCallback::Plain;
    fptrStrokeBlend m_put4;
    TAirMapTable m_falloff{};
    uint8_t m_airMap = ABMAP_LINEAR;
    bool m_deleteFlag = false;
};
