// Playback of a loaded event stream into a new document, one event (or one stroke sample) per
// step. The document window drives it from its timer; render mode drives it in a loop through
// the same step. The player reads each packet whole and bounded by the stream before any handler
// sees it, so a damaged stream ends a step as an error and never reads past its end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "brush/tone_mngr.h"
#include "events/event_code.h"
#include "events/event_mngr.h"
#include "events/event_start_stat.h"
#include "playback/play_target.h"

class TStroke;
class EvReader;


enum eEvPlayStat : int { epsContinue = 0, epsWait = 1, epsEnd = 2, epsError = 3 };

// What the window refreshes after a step.
enum eEvPlayUpdt : uint16_t {
  updtRefresh = 1u << 0,
  updtPreview = 1u << 1,
  updtCaption = 1u << 2,
  updtAnts = 1u << 3,
  updtLayerWin = 1u << 4,
  updtSelectWin = 1u << 5,
  updtRulerWin = 1u << 6,
  updtRulerImage = 1u << 7,
  updtPenMtdWin = 1u << 8,
  updtPenShpWin = 1u << 9,
  updtSize = 1u << 10,
};

// Start-result text (UTF-8).
const char* GetStartStatText(eEvStartStat stat);

// ".ke5" for 48 and above, ".ke4" for 32..47, ".ke3" for 16..31, ".kes" below.
const char* EventFileExtOfVersion(int version);

// Walks the recorded stream of mngr: the mask bits of every flags record are set (on) or cleared,
// or, with query true on entry, query answers whether any record has one. False when the stream
// is empty or cannot be walked to its end (an unknown packet is shown in a warning).
bool WalkEventStreamFlags(CEventMngr& mngr, bool on, bool& query, uint16_t mask);
// The same with the protect bit: what a protected export and render mode's copy write.
bool SetEventStreamProtect(CEventMngr& mngr, bool on, bool& query);

class CEventPlayer {
 public:
  static constexpr uint16_t kProtectBit = 0x8000;

  CEventPlayer(CEventMngr& mngr, IEventPlayTarget& target);
  ~CEventPlayer();
  CEventPlayer(const CEventPlayer&) = delete;
  CEventPlayer& operator=(const CEventPlayer&) = delete;

  // Render mode refuses protected recordings (viewer mode plays them) and shows no boxes.
  void setRenderMode(bool render, bool viewer) { renderMode = render, viewerMode = viewer; }

  eEvStartStat startPlaying();
  eEvPlayStat playEventSingle();
  eEvPlayStat playStrokeToEnd();

  bool isPlaying() const { return mngr.curStatus == esPlaying; }
  bool isPlayPaused() const { return isPlaying() && mngr.evEnbStat.has(enbPlayPause); }
  void setPlayPause(bool on) { on ? mngr.evEnbStat.set(enbPlayPause) : mngr.evEnbStat.clear(enbPlayPause); }
  void setPlayWait(bool on) { on ? mngr.evEnbStat.set(enbPlayWait) : mngr.evEnbStat.clear(enbPlayWait); }
  // Percent of the events played; 0 for a stream without events.
  float getPlayProgress() const;
  uint8_t getPlayFileVersion(std::string& ext) const;
  int getRecordedVersion() const;

  // Sets or clears the protect bit in every flags record (query false), or answers in query
  // (true on entry) whether any record has it; false when the stream cannot be walked.
  bool setEventProtect(bool on, bool& query);
  bool startRecordingContinue(bool load);

  // Walks the stream; mask bits of every flags record are set, cleared or queried.
  bool walkStreamFlags(bool on, bool& query, uint16_t mask);

  uint16_t playUpdt = 0;
  SEventHdr playEventHdr;
  TStroke& playStroke() { return *stroke; }
  // Events closed so far by kind; each event is counted once, when it closes.
  const std::array<uint32_t, kEventCodeCount>& eventCounts() const { return counts; }
  uint32_t playedEvents() const { return mngr.playEventCnt; }
  // The kinds of the events closed by the last step (or stroke completion), in order; the event
  // list of the palette shows them.
  const std::vector<TEventCode>& closedKinds() const { return closed; }
  // A stroke begun in the document ends there, as far as it was played (playback gave up on it).
  void endStrokeInDocument();

 private:
  using Payload = std::vector<uint8_t>;

  // Frees the stroke after the document has let go of it.
  void dropStroke();
  bool playPacket(SEventHdr& hdr);
  bool playToEvent(SEventHdr& hdr);
  eEvPlayStat playStep(SEventHdr& hdr);
  eEvPlayStat playStrokeStep();
  bool closePlayedEvent();
  bool readPacket(SEventHdr hdr, uint32_t at, Payload& out) const;
  bool dispatch(SEventHdr hdr, const Payload& p);

