// The drawing-event recorder of one document: a byte stream kept in equal fixed-size segments,
// written packet by packet, cut back and restored by undo and redo of events, and preceded by
// status records that make every event self-describing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "events/event_records.h"
#include "events/event_source.h"
#include "events/map_dd.h"
#include "image/geometry.h"
#include "image/ring_buf.h"
#include "image/streams.h"

// Gives a segment's memory back to the pool it came from.
struct SMemSegFree {
  size_t bytes = 0;
  void operator()(uint8_t* p) const;
};

// One segment of the stream. Its memory comes from the pool the images' blocks come from: a
// recording that holds a picture (an opened file, a paste) takes hundreds of segments at once,
// and those of the document closed before are taken again without the system clearing fresh
// pages for them.
class CMemSeg {
 public:
  CMemSeg() = default;
  ~CMemSeg() { freeBuf(); }
  CMemSeg(const CMemSeg&) = delete;
  CMemSeg& operator=(const CMemSeg&) = delete;

  bool alloc(uint32_t size);
  void freeBuf();
  bool isValid() const { return buffer != nullptr; }
  uint32_t writeData(const void* src, uint32_t ofs, uint32_t len);
  uint32_t readData(uint32_t ofs, void* dst, uint32_t len) const;

  std::unique_ptr<uint8_t[], SMemSegFree> buffer;
  uint32_t length = 0;
};

enum eEvStat : uint8_t { esNothing = 0, esRecording = 1, esPlaying = 2, esEnd = 3 };

// Validity bits of the cached status records, then the stroke and playback flags.
enum bEvEnb : uint8_t {
  enbAppStat = 0, enbPaperColor, enbBgColor, enbGradPos, enbGradType, enbTrgtObj, enbEvFlags,
  enbPenFlags, enbPenAttr, enbPenSize, enbPenEffect, enbFontAttr, enbFontText, enbToneObj,
  enbGradGroup, enbTextLayer,
  enbPen4Map, enbPen4Color, enbPen4Param, enbPen4Attr, enbPen4ShapeID, enbPen4RenderMode,
  enbPen4RenderParam, enbPen4RenderOpt, enbPen4StrokeParam,
  enbPen5Map, enbPen5Color, enbPen5Param, enbPen5Attr, enbPen5ShapeID, enbPen5RenderMode,
  enbPen5RenderParam, enbPen5RenderOpt, enbPen5StrokeParam,
  enbRulerAttr,
  enbStroking, enbBreakHdr, enbPlayWait, enbPlayPause, enbPlaying, enbPlayEnding, enbPlayStroke,
  enbPlayStrokeWait, enbPlayStrokeEnd, enbPlayShape,
  enbCount
};

// A set of bEvEnb flags (stored in 6 bytes by the original layout; a 64-bit word here).
struct bEvEnbF {
  uint64_t bits = 0;
  bool has(bEvEnb f) const { return (bits >> f) & 1u; }
  void set(bEvEnb f) { bits |= uint64_t{1} << f; }
  void clear(bEvEnb f) { bits &= ~(uint64_t{1} << f); }
};

// One character of a text layer as the recorder writes it: the 234-byte record and its outline.
struct SEvTextChar {
  SEvCharRecord rec;
  std::vector<SEvTextOutLineData> outline;
};

class CEventMngr {
  friend class CEventPlayer;  // playback drives the stream's state and event ring

 public:
  static constexpr uint32_t kDefaultUnitLen = 0x10000;
  static constexpr uint32_t kDefaultMaxLen = 0x100000;
  static constexpr uint8_t kFileVersion = 57;
  static constexpr uint16_t kAppVerMajor = 5;
  static constexpr uint16_t kAppVerMinor = 500;

  // owner may be null (the manager then records nothing that needs the document).
  CEventMngr(IEventRecordSource* owner, uint32_t maxLen = kDefaultMaxLen,
             uint32_t unitLen = kDefaultUnitLen);
  virtual ~CEventMngr();
  CEventMngr(const CEventMngr&) = delete;
  CEventMngr& operator=(const CEventMngr&) = delete;

