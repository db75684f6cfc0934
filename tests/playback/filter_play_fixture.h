// The filter tests' document as a render document, so that its recording can be exported and
// played back.
#pragma once

#include <memory>

#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tests/filters/filter_fixture.h"

struct PlayedFilterDoc : FilterDoc {
    std::unique_ptr<IRenderDocument> doc;

    bool begin(int32_t w, int32_t h, bool paint = true)
    {
        doc = CreatePaperRenderDocument(&paper);
        return doc && FilterDoc::begin(w, h, paint);
    }
};