  bool readStatusRecord(uint8_t code, const Payload& p);
  bool readTrgtObj(const Payload& p);
  bool readEvFlags(const Payload& p);
  bool readPenRecord(uint8_t code, const Payload& p);
  bool readNibObject(uint8_t code, const Payload& p);
  bool readNibID(uint8_t code, const Payload& p);
  bool readToneObj(const Payload& p);
  bool readToneID(const Payload& p);
  bool readGradGroup(const Payload& p);

  bool playDocumentEvent(uint8_t code, const Payload& p);
  bool playLayerEvent(uint8_t code, const Payload& p);
  bool playLayerGroupEvent(uint8_t code, const Payload& p);
  bool playLayersetEvent(uint8_t code, const Payload& p);
  bool playImageEvent(uint8_t code, const Payload& p);
  bool playRulerEvent(uint8_t code, const Payload& p);
  bool activateTargetLayer();
  void giveTransparencyLock(bool lock);
  bool layerStatusEvent(uint8_t code, const Payload& p);

  // Selection commands (group 10) and selection images (group 13), player_select.cpp.
  bool playSelectEvent(uint8_t code, const Payload& p);
  bool playAlphaEvent(uint8_t code, const Payload& p);

  // The end of an alpha image's fixed part (the stored rectangle and the three lengths, which must
  // leave r at fixedLen) and its stored bytes, unpacked into plane; false for a damaged record,
  // whose rectangle does not hold exactly the raw bytes or claims more than the largest paper.
  static bool readAlphaPlane(EvReader& r, const Payload& p, size_t fixedLen, sRect& rect, std::vector<uint8_t>& plane);
  // ---- text (player_text.cpp) ----
  bool readTextData(const Payload& p);
  bool readTextOutline(const Payload& p);
  bool playTextEvent(uint8_t code, const Payload& p);
  // Fills (group 6), fill and wand regions (group 13 codes 0 to 5), and the alpha, cut and split
  // commands of groups 4 and 10 (player_fill.cpp).
  bool playFillEvent(uint8_t code, const Payload& p);
  bool playFillAlphaEvent(uint8_t code, const Payload& p);
  bool playFillLayerCmd(uint8_t group, uint8_t code, const Payload& p);
  // Recordings of some older versions fill their gradient from the background to the draw colour.
  void getPlayGradGroup();

  bool playStrokeBegin(uint8_t code, int penVersion, const Payload& p);
  bool readStrokePoints(uint8_t count, bool last, const Payload& p);
  // Samples played, -1 when the document refused one.
  int playStrokePoints(uint32_t first, uint32_t count);
  void playStrokeEnd();
  void setupShapeStroke();

  void clearPlayMaps();

  // ---- image commands and free transforms (player_transform.cpp) ----
  // Group 2's canvas, crop, image-size, turn and flip events, group 4's layer turns, zooms and
  // flips, and the free transforms of groups 4 and 10.
  bool playEditCommand(uint8_t code, const Payload& p);
  bool playLayerImageCommand(uint8_t code, const Payload& p);
  bool playFreeTransform(uint8_t group, uint8_t code, const Payload& p);

  // ---- filters (play_filter.cpp) ----
  bool playFilterEvent(uint8_t group, uint8_t code, const Payload& p);
  bool playFilterWords(uint8_t group, uint8_t code, int32_t layer, const Payload& p);
  bool playFilterComplex(uint8_t code, int32_t layer, const Payload& p);
  bool playFilterFloor(int32_t layer, const uint8_t* param, uint32_t len);
  // The transparency lock a recorded filter runs with: the layer's, from version 2.07 on.
  bool getAlphaProtect(int32_t layer) const;
  void noteEventHeader(SEventHdr hdr);

  CEventMngr& mngr;
  IEventPlayTarget& target;
  bool renderMode = false, viewerMode = false;
  std::unique_ptr<TStroke> stroke;
  int strokeEngine = 5;
  uint32_t strokeCnt = 0, playStrokeCnt = 0;
  SEvStrokePoint strokeList[16];
  // Nib images met in the stream, indexed through mngr.mapPenShapeObj.
  struct NibImage {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> pixels;
  };
  std::vector<NibImage> nibList;
  // The tones and patterns met in the stream, indexed through mngr.mapToneObj; the document
  // paints through them while it plays.
  CToneMngr playToneMngr;
  Payload colorRange;
  Payload imageObj[2];
  SEventHdr eventHdr;  // the event's own packet (its first packet outside the status groups)
  bool eventHdrSeen = false;
  std::array<uint32_t, kEventCodeCount> counts{};
  std::vector<TEventCode> closed;
};