  // ---- stream store ----
  uint32_t getUnitLen() const { return unitLen; }
  uint32_t getLimitLen() const { return limitLen; }
  uint32_t getCurLength() const { return curLength; }
  uint32_t getTopEventPos() const { return topEventPos; }
  uint32_t getEventCnt() const { return eventCnt; }
  size_t segmentCount() const { return segs.size(); }

  // Appends one segment; false (nothing appended) when memory cannot be had. Virtual so that a
  // memory budget can be imposed.
  virtual bool addSegment();
  bool reserve(uint32_t len);
  void locate(uint32_t pos, uint32_t& seg, uint32_t& ofs) const;
  uint32_t writeAt(uint32_t pos, const void* src, uint32_t len);
  uint32_t write(const void* src, uint32_t len) { return writeAt(curLength, src, len); }
  uint32_t writeDataEx(uint32_t pos, const void* src, uint32_t len);
  uint32_t writeDataEx(const void* src, uint32_t len) { return writeDataEx(curLength, src, len); }
  uint32_t readAt(uint32_t pos, void* dst, uint32_t len) const;
  uint32_t readData(uint32_t pos, void* dst, uint32_t len) const;
  uint32_t saveData(TStream& stream, uint32_t ofs, uint32_t len) const;
  uint32_t saveDataAll(TStream& stream) const { return saveData(stream, 0, topEventPos); }
  uint32_t getDataSegCount() const;
  // Direct view of one segment's bytes (for block writers); nullptr outside the list.
  const uint8_t* segmentData(uint32_t index) const;
  bool shrinkBuffer();
  bool clearStream();
  bool restart();
  uint32_t loadData(TStream& stream, uint32_t len, uint32_t cnt);
  void setupPlayPos(uint32_t len, uint32_t cnt);

  // Payload length of the packet whose header is hdr and whose payload starts at pos; -1 when the
  // kind is unknown or its count field cannot be read.
  int64_t getPacketLength(SEventHdr hdr, uint32_t pos) const;
  // Walks [start, end) packet by packet; false on an unknown kind or a packet that overruns end.
  bool walkPackets(uint32_t start, uint32_t end) const;

  // ---- lifecycle ----
  bool start(uint32_t backCnt, uint32_t foreCnt);
  bool startRecording(uint32_t backCnt, uint32_t foreCnt);
  bool stopRecording() { return clearStream(); }
  bool changeBufSize(uint32_t backCnt, uint32_t foreCnt);
  void setOwner(IEventRecordSource* owner) { ownerSource = owner; }

  // ---- queries ----
  bool isInitOK() const;
  bool isActive() const;
  bool canRecord() const { return curStatus == esRecording; }
  bool isRecording() const { return isActive() && canRecord(); }
  bool isStroking() const { return evEnbStat.has(enbStroking); }
  // Samples of the stroke being recorded.
  uint32_t getStrokeTotalCnt() const { return strokeTotalCnt; }
  eEvStat getStatus() const { return curStatus; }
  uint32_t getUndoCnt() const;
  uint32_t getRedoCnt() const;
  const bEvEnbF& enbStat() const { return evEnbStat; }

  // ---- packet writing ----
  bool writePacketData(SEventHdr hdr, const void* fixed, uint32_t fixedLen, const void* var,
                       uint32_t varLen);
  bool writePacket(SEventHdr hdr, const void* fixed, uint32_t fixedLen, const void* var = nullptr,
                   uint32_t varLen = 0);
  bool writePacketHdr(uint8_t group, uint8_t code, const void* fixed = nullptr, uint32_t fixedLen = 0,
                      const void* var = nullptr, uint32_t varLen = 0) {
    return writePacket({group, code}, fixed, fixedLen, var, varLen);
  }
  bool closeEvent();
  bool finishEvent(const void* data, uint32_t len);
  bool writeEvent(SEventHdr hdr, const void* fixed, uint32_t fixedLen, const void* var = nullptr,
                  uint32_t varLen = 0);
  bool writeEventHdr(uint8_t group, uint8_t code, const void* fixed = nullptr, uint32_t fixedLen = 0,
                     const void* var = nullptr, uint32_t varLen = 0) {
    return writeEvent({group, code}, fixed, fixedLen, var, varLen);
  }
  bool writeEventBytes(uint8_t group, uint8_t code, const std::vector<uint8_t>& payload) {
    return writeEventHdr(group, code, payload.data(), static_cast<uint32_t>(payload.size()));
  }
  bool writePacketBytes(uint8_t group, uint8_t code, const std::vector<uint8_t>& payload) {
    return writePacketHdr(group, code, payload.data(), static_cast<uint32_t>(payload.size()));
  }

