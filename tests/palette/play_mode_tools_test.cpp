// Play mode takes the grabber (or keeps the zoom) and gives the pen end in use its tool back.
#include "palette/play_mode_tools.h"

#include <gtest/gtest.h>

#include "palette/tool_form_model.h"
#include "palette/tool_selection.h"

namespace {

TEST(PlayModeTools, TheGrabberWhilePlayingAndTheToolOfThePenEndInUseAfterwards)
{
    const struct {
        TStylusSwitch end;
        TToolDetail before;
        TToolDetail during;  // chosen by the person while playing (or the grabber given)
        TToolDetail nextPlay;
    } cases[] = {
        {ssNib, tdWaterColor5, tdGrabberPosition, tdGrabberPosition},
        {ssTail, tdEraser5, tdGrabberPosition, tdGrabberPosition},
        {ssNib, tdAirBrush5, tdZoom, tdZoom},
        {ssTail, tdSeedEraser, tdZoom, tdZoom},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.before));
        TToolFormModel model;
        TToolSelection sel(model);
        TPlayModeTools play(sel);
        sel.setStylus(c.end);
        sel.setToolMode(c.before);
        play.SetPlayMode(true);
        EXPECT_TRUE(play.isPlay());
        EXPECT_EQ(sel.toolMode(), tdGrabberPosition);
        if (c.during != tdGrabberPosition) sel.setToolMode(c.during);
        play.SetPlayMode(true);  // entering again changes nothing
        EXPECT_EQ(sel.toolMode(), c.during);
        play.SetPlayMode(false);
        EXPECT_EQ(sel.toolMode(), c.before);
        // The next playback takes the tool of play mode last used.
        play.SetPlayMode(true);
        EXPECT_EQ(sel.toolMode(), c.nextPlay);
        play.SetPlayMode(false);
        EXPECT_EQ(sel.toolMode(), c.before);
    }
}

}  // namespace
