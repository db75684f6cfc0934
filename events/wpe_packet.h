// The event stream of the older file format (".wpe", and the tail of ".wpb" documents): no
// header, a sequence of records, each a 16-bit instruction code followed by its payload, ending in
// the end mark 0xFFFF. Streams are played, never recorded any more; render mode saves a played
// stream again, locked.
//
// A locked (protected) stream carries each of the sixteen lock markers exactly once between its
// records. The markers are the codes 0xFF00..0xFF0F; the whole block 0xFF00..0xFF7F is reserved
// for them and skipped by the player, so no instruction code may ever be taken from it. Writer and
// loader share these constants; a stream locked with any other range would not load.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/modedef.h"
#include "image/streams_my_memory.h"
#include "platform/atomic_output.h"

class TStroke;

inline constexpr uint16_t kWpeEndMark = 0xFFFF;
inline constexpr uint16_t kWpeLockMarkerFirst = 0xFF00;
inline constexpr int32_t kWpeLockMarkerCount = 16;
inline constexpr int32_t kWpeReservedBlock = 128;
// Document sizes a stream may ask for.
inline constexpr int32_t kWpeMaxPaperEdge = 10000;
// A locked save needs at least this many records (the end mark counted).
inline constexpr uint32_t kWpeLockMinRecords = 48;

constexpr bool IsWpeLockMarker(uint16_t code)
{
    return code >= kWpeLockMarkerFirst && code < kWpeLockMarkerFirst + kWpeLockMarkerCount;
}
constexpr bool IsWpeReservedCode(uint16_t code)
{
    return code >= kWpeLockMarkerFirst && code < kWpeLockMarkerFirst + kWpeReservedBlock;
}

// The payload of a record: base bytes, plus count x perItem where a u16 count sits at countAt
// bytes into the payload (countAt < 0: fixed size). False for a code no record has.
struct SWpeRecordShape {
    int32_t base = 0;
    int32_t countAt = -1;
    int32_t perItem = 0;
};
bool WpeRecordShape(uint16_t code, SWpeRecordShape& shape);

// What a loaded stream asks of a document.
struct TEventChecker {
    int32_t m_maxX = 0;  // largest width and height any document-size record asks for
    int32_t m_maxY = 0;
    int32_t m_criticalEvent = 0;
    bool m_layerUndo = false;  // a record undoes a layer (272): playback must keep the layers' history
};

class TEventPacket {
public:
    TEventPacket();
    TEventPacket(const TEventPacket&) = delete;
    TEventPacket& operator=(const TEventPacket&) = delete;

    void EventClear();
    void EventReset();
    int32_t EventSize() const { return 0; }

    // Validates the stream and takes it. False (the packet's own stream unchanged) for any
    // inconsistency: a short or unknown record, a first record other than a document creation, a
    // document size outside 1..10000, some but not all lock markers. protect is set for a stream
    // with all sixteen markers.
    bool LoadFromFile(const std::string& filename, TEventChecker& checker, bool& protect);
    bool LoadFromMemory(TMyMemory& memory, TEventChecker& checker, bool& protect);
    // Writes the stream up to and including its end mark; with ifLock the sixteen markers are
    // spread through it (at least kWpeLockMinRecords records, else false and no file).
    bool SaveToFile(const platform::SOutputTarget& filename, bool ifLock);

    void PushEventFin();
    void AddModeProcedure();

    float Progress() const { return m_event->Progress(); }
    int64_t ReadRemain() const { return m_event->ReadRemain(); }
    // The u16 at read position + offset without moving; 0 past the end.
    uint16_t PeekWord(int64_t offset) const;
    uint32_t EventNum() const { return m_eventNum; }
    bool IfStroking() const { return m_ifStroking; }
    int32_t StrokeCount() const { return m_strokeCount; }
    TMyMemory& Stream() { return *m_event; }
    // Cuts the stream at the read position (a stopped playback keeps what it played).
    void CutAtPosition() { m_event->SetWrited(m_event->Position()); }

    uint16_t PopInstruction();
    // The stroke header into the stroke and the first point; the stream then hands out the
    // stroke's further points. A stroke without further points is over at once.
    void PopEventStrokeBegin(TStroke& stroke, float& x, float& y, float& p);
    // The next point; true on the stroke's last one.
    bool PopEventStroke(float& x, float& y, float& p);
    void PopEventLayerLine(TStroke& stroke, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);

    // Readers of the other records, their fields in record order.
    void PopEventLayerAdd(TLayerMode& mode);
    uint8_t PopLayerByte() { return m_event->ReadBYTE(); }
    void PopEventLayerInsert(int32_t& src, int32_t& dst);
    void PopEventLayerVisible(int32_t& layer, bool& visible);
    void PopEventLayerTrans(int32_t& layer, uint8_t& opacity);
    void PopEventLayerMode(int32_t& layer, TLayerMode& mode);
    void PopEventLayerFill(int32_t& layer, uint32_t& color);
    void PopEventLayerMove(int32_t& layer, int32_t& x, int32_t& y);
    void PopEventLayerRectCut(int32_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h);
    void PopEventLayerRectFill(int32_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h, uint32_t& color);
    // The point count; the points follow through PopPoint.
    void PopEventLayerPolyCut(int32_t& layer, int32_t& count);
    void PopEventLayerPolyFill(int32_t& layer, uint32_t& color, int32_t& count);
    void PopPoint(int32_t& x, int32_t& y);
    void PopEventEditCreate(int32_t& w, int32_t& h);
    void PopEventEditCreate2(int32_t& w, int32_t& h);
    void PopEventEditPC(uint32_t& color);
    void PopEventEditResize(int32_t& w, int32_t& h, uint8_t& anchor);
    void PopEventEditReso(int32_t& w, int32_t& h);

private:
    void readStrokeHeader(TStroke& stroke);
    uint32_t popRGB();

    std::unique_ptr<TMyMemory> m_event;
    bool m_ifStroking = false;
    int32_t m_strokeCount = 0;
    uint32_t m_eventNum = 0;
};

