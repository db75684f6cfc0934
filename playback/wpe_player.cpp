/*
 * Plays an older event stream on a paper, one record or one stroke point per call.
 * CWpePlayback::open loads the stream and plays its first record; step then hands control to
 * EventAnalyze, which either continues the stroke under way or checks a record's size and passes
 * its code to playInstruction. The refresh flag travels back up: ownRefresh clears it when a
 * record has dealt with its own area, and otherwise step composes and shows the last update
 * rectangle. Interpreter and playback share one packet, so its read position decides what the next
 * call plays.
 */
#include "playback/wpe_player.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "base/ascii_text.h"
#include "base/modedef.h"
#include "brush/stroke.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "events/event_mngr.h"
#include "image/tmtc.h"
#include "playback/render_mode.h"
#include "playback/render_mode_run.h"

namespace {

// Indexed directly by the codes 0 to 4 of the stroke records, so the order belongs to the format:
// code 3 selects DM_ERASE.
constexpr uint8_t kStrokeModes[] = {DM_PEN, DM_WC, DM_BLUR, DM_ERASE, DM_BLUR2};
// The older format waits this long between paced steps, whatever positive wait is set.
constexpr uint32_t kWpeStepMs = 8;
constexpr uint32_t kWpeMixVersion = 0x30003;
// Stands for "no record played" (a stroke point); a reserved code no record carries.
constexpr uint16_t kNoInstruction = kWpeLockMarkerFirst + kWpeReservedBlock - 1;

// Bytes a record must have, counted from its code, before it is read; 0: no check. The sizes of
// 512..520 reach past their records on purpose: the end mark behind them covers the difference.
int64_t BytesNeeded(uint16_t code, const TEventPacket& packet)
{
    switch (code) {
    // The point count is the word at offset 25, with 6 bytes for each point: 10 points need 27 +
    // 60 = 87 bytes. With fewer than 27 bytes left the count is not peeked at, and the returned 27
    // makes the caller's check fail.
    case 0: case 1: case 2: case 3: case 4:
        return packet.ReadRemain() < 27 ? 27 : 27 + 6 * int64_t(packet.PeekWord(25));
    case 256: case 257: case 259: case 261: case 272: case 277:
    case 288: case 289: case 290: case 291: case 292: case 519:
        return 3;
    case 258: case 516: case 517: case 518: case 528: case 529: case 530: case 531: case kWpeEndMark:
        return 2;
    case 260: case 273: case 274: case 275: case 276: return 4;
    case 293: return 6;
    case 294: return 7;
    case 295: return 11;
    case 296: return 14;
    // Both polygon records hold 4 bytes per point, but the fill has its count 3 bytes further on:
    // three points need 17 bytes here and 20 for code 304.
    case 297: return packet.ReadRemain() < 5 ? 5 : 5 + 4 * int64_t(packet.PeekWord(3));
    case 304: return packet.ReadRemain() < 8 ? 8 : 8 + 4 * int64_t(packet.PeekWord(6));
    case 305: return 29;
    case 512: case 514: case 515: case 520: return 8;
    case 513: return 5;
    // Zero lets an unknown code pass the size check, so that playInstruction ends playback on it.
    default: return IsWpeLockMarker(code) ? 2 : 0;
    }
}

sBox RectBox(int32_t x, int32_t y, int32_t w, int32_t h) { return sBox{x, y, w, h}; }

}  // namespace

CWpeInterpreter::CWpeInterpreter(TPaper& paper, TEventPacket& packet, TStroke& stroke, IWpeView* view)
    : paper(paper), packet(packet), stroke(stroke), view(view)
{
}

// Consumes at most one record or one point. An incomplete record stays in the packet: the call
// returns true with refresh false and inst untouched.
bool CWpeInterpreter::EventAnalyze(bool& refresh, uint16_t& inst)
{
    // This test must come before any look at a code, because the bytes that follow a stroke's
    // begin are points and would be misread as instructions.
    if (packet.IfStroking()) {
        refresh = true;
        return playStrokePoint(refresh);
    }
    refresh = false;
    // A marker is no record: it is passed before the record behind it is looked at.
    while (packet.ReadRemain() >= 2 && IsWpeReservedCode(packet.PeekWord(0))) packet.PopInstruction();
    if (packet.ReadRemain() < 2) return true;
    const uint16_t code = packet.PeekWord(0);
    // The check comes before PopInstruction, so the pops in playInstruction can count on the
    // record's bytes being there.
    if (packet.ReadRemain() < BytesNeeded(code, packet)) return true;
    // True is only the default; records that show their own area, or need no display, set it back
    // to false.
    refresh = true;
    packet.PopInstruction();
    inst = code;
    return playInstruction(code, refresh);
}

