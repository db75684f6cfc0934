// Render mode for older event files: the stream plays through the older interpreter as fast as
// it can, and its protected copy is the stream again, locked.
#include <cerrno>
#include <filesystem>
#include <string>

#include "brush/stroke.h"
#include "document/paper.h"
#include "image/ttc.h"
#include "playback/render_mode.h"
#include "playback/render_mode_run.h"
#include "playback/wpe_player.h"

int RunRenderModeWPE(TPaper& paper, const std::string& path, const std::string& readFrom, const SRenderOptions& options,
                     const std::string& base, const int& stopCode, SRenderReport& report)
{
    TStroke stroke(0);
    CWpePlayback playback(paper, stroke);
    bool refused = false;
    if (!playback.open(readFrom, options.render, options.viewer, refused)) {
        if (refused) {
            report.messages.push_back(path + ": the recording is protected; render mode does not play it");
            return kRenderProtected;
        }
        if (stopCode != 0) return kRenderBad;
        report.messages.push_back(path + ": not an older event file, or a damaged one");
        return kRenderBad;
    }
    const bool ended = playback.playToEnd();
    report.steps = playback.wpeCount();
    if (stopCode != 0) return kRenderBad;
    if (!ended) {
        report.messages.push_back(path + ": damaged recording: playback failed after " + EventCountText(report.steps));
        return kRenderBad;
    }

    if (options.bmp || options.jpeg || options.png) paper.makeMergedImage();
    const bool outputsWritten = WriteRenderOutputs(paper.GetVRAM(), paper.PaperDPI(), paper.isVisCanvasColor(),
                                                   paper.CanvasColor(), playback.eventCounts(), options, base, report);

    bool saved = true;
    if (!options.viewer) {
        // Named by the first name it may take until the write says which one it took.
        std::string name = ProtectedCopyNames(base, ".wpe", path)();
        TEventPacket& packet = playback.packet();
        packet.PushEventFin();
        if (packet.EventNum() < kWpeLockMinRecords) {
            // Its sixteen lock markers need a stream of some length to spread through.
            saved = false;
            report.messages.push_back("cannot write the protected copy " + name +
                                      ": the recording is too short to be protected (fewer than " +
                                      std::to_string(kWpeLockMinRecords) + " records)");
        } else {
            errno = 0;
            saved = packet.SaveToFile({ProtectedCopyNames(base, ".wpe", path), name}, true);
            if (saved)
                report.protectedCopy = name;
            else
                report.messages.push_back(CannotWriteLine("the protected copy " + name, errno));
        }
    }
    if (stopCode != 0) return kRenderBad;
    return saved && outputsWritten ? kRenderDone : kRenderCopyFailed;
}
