// How starting the playback of an event file ended; the player and the document that loads the
// file for it share these.
#pragma once

enum eEvStartStat : int {
  ersOK = 0,
  ersErrOther = 1,
  ersErrFile = 2,
  ersErrQuery = 3,
  ersErrVersion = 4,
  ersErrProtected = 5,
};