// The point is popped even when the paper refused the stroke, since the stream has to move past
// it. The box then stays empty and ownRefresh shows nothing.
bool CWpeInterpreter::playStrokePoint(bool& refresh)
{
    TFlowImage& flow = paper.FlowImage();
    float x = 0, y = 0, p = 0;
    const bool last = packet.PopEventStroke(x, y, p);
    sBox box{0, 0, 0, 0};
    if (strokeBegun) paper.EventStrokeAdd(flow, stroke, x, y, p, keepHistory, &box);
    if (last) {
        sBox endBox;
        if (strokeBegun) paper.EventStrokeEnd(flow, stroke, endBox, keepHistory);
        strokeBegun = false;
        nowStroking = false;
    }
    ownRefresh(box, refresh);
    return true;
}

// Clears refresh in every case, so that step does not compose the same area a second time. An
// empty box leaves the last update rectangle as it was.
void CWpeInterpreter::ownRefresh(const sBox& box, bool& refresh)
{
    refresh = false;
    if (box.w <= 0 || box.h <= 0) return;
    paper.SetLastUpdateRect(BoxToRect(box));
    // Without a view only the rectangle is noted and no composing is done per record; render mode
    // merges the image once after the whole stream.
    if (view) {
        paper.UpdateMergedImages(&box);
        view->refreshBox(box);
    }
}

void CWpeInterpreter::tellPaperSize()
{
    if (view) view->setDisplaySize(paper.PaperSize().x, paper.PaperSize().y);
}

// Has to be called before the layer is changed, because the history needs the state that an undo
// returns to. The same holds for stockPart.
void CWpeInterpreter::stock(int32_t layer)
{
    if (keepHistory) paper.orgUndoStock(layer);
}

void CWpeInterpreter::stockPart(int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (keepHistory) paper.orgUndoStockPart(layer, x, y, w, h);
}

// Serves both polygon records: it reads the points while growing their bounds, saves that part of
// the layer, draws, and shows the same part.
bool CWpeInterpreter::playPolygon(bool fill, bool& refresh)
{
    int32_t layer = 0, count = 0;
    uint32_t color = 0;
    if (fill)
        packet.PopEventLayerPolyFill(layer, color, count);
    else
        packet.PopEventLayerPolyCut(layer, count);
    // EventAnalyze has already checked that 4 bytes for each point are present, and the count it
    // checked is a 16-bit word, which bounds this allocation.
    std::vector<sPos> points(static_cast<size_t>(count));
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int32_t i = 0; i < count; ++i) {
        packet.PopPoint(points[size_t(i)].x, points[size_t(i)].y);
        const sPos& q = points[size_t(i)];
        // The first point seeds the bounds; starting from zero would stretch the box of a distant
        // polygon to the origin.
        x0 = i ? std::min(x0, q.x) : q.x, y0 = i ? std::min(y0, q.y) : q.y;
        x1 = i ? std::max(x1, q.x) : q.x, y1 = i ? std::max(y1, q.y) : q.y;
    }
    // Without points the bounds would still become a 4 by 4 box at (-2, -2), so the record ends
    // before anything is saved or drawn.
    if (count == 0) {
        refresh = false;
        return true;
    }
    // Two pixels are added on each side: points with x from 10 to 20 give x = 8 and a width of 14.
    // History and display use the same box, so the margin must cover what the drawing touches.
    const sBox bounds{x0 - 2, y0 - 2, x1 - x0 + 4, y1 - y0 + 4};
    TFlowImage& flow = paper.FlowImage();
    stockPart(layer, bounds.x, bounds.y, bounds.w, bounds.h);
    if (fill)
        paper.EventLayerPolyFill(flow, layer, points.data(), count, color);
    else
        paper.EventLayerPolyCut(flow, layer, points.data(), count);
    ownRefresh(bounds, refresh);
    return true;
}

