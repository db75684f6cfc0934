// The panes' small glyph buttons show their glyphs whole: an 18 x 16 button shows only the middle
// 16 x 14 of a 24 x 24 glyph, so the glyphs those buttons use keep their ink and halo inside it.
#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>

#include "controls/glyph_manager.h"
#include "controls/ui/item_picker.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/ruler_pane.h"
#include "tests/qt_app.h"

namespace {

TEST(PaneGlyphButtons, EveryGlyphShowsWholeOnItsButton)
{
    TestApp();
    const struct {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    } panes[] = {
        {"swatch", [] { return std::make_unique<TSwatchPane>(); }},
        {"brush", [] { return std::make_unique<TBrushPane>(); }},
        {"nib", [] { return std::make_unique<TPenNibPane>(); }},
        {"layer", [] { return std::make_unique<TLayerPane>(SPaneHooks{}); }},
        {"mask", [] { return std::make_unique<TMaskPane>(SPaneHooks{}); }},
        {"ruler", [] { return std::make_unique<TRulerPane>(SPaneHooks{}); }},
    };
    int buttons = 0;
    for (const auto& p : panes) {
        const std::unique_ptr<QWidget> pane = p.make();
        pane->resize(210, 96);
        pane->show();
        QApplication::processEvents();
        // The pickers carry no meta-object of their own: the glyph buttons are told apart by type.
        for (QWidget* w : pane->findChildren<QWidget*>()) {
            auto* b = dynamic_cast<TkVGlyphButton*>(w);
            if (b == nullptr || b->size() != QSize(18, 16)) continue;
            SCOPED_TRACE(::testing::Message() << p.name << " pane, glyph " << int(b->GlyphType()));
            ++buttons;
            // The glyph lies centred on the icon part, which the frame surrounds.
            const QRect icon = b->IconRect();
            const int32_t ox = icon.left() + (icon.width() - kGlyphSide) / 2;
            const int32_t oy = icon.top() + (icon.height() - kGlyphSide) / 2;
            // The look the button shows now: the document panes start their buttons greyed.
            const TGlyphState shown = b->isEnabled() ? gsNone : gsDisabled;
            for (TGlyphState s : {gsNone, gsActive, gsDisabled}) {
                const TMemoryGraphic& glyph = GlyphManager().GetGlyphs(b->GlyphType(), s);
                int32_t outside = 0, inked = 0, wrong = 0;
                for (int32_t y = 0; y < kGlyphSide; ++y)
                    for (int32_t x = 0; x < kGlyphSide; ++x) {
                        const TColor32 g = glyph.GetPixel(x, y);
                        if (g.a == 0) continue;
                        if (!icon.contains(ox + x, oy + y)) {
                            ++outside;
                            continue;
                        }
                        // Solid ink shows as it is on the button.
                        if (s == shown && g.a == 255) {
                            ++inked;
                            const TColor32 on = b->Image().GetPixel(ox + x, oy + y);
                            wrong += (on.bgra & 0xFFFFFFu) != (g.bgra & 0xFFFFFFu);
                        }
                    }
                EXPECT_EQ(outside, 0) << "state " << int(s);
                if (s == shown) {
                    EXPECT_GT(inked, 10);
                    EXPECT_EQ(wrong, 0);
                }
            }
        }
    }
    // New and delete on five panes, the layer pane's set and protect, the ruler pane's edit and delete.
    EXPECT_EQ(buttons, 14);
}

}  // namespace
