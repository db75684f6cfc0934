// Tells the press a person makes from the presses a held key repeats. The X server repeats a held
// key as a release and a press that carry one time stamp; the platform marks both as repeats only
// when the press had already arrived as it read the release, which on a busy machine it often had
// not. The time stamps still tell: no person lets a key go and presses it in one millisecond.
#pragma once

#include <cstdint>
#include <vector>

class TKeyRepeats {
public:
    // A press of key at time (the window system's milliseconds), marked as a repeat or not by the
    // platform; true when it is the press a person made.
    bool Press(int key, uint64_t time, bool marked);
    void Release(int key, uint64_t time, bool marked);
    // The keys' releases are forgotten: the keyboard went to another program.
    void Clear() { FReleases.clear(); }

private:
    struct SRelease {
        int key = 0;
        uint64_t time = 0;
    };
    // The last release of each key that the platform did not mark as a repeat.
    std::vector<SRelease> FReleases;
};