// Each case pops its whole record before it looks at the paper mode, so a change skipped in
// PM_NETWORK still leaves the stream at the next record. False comes back only for the end mark
// and for unknown codes.
bool CWpeInterpreter::playInstruction(uint16_t code, bool& refresh)
{
    TFlowImage& flow = paper.FlowImage();
    const bool network = paper.PaperMode() == PM_NETWORK;
    int32_t layer = 0;
    switch (code) {
    case 0: case 1: case 2: case 3: case 4: {
        stroke.SetDrawMode(kStrokeModes[code]);
        float x = 0, y = 0, p = 0;
        packet.PopEventStrokeBegin(stroke, x, y, p);
        cntStroking = 0;
        paper.setActiveStroke(&stroke);
        // When the paper refuses the begin, strokeBegun stays false, and playStrokePoint reads the
        // remaining points without drawing them.
        strokeBegun = paper.EventStrokeBegin(flow, stroke, x, y, p, keepHistory);
        nowStroking = packet.IfStroking();
        // A stroke without further points is over with its begin.
        if (!nowStroking && strokeBegun) {
            sBox box;
            paper.EventStrokeEnd(flow, stroke, box, keepHistory);
            strokeBegun = false;
        }
        // The begin itself asks for no display; each later point shows its own box.
        refresh = false;
        return true;
    }
    case 256: {
        TLayerMode mode = LM_STD;  // a mode byte the format does not know gives a standard layer
        packet.PopEventLayerAdd(mode);
        if (!network) paper.orgEventLayerAdd(flow, mode);
        return true;
    }
    case 257:
        layer = packet.PopLayerByte();
        if (!network) paper.orgEventLayerDelete(flow, layer);
        return true;
    case 258:
        if (!network) paper.EventLayerCombine(flow);
        return true;
    case 259:
        layer = packet.PopLayerByte();
        if (!network) paper.orgEventLayerCopy(flow, layer);
        return true;
    case 260: {
        int32_t src = 0, dst = 0;
        packet.PopEventLayerInsert(src, dst);
        if (!network) paper.EventLayerInsert(flow, src, dst, false);
        return true;
    }
    case 261:
        layer = packet.PopLayerByte();
        if (!network) paper.EventLayerCombLower(flow, layer, false);
        return true;
    // Relies on the history that earlier records saved, which is why open keeps it in render mode
    // when the checker has found layer undo records.
    case 272: {
        layer = packet.PopLayerByte();
        sRect r{0, 0, 0, 0};
        paper.orgEventLayerUndo(flow, layer, r);
        refresh = false;
        return true;
    }
    case 273:
        layer = packet.PopLayerByte();
        if (paper.PaperMode() == PM_NORMAL)
            paper.EventLayerActive(&flow, layer);
        else
            paper.SetFlow(flow, layer, false);
        // The view's picture is not redrawn for a new active layer; step still reports the change
        // through m_layersChanged.
        refresh = false;
        return true;
    case 274: {
        bool vis = false;
        packet.PopEventLayerVisible(layer, vis);
        paper.EventLayerVisible(layer, vis, false);
        return true;
    }
    case 275: {
        uint8_t op = 0;
        packet.PopEventLayerTrans(layer, op);
        paper.EventLayerTrans(layer, op, false);
        return true;
    }
    case 276: {
        TLayerMode mode = LM_STD;
        packet.PopEventLayerMode(layer, mode);
        paper.EventLayerMode(layer, mode, false);
        return true;
    }
    case 277:
        layer = packet.PopLayerByte();
        paper.orgEventLayerVisibleFlip(layer);
        return true;
    case 288: case 289: case 290: case 291: case 292:
        layer = packet.PopLayerByte();
        stock(layer);
        if (code == 288) paper.orgEventLayerUpsideDown(flow, layer, false);
        else if (code == 289) paper.orgEventLayerMirror(flow, layer, false);
        else if (code == 290) paper.orgEventLayer180(flow, layer, false);
        else if (code == 291) paper.orgEventLayerNegaposi(flow, layer, false);
        else paper.EventLayerClear(flow, layer, false);
        return true;
    case 293: {
        uint32_t color = 0;
        packet.PopEventLayerFill(layer, color);
        stock(layer);
        paper.orgEventLayerFill(flow, layer, color);
        return true;
    }
    case 294: {
        int32_t x = 0, y = 0;
        packet.PopEventLayerMove(layer, x, y);
        stock(layer);
        paper.orgEventLayerMove(flow, layer, x, y);
        return true;
    }
    case 295: case 296: {
        int32_t x = 0, y = 0, w = 0, h = 0;
        uint32_t color = 0;
        if (code == 295)
            packet.PopEventLayerRectCut(layer, x, y, w, h);
        else
            packet.PopEventLayerRectFill(layer, x, y, w, h, color);
        // A rectangle of negative size is refused whole: nothing is stocked, nothing changes.
        if (w < 0 || h < 0) {
            refresh = false;
            return true;
        }
        // Only the rectangle is saved, not the whole layer. A width or height of zero gets this
        // far too, and ownRefresh then shows nothing.
        stockPart(layer, x, y, w, h);
        if (code == 295)
            paper.EventLayerRectCut(flow, layer, x, y, w, h);
        else
            paper.EventLayerRectFill(flow, layer, x, y, w, h, color);
        ownRefresh(RectBox(x, y, w, h), refresh);
        return true;
    }
    case 297: return playPolygon(false, refresh);
    case 304: return playPolygon(true, refresh);
    case 305: {
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        packet.PopEventLayerLine(stroke, x1, y1, x2, y2);
        paper.setActiveStroke(&stroke);
        paper.EventLayerLine(flow, stroke, x1, y1, x2, y2);
        ownRefresh(RectBox(std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)), refresh);
        return true;
    }
    case 512: case 520: {
        int32_t w = 0, h = 0;
        if (code == 512)
            packet.PopEventEditCreate(w, h);
        else
            packet.PopEventEditCreate2(w, h);
        // The signed form of a creation plays as the unsigned one; a size of no pixels creates
        // nothing.
        if (!network && w > 0 && h > 0) paper.LayerCreate(view ? view->untitledName() : std::string(), flow, w, h);
        tellPaperSize();
        return true;
    }
    case 513: {
        uint32_t color = 0;
        packet.PopEventEditPC(color);
        if (!network) paper.EventEditPC(color, false);
        return true;
    }
    case 518:
        if (!network) paper.EventEditUndoDispose();
        tellPaperSize();
        return true;
    case 519:
        layer = packet.PopLayerByte();
        paper.EventEditUndoDisposeIndex(layer);
        tellPaperSize();
        return true;
    case 514: {
        int32_t w = 0, h = 0;
        uint8_t anchor = 0;
        packet.PopEventEditResize(w, h, anchor);
        // The stream keeps the anchor in the older order, which the table turns into the canvas
        // command's.
        const pgType place = pgType(LegacyAnchorToAnchor(pgType(anchor)));
        // A size the paper cannot take leaves the document as it is (the command refuses it).
        if (!network) paper.orgEventEditResize(flow, w, h, place);
        // Asked of the paper after the command, so the view gets the size that is really in force,
        // also when the resize was refused or skipped.
        tellPaperSize();
        return true;
    }
    case 515: {
        int32_t w = 0, h = 0;
        packet.PopEventEditReso(w, h);
        if (!network) paper.orgEventEditResolution(flow, w, h);
        tellPaperSize();
        return true;
    }
    case 516: case 517:
        if (!network) paper.EventEditRotate(flow, code == 516, false);
        tellPaperSize();
        return true;
    case 528: case 529: case 530: case 531:
        // The visible layers only, as the older program's image menu did.
        if (!network) {
            if (code == 528) paper.EventEditUpsideDown(flow, false);
            else if (code == 529) paper.EventEditMirror(flow, false);
            else if (code == 530) paper.EventEdit180(flow, false);
            else paper.EventEditNegaPosi(flow, false);
        }
        return true;
    // The only place that sets endMarkSeen; playToEnd uses it to tell a complete stream from one
    // that stopped at an unknown code, as both return false here.
    case kWpeEndMark:
        endMarkSeen = true;
        return false;
    default:
        return false;  // a code no record has
    }
}

