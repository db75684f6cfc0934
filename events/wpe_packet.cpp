/*
 * Holds one recorded event stream in memory, checks it, hands its fields to a player and writes it
 * out again. Loading walks the whole stream record by record, using the shape table for payload
 * lengths, and replaces the held stream only once the end mark is reached. Playback then reads a
 * code with PopInstruction and calls the reader matching that code; all readers advance the one
 * read position of m_event, so a wrong or skipped reader misaligns everything after it. Strokes
 * additionally keep a countdown of outstanding points. Saving walks the raw bytes again from the
 * start, independent of the read position, and can weave in the lock markers.
 */
#include "events/wpe_packet.h"

#include <array>
#include <chrono>
#include <utility>

#include "brush/stroke.h"
#include "image/streams_my_file.h"
#include "image/utils_random.h"
#include "platform/atomic_output.h"

namespace {

constexpr int64_t kStreamBlock = 256000;
constexpr int64_t kFileReadStep = 65536;
constexpr int32_t kLockShuffleSwaps = 65536;
// Records that change the document besides strokes and view-like records count as critical.
constexpr bool IsUncritical(uint16_t code)
{
    // The loader subtracts these codes from its count, so a code added here lowers m_criticalEvent
    // for each stream holding it. The end mark is not listed and therefore stays counted.
    return code <= 4 || (code >= 273 && code <= 277) || code == 518 || code == 519;
}
// Each code listed here must have a shape of at least 4 bytes, because the loader reads width and
// height from p[0] to p[3] without another length check.
constexpr bool IsDocumentSize(uint16_t code) { return code == 512 || code == 514 || code == 515 || code == 520; }

// The total payload of the record whose payload starts at p with avail bytes; -1 when the
// record is short.
int64_t PayloadBytes(const SWpeRecordShape& s, const uint8_t* p, int64_t avail)
{
    // Checked before the count is read: in each counted shape the count lies inside the base bytes
    // (23 + 2 = 25, 1 + 2 = 3, 4 + 2 = 6), so this test also covers that read.
    if (avail < s.base) return -1;
    int64_t n = s.base;
    // A stroke record with a count of 3 takes 25 + 3 * 6 = 43 bytes. The product is formed in 64
    // bits, and even 65535 points stay far inside the range.
    if (s.countAt >= 0) n += int64_t(p[s.countAt] | (p[s.countAt + 1] << 8)) * s.perItem;
    return avail < n ? -1 : n;
}

}  // namespace

// Sizes here must agree byte for byte with what the Pop readers consume; the loader and SaveToFile
// step by this table while playback steps by the readers.
bool WpeRecordShape(uint16_t code, SWpeRecordShape& s)
{
    // The cases that set only base rely on this reset: countAt stays -1, which marks a fixed size.
    s = {};
    switch (code) {
    case 0: case 1: case 2: case 3: case 4:
        s = {25, 23, 6};  // 17-byte header, first point, count, points
        return true;
    case 256: case 257: case 259: case 261: case 272: case 273: case 277:
    case 288: case 289: case 290: case 291: case 292: case 519:
        s.base = 1;
        return true;
    case 258: case 516: case 517: case 518: case 528: case 529: case 530: case 531: case kWpeEndMark:
        // Codes that consist of the instruction alone; base stays 0, so the next record follows
        // directly.
        return true;
    case 260: case 274: case 275: case 276: s.base = 2; return true;
    case 293: s.base = 4; return true;
    case 294: s.base = 5; return true;
    case 295: s.base = 9; return true;
    case 296: s.base = 12; return true;
    // A layer byte, then the count at offset 1, then 4 bytes per point, as PopEventLayerPolyCut
    // and PopPoint read them. The next case has three colour bytes before the count, which moves
    // it to offset 4.
    case 297: s = {3, 1, 4}; return true;
    case 304: s = {6, 4, 4}; return true;
    case 305: s.base = 27; return true;
    case 512: case 515: case 520: s.base = 4; return true;
    case 513: s.base = 3; return true;
    case 514: s.base = 5; return true;
    // Lock markers end up here too, so callers must test IsWpeLockMarker before asking for a
    // shape.
    default: return false;
    }
}

TEventPacket::TEventPacket() : m_event(std::make_unique<TMyMemory>(kStreamBlock)) {}

void TEventPacket::EventClear()
{
    m_event->Clear();
    m_eventNum = 0;
    m_ifStroking = false;
    m_strokeCount = 0;
}

// Rewinds for another playback and keeps the records and their number, unlike EventClear. The
// stroke state must go as well, or a rewind in mid-stroke would read the first record as points.
void TEventPacket::EventReset()
{
    m_event->First();
    m_ifStroking = false;
    m_strokeCount = 0;
}