  // ---- undo and redo of events ----
  bool undoEvent();
  bool redoEvent();
  bool clearUndo();
  bool clearRedo();
  bool removeLastEvent();
  bool getLastEventHdr(SEventHdr& hdr) const;

  // ---- status records ----
  uint8_t writeAppStat();
  uint8_t writePaperColor();
  uint8_t writeBgColor();
  uint8_t writeGradPos();
  uint8_t writeGradType();
  uint8_t writeTrgtObj();
  uint8_t writeEvFlags();
  uint8_t writePenFlags();
  uint8_t writePenAttr();
  uint8_t writePenSize();
  uint8_t writePenEffect();
  uint8_t writeToneStatus();
  uint8_t writeGradGroup(bool force);
  bool writeControlStatus();
  bool writeBasicStatus();
  bool writeBasicStatusIfRecording();
  bool writePenStatus();
  bool writePen4Status();
  bool writePen5Status();
  bool writeAllStatus();
  void disableEnbStat(bEvEnbF& flags);
  bool writeCreateTextLayer(int32_t index, int32_t width, int32_t height, uint8_t mode, uint8_t opacity);
  bool writeFontAttr(const LOGFONTW& font, uint16_t spacing, uint16_t leading);
  bool writeFontAttr2(uint16_t index, uint16_t length, uint8_t align, uint8_t vert, uint8_t mask);
  bool writeFontText(const std::u16string& text);
  bool writeFontText2(const SEvTextChar& ch);
  bool writeRulerAttr(uint16_t index, uint16_t rulerType, uint8_t dens, uint8_t visible);
  bool writeInfoSysTime();
  bool writeInfoAll();

  // ---- recording operations ----
  bool pushEventBegin();
  bool pushEventFin();
  bool removeEventFin();
  // Records on behind a stream that was loaded from a file (state esNothing) or played to its end
  // (esEnd): the cached status records count as unwritten, an end event that closes the stream
  // is taken out again, and the state becomes esRecording. False in any other state.
  bool continueRecording();

  bool pushEventCreatePaperEx(int32_t paperW, int32_t paperH, int32_t layerW, int32_t layerH,
                              int32_t resolution, bool canvasHidden, bool transparent);
  bool pushEventCreatePaper(int32_t paperW, int32_t paperH, int32_t layerW, int32_t layerH);
  bool pushEventPaperColor(uint32_t color);
  bool pushEventResize(int32_t w, int32_t h, uint8_t place, uint8_t version);
  bool pushEventResolutionOld(int32_t w, int32_t h, uint16_t version);
  bool pushEventResolutionHQ(int32_t w, int32_t h, uint16_t version);
  bool pushEventResolutionHQ2(int32_t w, int32_t h, uint16_t version);
  bool pushEventGlobalCmd(uint8_t code);
  bool pushEventGlobalData2(uint8_t code, uint16_t index, uint16_t word1, int32_t word2, int32_t word3);
  bool pushEventGlobalVis(int16_t index, uint16_t value, uint8_t code);
  bool pushEventCrop(int16_t index, const sBox& box);
  bool pushEventCropEx(int16_t index, const sBox& box, uint16_t version);