// m_packet is declared before m_interp, so it is already constructed when the interpreter takes
// its reference, and it is destroyed later. Swapping the two members would break this.
CWpePlayback::CWpePlayback(TPaper& paper, TStroke& stroke, IWpeView* view)
    : m_paper(paper), m_stroke(stroke), m_view(view), m_interp(paper, m_packet, stroke, view)
{
}

CWpePlayback::~CWpePlayback() { m_paper.releaseStroke(&m_stroke); }

// Counts are kept under the converted event codes, not the stream's own. A code that converts to 0
// is left out.
void CWpePlayback::count(uint16_t inst)
{
    const TEventCode kind = ConvertOldEventCode(int16_t(inst));
    if (kind != 0) ++m_info[size_t(kind)];
}

bool CWpePlayback::open(const std::string& path, bool renderMode, bool viewer, bool& protectedRefused)
{
    protectedRefused = false;
    TEventChecker checker;
    bool protect = false;
    if (!m_packet.LoadFromFile(path, checker, protect)) return false;
    if (protect && renderMode && !viewer) {
        protectedRefused = true;
        return false;
    }
    m_protected = protect;
    // Must be settled before the first record plays. Outside render mode the history is always
    // kept; in render mode only a stream with layer undo records needs it.
    m_interp.keepHistory = !renderMode || checker.m_layerUndo;
    if (CEventMngr* mngr = m_paper.__getEventMngr()) mngr->stopRecording();
    m_playing = true;
    m_paper.switchPaintLevel(PAINT_LEVEL_kV1);
    m_paper.setVramMixVersion(kWpeMixVersion);
    m_paper.setFilename(std::filesystem::path(path).stem().string());
    m_packet.EventReset();
    bool refresh = false;
    uint16_t inst = 0;
    // The first record is played here and not through step, so neither m_wpeCount nor the event
    // counts include it.
    if (!m_interp.EventAnalyze(refresh, inst)) {
        m_playing = false;
        return false;
    }
    // Set again because a creation record hands LayerCreate the view's untitled name, or an empty
    // one without a view.
    m_paper.setFilename(std::filesystem::path(path).stem().string());
    if (protect) m_paper.setLockedMode(true);
    return true;
}

