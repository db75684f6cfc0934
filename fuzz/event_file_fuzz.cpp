// Loading an event file into a recorder, as playback does before it starts; a stream that loads
// is walked packet by packet as the player's check walks it.
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::QuietWarnings();
    static const std::string path = fuzz::ScratchPath(".ke5");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    CEventMngr mngr(nullptr);
    if (!mngr.start(16, 16)) return 0;
    if (LoadEventFile(path, &mngr) == kEvFileOk) mngr.walkPackets(0, mngr.getTopEventPos());
    return 0;
}
