// What the selection commands of the document share: resolving mask indexes, recording the
// undo step of a mask command, and packing the selection switches as events and undo steps
// store them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "document/mask_data.h"
#include "document/undo_data.h"

class CEventMngr;
class TChannel;
class TPaper;

// A negative mask index means the active mask.
int32_t ResolveMaskIndex(const TPaper& paper, int32_t midx);

// (enable << 16) | visible, as the switch events and their undo steps carry them.
int32_t PackMaskState(bool enable, bool visible);

// One mask step of command cn: layerIdx names the layer it is filed under, p1..p3 are its
// second to fourth values, obj a mask the step keeps (freed when the push fails), ref a mask
// that stays in the list. A step that cannot be pushed drops all undo and redo, so that the
// recorded events and the undo steps never go out of step.
bool PushMaskStep(TPaper& paper, udCmdName cn, int32_t layerIdx, int32_t p1, int32_t p2, int32_t p3,
                  std::unique_ptr<CMaskData> obj = nullptr, CMaskData* ref = nullptr);

// What a recording stores of a selection drawn in ch over size: the rectangle of its non-zero
// pixels (empty when none) and their bytes, row by row.
void CutSelectionChannel(const TChannel& ch, const sSize& size, sRect& rect, std::vector<uint8_t>& bytes);

// An event recorded ahead of its command. Commands that add a mask or activate one not there yet
// record first, so that the status records in front of the event describe the document as the
// command found it (playback activates their mask before it runs the event); the event is taken
// back unless the command commits.
class CEventAhead {
public:
    // record writes the event; nothing is recorded without undo or while not recording.
    template <class Record>
    CEventAhead(CEventMngr* m, bool undo, Record&& record) : m_(Recording(m, undo) && record() ? m : nullptr)
    {
    }
    ~CEventAhead();
    CEventAhead(const CEventAhead&) = delete;
    CEventAhead& operator=(const CEventAhead&) = delete;
    void commit() { m_ = nullptr; }

private:
    static bool Recording(const CEventMngr* m, bool undo);
    CEventMngr* m_;
};