bool CWpePlayback::step(uint32_t now, int32_t wait)
{
    if (m_ended) return false;
    if (wait > 0) {
        // The unsigned difference survives a wrap of the millisecond counter: from 0xFFFFFFFC to 4
        // it is 8, so the step is due. A call that comes too early returns true without playing
        // anything.
        if (now - m_then < kWpeStepMs) return true;
        m_then = now;
    }
    // Tested before EventAnalyze changes the stroke state, so points are not counted: a stroke
    // begin followed by 10 points takes 11 steps and adds one.
    if (!m_packet.IfStroking()) ++m_wpeCount;
    const sSize before = m_paper.PaperSize();
    bool refresh = false;
    // EventAnalyze leaves this value in place for a stroke point or an incomplete record, and
    // count is then skipped.
    uint16_t inst = kNoInstruction;
    m_playing = m_interp.EventAnalyze(refresh, inst);
    if (inst != kNoInstruction) count(inst);
    m_layersChanged = IsWpeLayerListInstruction(inst);
    if (refresh && m_view) {
        const sRect& r = m_paper.LastUpdateRect();
        const sSize after = m_paper.PaperSize();
        // After a size change the last update rectangle no longer describes what has to be
        // redrawn, so the whole paper is taken: going from 100 by 100 to 200 by 100 gives the box
        // 0, 0, 200, 100.
        const sBox box = after.x == before.x && after.y == before.y ? RectToBox(r) : sBox{0, 0, after.x, after.y};
        m_paper.UpdateMergedImages(&box);
        m_view->refreshBox(box);
    }
    if (!m_playing) {
        finish();
        return false;
    }
    return true;
}

// A wait of 0 turns pacing off, so the time passed to step does not matter. Called again after the
// end, it returns the same result at once.
bool CWpePlayback::playToEnd()
{
    while (step(0, 0)) {
    }
    return m_interp.endMarkSeen;
}

// Runs its work once: step calls it at the end of the stream, and a further call returns at the
// guard. Calling it early also ends playback, since step then returns false.
void CWpePlayback::finish()
{
    if (m_ended) return;
    m_ended = true;
    m_playing = false;
    m_packet.AddModeProcedure();
    m_paper.setPaperMode(PM_NORMAL);
    m_paper.updatePreviewAll();
    m_paper.changePaintModeKV1toKV2();
}

// The gap between the ranges leaves out 272, the layer undo. Creating a document (512, 520) is not
// reported here either.
bool IsWpeLayerListInstruction(uint16_t inst)
{
    return (inst >= 256 && inst <= 261) || (inst >= 273 && inst <= 277);
}

bool IsWpeEventPath(const std::string& path)
{
    return AsciiLoweredExtension(path) == ".wpe";
}
