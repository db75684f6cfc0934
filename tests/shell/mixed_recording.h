// A recording of nearly every kind of event the player plays, made through a real document: strokes
// of the three engine generations, layers and a layer set, their modes, opacity and visibility, a
// merge, fills and flood fills, selections and what they cut, filters, layer turns and flips, a
// ruler, and a canvas that grows and is cropped. The playback tests of the window play it and
// compare with render mode.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "brush/stroke.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "document/paper_ruler.h"
#include "events/event_file.h"
#include "filters/core/filter_replay.h"
#include "playback/play_paper.h"
#include "tools/sample_session.h"

// A stroke of n samples at the document's current paint level.
inline bool PaintMixedStroke(TPaper& paper, TStroke& stroke, float x0, float y0, float x1, float y1, int n = 14)
{
    TFlowImage& flow = paper.getActiveFlow();
    const ePaintLevel level = paper.getActPaintLevel();
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        const float x = x0 + (x1 - x0) * t, y = y0 + (y1 - y0) * t + 3.0f * t * (1.0f - t);
        const float p = 0.3f + 2.4f * t * (1.0f - t);
        bool ok;
        if (level == PAINT_LEVEL_kV4)
            ok = i == 0 ? paper.eventStrokeBegin4(flow, stroke, x, y, p, true) : paper.eventStrokeAdd4(flow, stroke, x, y, p, true);
        else if (level == PAINT_LEVEL_kV5)
            ok = i == 0 ? paper.eventStrokeBegin5(flow, stroke, x, y, p, true) : paper.eventStrokeAdd5(flow, stroke, x, y, p, true);
        else
            ok = i == 0 ? paper.eventStrokeBegin2(flow, stroke, x, y, p, true)
                        : paper.EventStrokeAdd2(flow, stroke, x, y, p, true, nullptr);
        if (!ok) return false;
    }
    sBox box{0, 0, 0, 0};
    bool ok;
    if (level == PAINT_LEVEL_kV4)
        ok = paper.eventStrokeEnd4(flow, stroke, box, true);
    else if (level == PAINT_LEVEL_kV5)
        ok = paper.eventStrokeEnd5(flow, stroke, box, true);
    else
        ok = paper.EventStrokeEnd(flow, stroke, box, true);
    if (box.w > 0 && box.h > 0) paper.UpdateMergedImages(&box);
    return ok;
}

// Records the session and writes it to path; false (and which step) when a step was refused.
inline bool WriteMixedRecording(const std::string& path, std::string* failedStep = nullptr)
{
    TPaper* pp = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&pp);
    if (!doc) return false;
    TPaper& p = *pp;
    TStroke stroke(5);
    if (!BeginSampleDocument(p, stroke, "mixed", 96, 72)) return false;
    auto f = [&]() -> TFlowImage& { return p.getActiveFlow(); };
    auto level = [&](ePaintLevel l) { return p.switchPaintLevel(l); };
    const sFPos star[] = {{48, 2}, {60, 60}, {4, 24}, {92, 24}, {36, 60}};
    const SFilterTarget target{&p, nullptr, &p.getActiveFlow()};
    const struct {
        const char* what;
        std::function<bool()> run;
    } steps[] = {
        {"stroke 5", [&] { return PaintSampleStroke(p, stroke, {0x00C03020, 9.0f, 5, 20, 90, 25, 8}, 30); }},
        {"stroke 5 thin", [&] { return PaintSampleStroke(p, stroke, {0x002090E0, 3.0f, 10, 60, 85, 10, -6}, 25); }},
        {"layer", [&] { return p.eventLayerAdd(f(), 1, 96, 72, LM_STD, 255, true, true); }},
        {"stroke 2", [&] { stroke.SetDrawColor(0x0040A040); return level(PAINT_LEVEL_kV2) && PaintMixedStroke(p, stroke, 8, 8, 80, 60); }},
        {"stroke 4", [&] { stroke.SetDrawColor(0x00A04040); return level(PAINT_LEVEL_kV4) && PaintMixedStroke(p, stroke, 80, 8, 10, 66); }},
        {"level 5 again", [&] { return level(PAINT_LEVEL_kV5); }},
        {"mode", [&] { return p.EventLayerMode(1, LM_MUL, true); }},
        {"opacity", [&] { return p.EventLayerTrans(1, 180, true); }},
        {"rect", [&] { return p.eventFillRect(f(), 1, {6.25f, 5.5f}, {30.75f, 20}, true, true); }},
        {"star", [&] { return p.eventFillPolygon(f(), 1, star, 5, true); }},
        {"flood", [&] { return p.eventFloodFill(f(), 0, {40, 40}, false, false, true, 0, 30); }},
        {"select", [&] { return p.eventSelectEllipse(f(), 1, 1, {12.5f, 8.5f}, {70, 60}, matNew, true); }},
        {"erase selected", [&] { return p.eventLayerDeleteWithMask(1, 0x00FFFFFF, true, true); }},
        {"deselect", [&] { return p.eventSelectDelete(f(), 1, true); }},
        {"grayscale", [&] { return ReplayFilterGrayscale(target, 0, true); }},
        {"blur", [&] { return ReplayFilterBlur(target, 0, true, true); }},
        {"mirror", [&] { return p.eventLayerFlipLR(f(), 1, true); }},
        {"quarter", [&] { return p.eventLayerRotate90(f(), 0, true, true); }},
        {"ruler", [&] { return p.Rulers().eventCreateParallelRuler(true); }},
        {"set", [&] { return p.eventLayersetCreate(2, LM_STD, "set", true); }},
        {"merge down", [&] { return p.EventLayerCombLower(f(), 1, true); }},
        {"canvas", [&] { return p.eventEditResize(f(), 110, 80, pgType(4), 1, true); }},
        {"crop", [&] { return p.eventEditCrop(f(), p.ActiveLayer(), {3, 4, 100, 70}, true, 1); }},
        {"stroke after", [&] { return PaintSampleStroke(p, stroke, {0x00000000, 6.0f, 40, 2, 42, 66, 5}, 20); }},
    };
    for (const auto& s : steps) {
        if (!s.run()) {
            if (failedStep) *failedStep = s.what;
            return false;
        }
    }
    return ExportEventFile(path, doc->fileDocument(), true, 0, -1, true);
}