bool TEventPacket::LoadFromFile(const std::string& filename, TEventChecker& checker, bool& protect)
{
    protect = false;
    checker = {};
    TMyMemory mem(kFileReadStep);
    if (!mem.LoadFromFile(filename)) return false;
    mem.First();
    return LoadFromMemory(mem, checker, protect);
}

// Reads from the start of the buffer, whatever the read position of memory is. The outputs are
// reset first, so protect is false after any failure.
bool TEventPacket::LoadFromMemory(TMyMemory& memory, TEventChecker& checker, bool& protect)
{
    protect = false;
    checker = {};
    uint32_t markersSeen = 0;  // one bit per marker
    uint32_t records = 0;
    const uint8_t* base = memory.BeginBuffer();
    const int64_t total = memory.WritedSize();
    int64_t pos = 0;
    bool ended = false;
    while (!ended) {
        // Counted before the code is known and taken back below for uncritical records.
        ++checker.m_criticalEvent;
        if (total - pos < 2) return false;
        const uint16_t code = uint16_t(base[pos] | (base[pos + 1] << 8));
        pos += 2;
        if (IsWpeLockMarker(code)) {
            // Marker 0xFF03 sets bit 3. The order of the markers does not matter, which lets
            // SaveToFile shuffle them.
            markersSeen |= 1u << (code - kWpeLockMarkerFirst);
            continue;
        }
        SWpeRecordShape shape;
        if (!WpeRecordShape(code, shape)) return false;
        // Markers do not raise records, so they may stand ahead of the creation record.
        if (records == 0 && code != 512 && code != 520) return false;
        const uint8_t* p = base + pos;
        const int64_t n = PayloadBytes(shape, p, total - pos);
        if (n < 0) return false;
        if (IsDocumentSize(code)) {
            // 520 carries signed sizes; a document of no pixels or beyond the largest paper would
            // only fail later, half-played.
            int32_t w = p[0] | (p[1] << 8), h = p[2] | (p[3] << 8);
            // The bytes FF FF mean -1 for code 520 and 65535 for the other codes; the range test
            // below refuses both.
            if (code == 520) w = int16_t(w), h = int16_t(h);
            if (w < 1 || h < 1 || w > kWpeMaxPaperEdge || h > kWpeMaxPaperEdge) return false;
            checker.m_maxX = std::max(checker.m_maxX, w);
            checker.m_maxY = std::max(checker.m_maxY, h);
        }
        if (IsUncritical(code)) --checker.m_criticalEvent;
        if (code == 272) checker.m_layerUndo = true;
        pos += n;
        ++records;
        ended = code == kWpeEndMark;
    }
    const bool anyMarker = markersSeen != 0;
    // All sixteen bits give 65535. A stream with only some of the markers is refused, while one
    // with none loads as unprotected.
    if (anyMarker && markersSeen != (1u << kWpeLockMarkerCount) - 1) return false;

    // The held stream is untouched up to this point, which is what lets a failed load leave it as
    // it was.
    m_event->Clear();
    m_event->AllocateBuffer(total);
    // The whole buffer is copied, so bytes behind the end mark come along; SaveToFile stops at the
    // mark and drops them.
    m_event->WriteFromBuffer(base, total);
    m_event->First();
    m_ifStroking = false;
    m_strokeCount = 0;
    m_eventNum = records;
    protect = anyMarker;
    return true;
}

