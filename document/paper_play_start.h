// Starting playback reaches the player, which lives above the document: the player installs the
// routine that starts playing a document's loaded events.
#pragma once

#include <functional>

#include "events/event_start_stat.h"

class TPaper;

using PaperPlayStarter = std::function<eEvStartStat(TPaper&)>;
// Replaces the routine for the process; an empty one makes every start fail with ersErrOther.
void SetPaperPlayStarter(PaperPlayStarter starter);