  bool pushEventLayerCreate(int16_t index, int32_t w, int32_t h, uint8_t mode, uint8_t opacity,
                            uint16_t flags);
  bool pushEventLayerCreateEx(int16_t index, int32_t w, int32_t h, uint8_t mode, uint8_t opacity,
                              uint16_t flags, uint32_t color, const std::u16string& name);
  bool pushEventLayerCmd(int16_t first, int16_t second, uint8_t code);
  bool pushEventLayerCmdEx(int16_t first, int16_t second, int32_t word1, int32_t word2, uint8_t code);
  bool pushEventLayerMode(int16_t index, uint8_t mode);
  bool pushEventLayerTrans(int16_t index, uint8_t opacity);
  bool pushEventLayerVisible(int16_t index, bool visible);
  bool pushEventLayerMaskProtected(int16_t index, bool locked);
  bool pushEventLayerClipping(int16_t index, bool clipped);
  bool pushEventLayerDither(int16_t index, bool enabled, uint8_t amount, uint32_t randomState);
  bool pushEventLayerMove(int16_t index, int32_t dx, int32_t dy);
  bool pushEventLayerMoveEx(int16_t index, uint8_t kind, uint8_t version, int32_t dx, int32_t dy);
  bool pushEventLayerMoveEx2(int16_t index, bool moveMask, int32_t x, int32_t y);
  bool pushEventLayerSelectMove(int16_t index, int16_t mask, const sPos& ofs);
  bool pushEventLayerSelectMoveEx(int16_t index, int16_t mask, const sPos& ofs, uint16_t kind);
  bool pushEventLayerLink(uint8_t code, uint16_t primary, uint16_t secondary);
  bool pushEventLayerLinkMove(int16_t index, const sPos& ofs);
  bool pushEventLayerLinkSelectMove(int16_t index, int16_t mask, const sPos& ofs);
  bool pushEventLayersVisible(bool visible, const std::vector<bool>& targets);
  bool pushEventLayerClippingGroupData(uint8_t code, uint16_t index, uint16_t word1, int32_t word2,
                                       int32_t word3);
  bool pushEventLayerName(uint16_t index, const std::u16string& name);
  bool pushEventSelectName(uint16_t index, const std::u16string& name);
  bool pushEventObjName(uint8_t group, uint8_t code, uint16_t index, const std::u16string& name);
  bool pushEventLayerFreeTransform(const sFPos corners[4], uint8_t code, bool simple);
  bool pushEventSelectFreeTransform(const sFPos corners[4], bool simple);
  bool pushEventFreeTransformEx(uint16_t index, uint8_t mode, uint8_t code,
                                const std::vector<sFPos>& points, const uint8_t options[4]);
  bool pushEventLayerDrawText(int32_t index, int32_t w, int32_t h, const sPos& pos, const sBox& box,
                              const std::vector<SEvTextChar>& text, uint8_t align, bool vertical,
                              bool newLayer, bool targetMask);
  bool pushEventLayerMoveText(int16_t index, int32_t dx, int32_t dy);
  bool pushEventLayerRasterizeText(int16_t index);
  bool pushEventLayersetCreate(int16_t index, uint8_t mode, const std::u16string& caption);
  bool pushEventLayersetInsert(int16_t src, int16_t dst);
  bool pushEventLayersetDuplicate(int16_t index, bool changeCaption);
  bool pushEventLayersetDelete(int16_t index);
  bool pushEventLayersetMerge(int16_t index, int32_t version);

  // Layer groups of the older model (group 5). The level tables hold one byte per layer (count).
  bool pushEventGroupIn(uint16_t index, bool in, uint16_t count, const std::vector<uint8_t>& before,
                        const std::vector<uint8_t>& after);
  bool pushEventGroupData2(uint8_t code, uint16_t index, uint16_t word1, int32_t word2, int32_t word3);
  bool pushEventGroupMovePos(uint8_t code, uint16_t index, uint16_t mask, const sPos& ofs, int32_t word1,
                             int32_t word2);

