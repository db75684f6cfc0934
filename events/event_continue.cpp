// Recording on behind a stream that came from elsewhere: the events of a loaded document or of a
// finished playback stay, and the next edit is recorded after them.
#include "events/event_mngr.h"

bool CEventMngr::continueRecording() {
  if (curStatus == esNothing) curStatus = esEnd;
  if (curStatus != esEnd) return false;
  // The status records written into the stream describe the recording it came from; the next
  // event must write the present ones again.
  evEnbStat = {};
  fileLoaded = true;
  mapPenShapeObj.clear();
  mapToneObj.clear();
  SEventHdr last;
  if (getLastEventHdr(last) && last.group == 2 && last.code == 255) {
    if (!removeEventFin()) return false;
  }
  curStatus = esRecording;
  return true;
}
