// The tool palette's state that documents read while they are painted on: the current tool, the
// stroke with its drawing colours, and the pencil brush of the current engine. Headless: the
// palette's window, its panes and its presets come with the palette itself.
#pragma once

#include <cstdint>
#include <memory>

#include "brush/paint_param.h"
#include "brush/stroke.h"
#include "brush/tool_model.h"
#include "image/geometry.h"

class CPenRender5;
class CStrokeMngr5;
class TPaper;

// Drawing colours of a fresh palette: black on white (0xAARRGGBB words, alpha unused).
inline constexpr uint32_t kDefaultForeground = 0x00000000u;
inline constexpr uint32_t kDefaultBackground = 0x00FFFFFFu;

class TToolFormModel {
public:
    TToolFormModel();
    TToolFormModel(const TToolFormModel&) = delete;
    TToolFormModel& operator=(const TToolFormModel&) = delete;

    TStroke& stroke() { return m_stroke; }
    const TStroke& stroke() const { return m_stroke; }
    // The brush of the current tool (the newest engine's pencil).
    TPaintParam& aliasParam() { return *m_pencil; }
    const TPaintParam& aliasParam() const { return *m_pencil; }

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

    // A document is going: the stroke, which outlives every document, lets go of the pixel
    // pipeline it painted through there, so that nothing reaches into the freed document.
    void releaseDocument(const TPaper& paper);

private:
    TStroke m_stroke;
    std::unique_ptr<TPaintParam> m_pencil;
    uint32_t m_fg = kDefaultForeground;
    uint32_t m_bg = kDefaultBackground;
};
