// Where the packets of one kind lie in a recorded stream, for tests that damage them in place.
#pragma once

#include <cstdint>
#include <vector>

#include "events/event_mngr.h"

// Offsets of the packets (group, code) in the recorded stream.
inline std::vector<uint32_t> RecordedPacketsAt(const CEventMngr& m, uint8_t group, uint8_t code)
{
    std::vector<uint32_t> at;
    uint32_t p = 0;
    while (p < m.getTopEventPos()) {
        uint8_t h[2];
        if (m.readAt(p, h, 2) != 2) break;
        const int64_t len = m.getPacketLength({h[0], h[1]}, p + 2);
        if (len < 0) break;
        if (h[0] == group && h[1] == code) at.push_back(p);
        p += 2 + uint32_t(len);
    }
    return at;
}
