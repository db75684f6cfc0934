// The event frame's layout: whatever brush a recording plays, every row, switch and curve the
// frame shows lies within the 260 x 420 the option pane is held at while a window plays, and no
// two of them overlap.
#include "palette/ui/frame_opt_event.h"

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLabel>

#include "brush/paint_param.h"
#include "brush/tool_model.h"
#include "tests/qt_app.h"

namespace {

TEST(EventFrameLayout, EveryModesRowsFitThePaneHeldForPlayback)
{
    TestApp();
    TFrameOptEvent f(nullptr, {});
    ASSERT_EQ(f.size(), QSize(260, 420));
    int most = 0;
    for (int mode = 0; mode < kPaintModeCount; ++mode) {
        TPaintParam p{uint8_t(mode)};
        f.updateParam(EventFrameValues(p), true, true);
        std::vector<QRect> groups;
        int rows = 0;
        for (QWidget* c : f.findChildren<QWidget*>()) {
            if (!c->isVisibleTo(&f)) continue;
            const QRect r(c->mapTo(&f, QPoint(0, 0)), c->size());
            EXPECT_TRUE(f.rect().contains(r)) << "mode " << mode << ": " << c->metaObject()->className();
            if (qobject_cast<QGroupBox*>(c)) groups.push_back(r);
        }
        for (size_t i = 0; i < groups.size(); ++i)
            for (size_t j = i + 1; j < groups.size(); ++j) EXPECT_FALSE(groups[i].intersects(groups[j])) << mode;
        for (const char* caption : {"最大半径", "最小半径", "不透明度", "ブラシ間隔", "のばし効果", "ぼかし効果",
                                    "影響距離", "ぼかし強度", "露出量"})
            rows += f.valueLabel(caption) != nullptr;
        most = std::max(most, rows);
    }
    // The watercolour brushes show all seven rows: the tallest the frame has to hold.
    EXPECT_EQ(most, 7);
}

}  // namespace
