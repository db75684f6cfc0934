#include "shell/key_repeats.h"

#include <algorithm>

bool TKeyRepeats::Press(int key, uint64_t time, bool marked)
{
    const auto it = std::find_if(FReleases.begin(), FReleases.end(), [key](const SRelease& r) { return r.key == key; });
    return !marked && !(it != FReleases.end() && it->time == time);
}

void TKeyRepeats::Release(int key, uint64_t time, bool marked)
{
    // A release marked as a repeat is followed by the press it belongs to, marked as well.
    if (marked) return;
    const auto it = std::find_if(FReleases.begin(), FReleases.end(), [key](const SRelease& r) { return r.key == key; });
    if (it != FReleases.end()) it->time = time;
    else FReleases.push_back({key, time});
}