bool TEventPacket::SaveToFile(const platform::SOutputTarget& filename, bool ifLock)
{
    if (ifLock && m_eventNum < kWpeLockMinRecords) return false;
    // Dividing by 18 rather than 16 leaves spare slots. With 54 records the interval is 3, so
    // markers go before the 3rd, 6th and so on up to the 48th record, ahead of the end mark.
    const uint32_t interval = m_eventNum / 18;
    std::array<uint16_t, kWpeLockMarkerCount> markers{};
    for (int32_t i = 0; i < kWpeLockMarkerCount; ++i) markers[i] = uint16_t(kWpeLockMarkerFirst + i);
    if (ifLock) {
        SRand rnd{};
        const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
        // RandNext indexes markers directly, so the range set here must keep its results within 0
        // to 15.
        RandInit(rnd, uint32_t(now) ^ uint32_t(uint64_t(now) >> 32), 0, kWpeLockMarkerCount);
        for (int32_t i = 0; i < kLockShuffleSwaps; ++i) {
            // Swapping only reorders the array, so each marker is still present once, even when a
            // equals b.
            const int32_t a = RandNext(rnd), b = RandNext(rnd);
            std::swap(markers[a], markers[b]);
        }
    }

    return platform::WriteAtomically(filename, [&](const std::string& fresh) {
        TMyFile file;
        if (!file.OpenWrite(fresh)) return false;
        const uint8_t* base = m_event->BeginBuffer();
        const int64_t total = m_event->WritedSize();
        int64_t pos = 0;
        uint32_t counter = interval;
        int32_t written = 0;
        while (total - pos >= 2) {
            const uint16_t code = uint16_t(base[pos] | (base[pos + 1] << 8));
            if (IsWpeLockMarker(code)) {
                // Markers the stream already carries travel with it.
                if (!file.Write(base + pos, 2)) return false;
                pos += 2;
                continue;
            }
            SWpeRecordShape shape;
            if (!WpeRecordShape(code, shape)) return false;
            const int64_t n = PayloadBytes(shape, base + pos + 2, total - pos - 2);
            if (n < 0) return false;
            // ifLock is tested first, so an unlocked save never touches the counter, even when a
            // short stream makes the interval 0. The end mark takes no marker in front of it.
            if (ifLock && code != kWpeEndMark && --counter == 0) {
                if (written < kWpeLockMarkerCount) {
                    const uint8_t m[2] = {uint8_t(markers[written]), uint8_t(markers[written] >> 8)};
                    if (!file.Write(m, 2)) return false;
                    ++written;
                }
                counter = interval;
            }
            // Code and payload are copied unchanged in one piece, so a saved record is identical
            // to the loaded one.
            if (!file.Write(base + pos, 2 + n)) return false;
            pos += 2 + n;
            if (code == kWpeEndMark) return true;
        }
        // The bytes ran out without an end mark, which makes the save fail.
        return false;
    });
}

void TEventPacket::PushEventFin()
{
    m_event->WriteWORD(kWpeEndMark);
    ++m_eventNum;
}

// Drops the last two bytes, the place of a closing end mark, so that further records can be
// appended; PushEventFin then closes the stream again.
void TEventPacket::AddModeProcedure()
{
    if (m_event->WritedSize() >= 2) m_event->SetWrited(m_event->WritedSize() - 2);
}

uint16_t TEventPacket::PeekWord(int64_t offset) const
{
    // The 0 returned here is also the code of a stroke record, so a caller that must tell the two
    // apart has to check ReadRemain.
    if (offset < 0 || m_event->ReadRemain() < offset + 2) return 0;
    const uint8_t* p = m_event->BeginBuffer() + m_event->Position() + offset;
    return uint16_t(p[0] | (p[1] << 8));
}

uint16_t TEventPacket::PopInstruction() { return m_event->ReadWORD(); }

uint32_t TEventPacket::popRGB()
{
    // The initialisers run left to right, which keeps the byte order; three reads inside one
    // expression would have no fixed order. Bytes 1, 2, 3 give 66051.
    const uint32_t r = m_event->ReadBYTE(), g = m_event->ReadBYTE(), b = m_event->ReadBYTE();
    return r * 65536 + g * 256 + b;
}

// Consumes 17 bytes: layer, three colour bytes, flags and six words. The words are 8.8 fixed
// point, so 384 becomes 1.5.
void TEventPacket::readStrokeHeader(TStroke& stroke)
{
    stroke.SetDrawLayer(m_event->ReadBYTE());
    stroke.SetDrawColor(popRGB());
    const uint8_t flags = m_event->ReadBYTE();
    stroke.SetPenIfSize(flags & 1);
    stroke.SetPenIfTrans(flags & 2);
    stroke.SetPenIfEdge(flags & 4);
    constexpr float kUnit = 256.0f;
    stroke.SetPenMin(float(m_event->ReadWORD()) / kUnit);
    stroke.SetPenWidth(float(m_event->ReadWORD()) / kUnit);
    stroke.SetPenGamma(float(m_event->ReadWORD()) / kUnit);
    stroke.SetPenEffect(float(m_event->ReadWORD()) / kUnit);
    stroke.SetPenEnv(float(m_event->ReadWORD()) / kUnit);
    stroke.SetPenSpeed(float(m_event->ReadWORD()) / kUnit);
}

void TEventPacket::PopEventStrokeBegin(TStroke& stroke, float& x, float& y, float& p)
{
    readStrokeHeader(stroke);
    x = m_event->ReadSmall();
    y = m_event->ReadSmall();
    // Pressure is stored in 1/1024 steps: 512 gives 0.5.
    p = float(m_event->ReadSmall()) / 1024.0f;
    m_strokeCount = m_event->ReadWORD();
    // A stroke without further points must not take the records behind it for points.
    m_ifStroking = m_strokeCount > 0;
}

