// A sample document behind a tool option frame: it answers the frame's questions about the
// window with the document and does nothing for the transform commands, which these tests leave
// alone.
#pragma once

#include <memory>

#include "brush/stroke.h"
#include "document/paper.h"
#include "palette/transform_ruler_values.h"
#include "playback/play_paper.h"
#include "tools/sample_session.h"

struct SSampleOptionWindow : IToolOptionWindow {
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    TStroke stroke{5};
    // False where the sample document could not be begun.
    bool begun = false;
    explicit SSampleOptionWindow(const char* name) { begun = BeginSampleDocument(*paper, stroke, name, 200, 150); }
    TPaper* optionPaper() const override { return paper; }
    bool optionPlaying() const override { return false; }
    bool transformParam(eTransformType, float, float, float) override { return false; }
    bool setPerspectiveRatio(int32_t) override { return false; }
    bool TransformFlipLR() override { return false; }
    bool TransformFlipTB() override { return false; }
    bool transformEnd(bool) override { return false; }
    void changeTransformParamStart() override {}
    void changeTransformParamEnd() override {}
    void setIsRulerEditing(bool) override {}
    void rulerRedraw() override {}
    void optionModified() override {}
};
