// An older event file played unattended into a document, as render mode plays it: loading, the
// first record that creates the document and every record after it until the end or a failure.
#include "brush/stroke.h"
#include "document/paper.h"
#include "fuzz/fuzz_input.h"
#include "playback/play_paper.h"
#include "playback/wpe_player.h"

namespace {

// Papers up to this edge keep each input fast enough for the fuzzer to move on. A stream may ask
// for up to 10000 on a side: that costs time in proportion, not coverage.
constexpr int32_t kLargestPaper = 512;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string path = fuzz::ScratchPath(".wpe");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    {
        TEventPacket probe;
        TEventChecker checker;
        bool protect = false;
        if (!probe.LoadFromFile(path, checker, protect)) return 0;
        if (checker.m_maxX > kLargestPaper || checker.m_maxY > kLargestPaper) return 0;
    }
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    if (!doc || !paper) return 0;
    TStroke stroke(0);
    CWpePlayback playback(*paper, stroke);
    bool refused = false;
    // The viewer plays protected streams too.
    if (playback.open(path, true, true, refused)) playback.playToEnd();
    return 0;
}