// Call only while IfStroking is true, since each call consumes 6 bytes whatever the count. For a
// count of 3 the results are false, false, true.
bool TEventPacket::PopEventStroke(float& x, float& y, float& p)
{
    x = m_event->ReadSmall();
    y = m_event->ReadSmall();
    p = float(m_event->ReadSmall()) / 1024.0f;
    if (--m_strokeCount > 0) return false;
    m_strokeCount = 0;
    m_ifStroking = false;
    return true;
}

void TEventPacket::PopEventLayerLine(TStroke& stroke, int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2)
{
    readStrokeHeader(stroke);
    const int16_t mode = m_event->ReadSmall();
    // An unknown mode leaves the stroke's own mode in place, and the coordinates are still read,
    // so the stream stays aligned. The record takes 17 + 2 + 8 = 27 bytes, as shape 305 says.
    if (mode >= DM_PEN && mode <= DM_BLUR2) stroke.SetDrawMode(uint8_t(mode));
    x1 = m_event->ReadSmall();
    y1 = m_event->ReadSmall();
    x2 = m_event->ReadSmall();
    y2 = m_event->ReadSmall();
}

void TEventPacket::PopEventLayerAdd(TLayerMode& mode)
{
    static constexpr TLayerMode kModes[] = {LM_MUL, LM_ADD, LM_SUB, LM_STD};
    const uint8_t v = m_event->ReadBYTE();
    // A byte above 3 leaves mode as the caller passed it, so the caller must initialise it. The
    // table order is the stored numbering and must not change.
    if (v < 4) mode = kModes[v];
}

void TEventPacket::PopEventLayerInsert(int32_t& src, int32_t& dst)
{
    src = m_event->ReadBYTE();
    dst = m_event->ReadBYTE();
}

void TEventPacket::PopEventLayerVisible(int32_t& layer, bool& visible)
{
    layer = m_event->ReadBYTE();
    visible = m_event->ReadBYTE() == 1;
}

void TEventPacket::PopEventLayerTrans(int32_t& layer, uint8_t& opacity)
{
    layer = m_event->ReadBYTE();
    opacity = m_event->ReadBYTE();
}

void TEventPacket::PopEventLayerMode(int32_t& layer, TLayerMode& mode)
{
    layer = m_event->ReadBYTE();
    mode = LayerModeFromStored(m_event->ReadBYTE());
}

void TEventPacket::PopEventLayerFill(int32_t& layer, uint32_t& color)
{
    layer = m_event->ReadBYTE();
    color = popRGB();
}

void TEventPacket::PopEventLayerMove(int32_t& layer, int32_t& x, int32_t& y)
{
    layer = m_event->ReadBYTE();
    x = m_event->ReadSmall();
    y = m_event->ReadSmall();
}

void TEventPacket::PopEventLayerRectCut(int32_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h)
{
    layer = m_event->ReadBYTE();
    x = m_event->ReadSmall();
    y = m_event->ReadSmall();
    w = m_event->ReadSmall();
    h = m_event->ReadSmall();
}

void TEventPacket::PopEventLayerRectFill(int32_t& layer, int32_t& x, int32_t& y, int32_t& w, int32_t& h,
                                         uint32_t& color)
{
    PopEventLayerRectCut(layer, x, y, w, h);
    color = popRGB();
}

// The caller must call PopPoint exactly count times, which may be zero, before the next
// PopInstruction; otherwise point bytes are taken for a code.
void TEventPacket::PopEventLayerPolyCut(int32_t& layer, int32_t& count)
{
    layer = m_event->ReadBYTE();
    count = m_event->ReadWORD();
}

void TEventPacket::PopEventLayerPolyFill(int32_t& layer, uint32_t& color, int32_t& count)
{
    layer = m_event->ReadBYTE();
    color = popRGB();
    count = m_event->ReadWORD();
}

void TEventPacket::PopPoint(int32_t& x, int32_t& y)
{
    x = m_event->ReadSmall();
    y = m_event->ReadSmall();
}

void TEventPacket::PopEventEditCreate(int32_t& w, int32_t& h)
{
    w = m_event->ReadWORD();
    h = m_event->ReadWORD();
}

// Reads signed sizes, where PopEventEditCreate reads unsigned ones; for sizes the loader accepts,
// 1 to 10000, both give the same value.
void TEventPacket::PopEventEditCreate2(int32_t& w, int32_t& h)
{
    w = m_event->ReadSmall();
    h = m_event->ReadSmall();
}

void TEventPacket::PopEventEditPC(uint32_t& color) { color = popRGB(); }

void TEventPacket::PopEventEditResize(int32_t& w, int32_t& h, uint8_t& anchor)
{
    w = m_event->ReadWORD();
    h = m_event->ReadWORD();
    anchor = m_event->ReadBYTE();
}

void TEventPacket::PopEventEditReso(int32_t& w, int32_t& h) { PopEventEditCreate(w, h); }
