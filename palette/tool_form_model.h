// The tool palette's state that documents read while they are painted on: the current tool, the
// stroke with its drawing colours, and the brush being edited for each brush mode (the alias of
// the brush chosen for it). Headless: the palette's window, its panes and its presets come with
// the palette itself.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "brush/gradation.h"
#include "brush/paint_param.h"
#include "brush/stroke.h"
#include "brush/tool_model.h"
#include "image/geometry.h"

class CColorSlotGroup;
class CGradObj;
class CPenRender5;
class CToneMngr;
class CStrokeMngr5;
class TPaper;

// Drawing colours of a fresh palette: black on white (0xAARRGGBB words, alpha unused).
inline constexpr uint32_t kDefaultForeground = 0x00000000u;
inline constexpr uint32_t kDefaultBackground = 0x00FFFFFFu;

class TToolFormModel {
public:
    TToolFormModel();
    ~TToolFormModel();
    TToolFormModel(const TToolFormModel&) = delete;
    TToolFormModel& operator=(const TToolFormModel&) = delete;

    TStroke& stroke() { return m_stroke; }
    const TStroke& stroke() const { return m_stroke; }
    // The brush of the current tool: the alias of its brush mode, or of the last brush mode used
    // while a tool without a brush is current.
    TPaintParam& aliasParam();
    const TPaintParam& aliasParam() const;
    // The alias of one brush mode, made from the brush source at its first use.
    TPaintParam& paramFor(uint8_t mode);
    // The brush mode of the current tool, or the last one used.
    uint8_t brushMode() const;
    // Where a brush mode's first alias comes from (the palette's brush presets); nullptr from the
    // mode's built-in values.
    using TBrushSource = std::function<std::unique_ptr<TPaintParam>(uint8_t mode)>;
    void setBrushSource(TBrushSource source) { m_source = std::move(source); }
    // The brush set was loaded afresh: every mode's alias is taken again from the source. The
    // aliases stay where they are (the option frames look at them).
    void reloadBrushes();

    // The current sub-kind (top bit cleared when read) and tool.
    uint8_t FToolSubMode = tskDrawLocus;
    uint8_t FToolMode = tdPencil5;
    TStylusSwitch FStylusSwitch = ssNib;

    void SetForegroundColor(uint32_t c);
    void SetBackgroundColor(uint32_t c);
    uint32_t foreground() const { return m_fg; }
    uint32_t background() const { return m_bg; }

    // Half width and half height of the brush outline at zoom z (1.0 = 100 %).
    sSize ghostSize(float zoom) const;
    void SetPenRadius(float radius);

    // Hands the brush to a document's renderer and stroke manager and the colours to the stroke;
    // false when the brush cannot be expressed in the engine's records.
    bool DispatchPaintParam(CPenRender5& render, CStrokeMngr5* mngr);
    // The brush into the stroke and into both engines of a document (stroke managers and
    // renderers), with the nib the brush paints with.
    bool DispatchPaintParam(TPaper& paper);
    // The stroke's gradation and screen tone follow the palette's switches.
    bool useGradation = false;
    bool useTone = false;
    // The gradient in use (the palette's current gradient); nullptr leaves documents on their own
    // default gradient and the common attributes of the profile.
    using TGradientSource = std::function<const CGradObj*()>;
    void setGradientSource(TGradientSource source) { m_gradSource = std::move(source); }
    // How the gradient tool lays the gradient out: the gradient's own attributes, or the common ones.
    SGradAttr gradientAttr() const;
    // The tone set whose current tone strokes paint through (the palette's); nullptr leaves
    // documents without one. Documents are handed the set itself: a tone picked between strokes
    // is the one the next stroke and its recording use.
    void setToneSet(const CToneMngr* tones);
    // The nib shape last dispatched.
    CPenShapeObj* penNibObj() const { return m_nib.get(); }

    // A document is going: the stroke, which outlives every document, lets go of the pixel
    // pipeline it painted through there, so that nothing reaches into the freed document.
    void releaseDocument(const TPaper& paper);

private:
    TStroke m_stroke;
    std::array<std::unique_ptr<TPaintParam>, kPaintModeCount> m_params;
    uint8_t m_lastBrushMode = pmPencil5;
    TBrushSource m_source;
    std::unique_ptr<CPenShapeObj> m_nib;
    TGradientSource m_gradSource;
    const CToneMngr* m_tones = nullptr;
    // The documents handed m_tones, so that none keeps it once the set is gone.
    std::vector<TPaper*> m_tonePapers;
    // The model's own copy of the gradient handed to documents: the set may drop the original
    // while a document still points at what it was given.
    std::unique_ptr<CColorSlotGroup> m_gradGroup;
    std::vector<uint8_t> m_gradBytes;
    uint32_t m_fg = kDefaultForeground;
    uint32_t m_bg = kDefaultBackground;
};
