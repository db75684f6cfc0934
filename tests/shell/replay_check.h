// The recording of a document window saved and rendered unattended must give the picture the
// window shows, pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/ttc.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tests/shell/gui_fixture.h"

// Level-0 merged pixels of a window's document, colour only.
inline std::vector<uint32_t> MergedRGB(TDrawWindow* w)
{
    // Held until the copy is complete, because m refers to the document's own pixels rather than
    // to a snapshot of them.
    std::lock_guard lk(w->documentLock());
    const TTC& m = *w->document()->GetVRAM();
    std::vector<uint32_t> px;
    // Each factor is widened before the multiplication, so the product is not computed in 32 bits.
    px.reserve(size_t(m.Width()) * size_t(m.Height()));
    // Row by row from the top: in a picture 160 wide, pixel (5, 2) lands at index 2 * 160 + 5 =
    // 325.
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x) px.push_back(m.pixelAt(x, y)->all & 0x00FFFFFFu);
    return px;
}

// The recording of the window exported as name.ke5 and rendered unattended: the colour of every
// pixel of the rendered picture.
inline ::testing::AssertionResult RenderedRGB(GuiSession& s, TDrawWindow* w, const std::string& name,
                                              std::vector<uint32_t>& rendered)
{
    const std::string ke5 = s.dir + "/" + name + ".ke5";
    if (!w->exportEventFile(ke5, false)) return ::testing::AssertionFailure() << "no recording was written";
    SRenderOptions o;
    o.render = true;
    o.png = true;
    // The directory carries the name too, so renders under different names in one session keep
    // their output apart.
    o.outDir = s.dir + "/render_" + name;
    std::filesystem::create_directories(o.outDir);
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    const int code = RunRenderMode(*doc, o, ke5).code;
    if (code != kRenderDone) return ::testing::AssertionFailure() << "render ended with " << code;
    sablewick::DecodedImage img;
    if (sablewick::DecodePNG(o.outDir + "/" + name + ".png", img) != 0)
        return ::testing::AssertionFailure() << "no rendered picture";
    // Reached only once the picture has decoded; on an earlier failure the caller's vector stays
    // as it was.
    rendered.clear();
    // The top byte is dropped, as in MergedRGB, so 0xFF123456 and 0x80123456 both count as
    // 0x00123456.
    for (uint32_t p : img.pixels) rendered.push_back(p & 0x00FFFFFFu);
    return ::testing::AssertionSuccess();
}

// Exports and renders first, then reads the live pixels, so the window has to be settled before
// either and must not change in between.
inline ::testing::AssertionResult ReplaysAsLive(GuiSession& s, TDrawWindow* w, const std::string& name)
{
    if (!GuiSession::settle(w)) return ::testing::AssertionFailure() << "the window never settled";
    std::vector<uint32_t> rendered;
    if (::testing::AssertionResult r = RenderedRGB(s, w, name, rendered); !r) return r;
    // Vectors of unequal length also compare as different, so a wrong pixel count fails here too.
    if (rendered != MergedRGB(w)) return ::testing::AssertionFailure() << "the rendered picture differs";
    return ::testing::AssertionSuccess();
}

// The picture the window saves as PNG is the one its exported recording renders to.
inline ::testing::AssertionResult SavedPictureIsRendered(GuiSession& s, TDrawWindow* w, const std::string& name)
{
    if (!GuiSession::settle(w)) return ::testing::AssertionFailure() << "the window never settled";
    const std::string png = s.dir + "/" + name + "_saved.png";
    if (!w->savePaper(png, false)) return ::testing::AssertionFailure() << "the picture was not saved";
    sablewick::DecodedImage saved;
    if (sablewick::DecodePNG(png, saved) != 0) return ::testing::AssertionFailure() << "the saved picture is unreadable";
    std::vector<uint32_t> rendered;
    if (::testing::AssertionResult r = RenderedRGB(s, w, name, rendered); !r) return r;
    // Must come before the loop, which uses one index for both vectors.
    if (rendered.size() != saved.pixels.size()) return ::testing::AssertionFailure() << "the sizes differ";
    size_t differing = 0;
    // Each comparison adds 0 or 1. Only the saved side is masked here, since RenderedRGB has
    // already masked the other.
    for (size_t i = 0; i < rendered.size(); ++i) differing += (saved.pixels[i] & 0x00FFFFFFu) != rendered[i];
    if (differing != 0) return ::testing::AssertionFailure() << differing << " pixels differ";
    return ::testing::AssertionSuccess();
}