  // Image packet (12, code) or status image object (0, 128/129); pixels are width x height
  // 32-bit BGRA words in row order; layerHeader is empty or 72 bytes.
  bool pushEventImage(uint16_t target, int32_t width, int32_t height, const uint32_t* pixels,
                      const std::vector<uint8_t>& layerHeader, const std::u16string& name,
                      uint8_t code);
  // The same bytes with the pixels asked for a row at a time: row(y, out) writes row y's width
  // words to out. For a picture that lives elsewhere than in one flat array (a layer's blocks).
  using ImageRowSource = std::function<void(int32_t y, uint32_t* out)>;
  bool pushEventImageRows(uint16_t target, int32_t width, int32_t height, const ImageRowSource& row,
                          const std::vector<uint8_t>& layerHeader, const std::u16string& name,
                          uint8_t code);
  // Alpha or selection image (13, code). channel holds rect's bytes (rows of rect width).
  bool pushEventAlpha(uint16_t layer, uint16_t mask, uint8_t code, const uint8_t options[3],
                      uint16_t option, int32_t imgW, int32_t imgH, const sPos& offset,
                      const sRect& rect, const uint8_t* channel);
  bool pushEventAlphaEx(uint16_t layer, uint16_t mask, uint8_t code, uint8_t fillTarget,
                        uint8_t option1, uint16_t option, const sSize& size, const sPos& p0,
                        const sPos& p1, const sRect& rect, const uint8_t* channel);
  bool pushEventAlphaFont(uint16_t layer, uint16_t mask, uint8_t code, const LOGFONTW& font,
                          uint16_t spacing, uint16_t leading, const std::u16string& text,
                          const uint8_t options[3], uint16_t option, int32_t imgW, int32_t imgH,
                          const sPos& offset, const sRect& rect, const uint8_t* channel);
  bool pushEventAlphaColorRange(uint16_t layer, uint16_t mask, const std::vector<uint8_t>& colorRange,
                                const uint8_t options[3], uint16_t option, int32_t imgW,
                                int32_t imgH, const sRect& rect, const uint8_t* channel);

  bool pushEventFillCmd(uint16_t index, const sPos& seed, const uint8_t options[4], uint8_t code);
  bool pushEventFillCmd(uint16_t index, uint32_t color, const sFPos& p0, const sFPos& p1, uint8_t code);
  bool pushEventFillPoly(uint16_t index, const std::vector<sFPos>& points);

  bool pushEventSelectCmd(uint16_t layer, uint16_t mask, uint8_t code);
  bool pushEventSelectCmdData2(uint16_t layer, uint16_t mask, int32_t data1, int32_t data2, uint8_t code);
  bool pushEventSelectDrawCmd(uint16_t layer, uint16_t mask, uint8_t combine, const sFPos& p0,
                              const sFPos& p1, uint8_t code);
  bool pushEventSelectPoly(uint16_t layer, uint16_t mask, uint8_t combine, const std::vector<sFPos>& points);

  // Ruler events; the ruler's attributes travel in front of the packets that need them.
  struct SEvRulerRef {
    uint16_t index = 0, rulerType = 0;
    uint8_t dens = 0, visible = 0;
    std::u16string title;
  };
  bool pushEventRuler(const SEvRulerRef& ruler, uint8_t kind, int32_t value, int32_t destination,
                      const std::vector<uint8_t>& options = {});
  bool pushEventRulerCreate(const SEvRulerRef& ruler, const sRect& rect);
  bool pushEventRulerPers(const SEvRulerRef& ruler, uint8_t code, const std::vector<uint8_t>& payload);
  bool pushEventRulerParallel(const SEvRulerRef& ruler, uint8_t code, const std::vector<uint8_t>& payload);
  bool pushEventRulerRadiant(const SEvRulerRef& ruler, uint8_t code, const std::vector<uint8_t>& payload);

  // Filters: (32..35, code) with 0, 2, 4 or 6 data words.
  bool pushEventFilter(uint16_t layer, uint16_t mask, const uint32_t* data, int words, uint8_t code);
  bool pushEventFilterComplex(uint8_t code, const SEvFilterComplex& rec, const uint8_t* data);
  // Floor filter: the texture images (empty when unused) go in front as image objects.
  struct SEvTexture {
    int32_t width = 0, height = 0;
    const uint32_t* pixels = nullptr;
    std::u16string name;
  };
  bool pushEventFilterFloor(uint16_t layer, uint16_t mask, uint16_t res0, uint16_t res1,
                            const uint8_t param[63], const SEvTexture* tex0, const SEvTexture* tex1);

  // Strokes.
  bool pushEventStrokeBegin(float x, float y, float pressure, bool shape = false);
  bool pushEventStrokeAdd(float x, float y, float pressure);
  bool pushEventStrokeEnd();

  // ---- facts about a loaded stream ----
  bool fileLoaded = false;
  bool fileProtected = false;
  uint8_t fileVersion = kFileVersion;
  uint16_t fileExtFlags = 0;

