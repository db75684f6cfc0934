#pragma once
// The program-wide warning routine. Every warning of the image core and the document goes
// through ShowWarningMessage; the user-interface layer installs the modal box later, until then
// (and in tests) warnings go to a headless sink.
//
// In render and viewer mode nobody is there to close a box: a warning ends the playback of the
// active document window with result code 10 instead of showing anything.

#include <functional>
#include <string>
#include <string_view>

enum class eWarningMode {
    wmInteractive,  // a box is shown and the call returns when it is closed
    wmRender,       // unattended playback from the command line
    wmViewer,       // playback-only viewer
};

// Result code with which a warning ends playback in render or viewer mode.
inline constexpr int kWarningPlaybackResult = 10;

// Shows the text (UTF-8). Returns when the box is closed; in render or viewer mode shows nothing
// and ends playback with kWarningPlaybackResult. errno is as it was before.
void ShowWarningMessage(std::string_view text);

void SetWarningMode(eWarningMode mode);
eWarningMode GetWarningMode();

// The box of interactive mode. Default (empty function): the text is written to stderr.
using WarningBoxFn = std::function<void(std::string_view text)>;
void SetWarningBox(WarningBoxFn box);

// Ends the playback of the active document window with the given result code; installed by the
// event player. Without one, a warning in render or viewer mode is only recorded.
using PlaybackStopFn = std::function<void(int resultCode)>;
void SetPlaybackStop(PlaybackStopFn stop);

// Number of warnings raised so far (after collapsing) and the text of the last one; the
// render-mode driver reports them and tests check them.
int WarningCount();
std::string LastWarningText();
void ResetWarningLog();

// One failing command raises one warning. While a batch is open on this thread, the first
// occurrence of each text is raised and repeats of it are swallowed, so a command that fails to
// commit a thousand blocks shows the message once. Batches nest; only the outermost one resets.
class CWarningBatch {
public:
    CWarningBatch();
    ~CWarningBatch();
    CWarningBatch(const CWarningBatch&) = delete;
    CWarningBatch& operator=(const CWarningBatch&) = delete;

    // Whether any warning (shown or swallowed) was raised on this thread while the batch was open.
    bool raised() const;

private:
    int startSeq_;
};

// One job, one box: while a gather is open on this thread, warnings are kept instead of shown
// (each text once), and when the outermost gather closes they are raised as one warning, a line
// each (the first kGatheredLines of them). Opening a file damaged in five hundred places is one
// message, not five hundred boxes.
class CWarningGather {
public:
    CWarningGather();
    ~CWarningGather();
    CWarningGather(const CWarningGather&) = delete;
    CWarningGather& operator=(const CWarningGather&) = delete;

    static constexpr int kGatheredLines = 8;
};
