// An event file played unattended into a document, as render mode plays it: loading, the start
// checks and every step until the end, an error or a warning that stops the run.
#include <cmath>
#include <cstring>
#include <vector>

#include "events/event_file.h"
#include "events/event_mngr.h"
#include "fuzz/fuzz_input.h"
#include "playback/play_paper.h"
#include "playback/player.h"

namespace {

// Papers up to this edge, and pen positions this far around them, keep each input fast enough for
// the fuzzer to move on. A user may ask for more: it costs time, not coverage, and a stroke between
// far-off points lays dabs all the way (the brush engine's own bounds decide how many).
constexpr int32_t kLargestPaper = 512;
constexpr float kFarthestPoint = 4.0f * kLargestPaper;

float F32(const uint8_t* b)
{
    const uint32_t v = uint32_t(fuzz::LeI32(b));
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

// Whether every document creation and every pen position in the stream is one the fuzzer can
// afford; a stream it cannot walk is left to the player to refuse.
bool Affordable(const CEventMngr& m)
{
    uint32_t p = 0;
    std::vector<uint8_t> payload;
    while (p < m.getTopEventPos()) {
        uint8_t h[2];
        if (m.readAt(p, h, 2) != 2) return true;
        const int64_t len = m.getPacketLength({h[0], h[1]}, p + 2);
        if (len < 0 || len > int64_t(m.getTopEventPos())) return true;
        payload.resize(size_t(len));
        if (len > 0 && m.readAt(p + 2, payload.data(), uint32_t(len)) != uint32_t(len)) return true;
        if (h[0] == 2 && (h[1] == 0 || h[1] == 8) && len >= 16) {
            for (int k = 0; k < 4; ++k)
                if (fuzz::LeI32(payload.data() + 4 * k) > kLargestPaper) return false;
        }
        if (h[0] == 17 || h[0] == 18) {
            for (size_t at = 0; at + 12 <= payload.size(); at += 12) {
                const float x = F32(payload.data() + at), y = F32(payload.data() + at + 4);
                if (!(std::fabs(x) <= kFarthestPoint && std::fabs(y) <= kFarthestPoint)) return false;
            }
        }
        p += 2 + uint32_t(len);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string path = fuzz::ScratchPath(".ke5");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    if (!doc) return 0;
    CEventMngr& mngr = doc->playEventMngr();
    if (LoadEventFile(path, &mngr) != kEvFileOk || !Affordable(mngr)) return 0;

    int stopCode = 0;
    SetWarningMode(eWarningMode::wmRender);
    SetPlaybackStop([&stopCode](int code) { stopCode = code; });
    CEventPlayer player(mngr, *doc);
    player.setRenderMode(true, false);
    if (player.startPlaying() == ersOK && stopCode == 0) {
        // As render mode plays a recording of the newest engine: at the newest paint level.
        if (mngr.fileVersion >= 32) doc->startPaintModeKV5();
        player.setPlayWait(false);
        eEvPlayStat r;
        do {
            r = player.playEventSingle();
        } while (r == epsContinue && stopCode == 0);
        if (r == epsEnd && stopCode == 0 && !mngr.fileProtected) player.startRecordingContinue(false);
    }
    SetPlaybackStop(nullptr);
    SetWarningMode(eWarningMode::wmInteractive);
    return 0;
}