  // Cached status records (valid when their bit in enbStat() is set).
  SEvAppStat appStat;
  SEvPaperColor paperColor;
  SEvBgColor bgColor;
  SEvGradPos gradPos;
  SEvGradType gradType;
  SEvTrgtObj trgtObj;
  SEvFlags evFlags;
  SEvPenFlags penFlags;
  SEvPenAttr penAttr;
  SEvPenSize penSize;
  SEvPenEffect penEffect;
  SEvFontAttrA fontAttrA;
  SEvFontAttr fontAttr;
  SEvTextData textData;
  std::u16string fontText;
  SEvToneID toneCache;
  std::vector<uint8_t> curGradGroup;  // packed slot image of the last written gradient group
  SEvRulerAttr rulerAttr;
  SEvPenMap pen4Map, pen5Map;
  SEvPenColor pen4Color, pen5Color;
  SEvPenParam pen4Param, pen5Param;
  SEvPenEngineAttr pen4Attr, pen5Attr;
  SEvPenShapeID pen4ShapeID, pen5ShapeID;
  SEvPenRenderMode pen4RenderMode, pen5RenderMode;
  SEvPenRenderParam pen4RenderParam, pen5RenderParam;
  SEvPenRenderOpt pen4RenderOpt, pen5RenderOpt;
  SEvPen4StrokeParam pen4StrokeParam;
  SEvPen5StrokeParam pen5StrokeParam;
  SEvInfoSysTime infoSysTime;

  CMapDD mapToneObj{10};
  CMapDD mapPenShapeObj{10};

  // Playback positions (advanced by the player).
  uint32_t playTopPos = 0, playEventTop = 0, playEventCnt = 0;

  // Told the kind of every event the recorder closes (the palette's event log follows it); on the
  // thread that records.
  std::function<void(uint8_t kind)> onEventRecorded;

 private:
  // The last packet of the open event that was not a status or information record: it names
  // the event's kind when the event closes.
  SEventHdr openEventHdr{};
  bool openEventHdrSeen = false;
  template <class T>
  uint8_t writeStatusRecord(uint8_t code, T& cache, bEvEnb bit, const T& fresh, bool compare = true);
  bool dropStatusOfRange(uint32_t start, uint32_t length);
  void abandonOpenEvent();
  bool writePenEngineStatus(int engine);
  uint8_t writePenNib(int engine);
  bool writeStrokeStatus();
  bool layerStatusForm(int16_t index, std::vector<uint8_t>& out, bool extended);
  bool writeImageObject(SEventHdr hdr, uint16_t target, int32_t width, int32_t height,
                        const ImageRowSource& row, const std::vector<uint8_t>& layerHeader,
                        const std::u16string& name, bool closes);
  bool writeAlphaPacket(std::vector<uint8_t>& fixed, size_t storedAt, uint8_t code,
                        const sRect& rect, const uint8_t* channel);
  bool writeRulerAttrOf(const SEvRulerRef& ruler);
  bool flushStrokePoints(uint8_t group);
  void resetCachedStatus();

  IEventRecordSource* ownerSource = nullptr;
  // The document's state as the status writers record it; callers check ownerSource first.
  SEvPaperState paperSnapshot() const {
    SEvPaperState ps;
    ownerSource->paperState(ps);
    return ps;
  }
  SEvStrokeState strokeSnapshot() const {
    SEvStrokeState st;
    ownerSource->strokeState(st);
    return st;
  }
  std::vector<std::unique_ptr<CMemSeg>> segs;
  eEvStat curStatus = esNothing;
  uint32_t unitLen = 0;
  CRingBufDWORD evTopTable;
  uint32_t limitLen = 0;
  uint32_t curLength = 0;
  uint32_t topEventPos = 0;
  uint32_t eventCnt = 0;
  bEvEnbF evEnbStat;

  uint32_t strokeTotalCnt = 0;
  uint32_t strokePacketCnt = 0;
  SEvStrokeTarget strokeTarget;
  uint32_t strokeCnt = 0;
  SEvStrokePoint strokeList[16];
  std::vector<uint8_t> scratchFresh, scratchCache;  // reused by the status writers
};
