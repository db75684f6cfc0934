// Playback of older event streams: the interpreter that plays one record (or one point of a stroke
// under way) per call on a document, and the stepped playback around it that opens the file,
// paces the steps and closes the document's oldest paint level at the end.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "events/event_code.h"
#include "events/wpe_packet.h"
#include "image/geometry.h"

class TPaper;
class TStroke;
struct SRenderOptions;
struct SRenderReport;

// What the window around a playing document does for the interpreter; every call may be ignored
// (render mode composes once at the end).
class IWpeView {
public:
    virtual ~IWpeView() = default;
    // A box of the paper changed and was composed; show it.
    virtual void refreshBox(const sBox&) {}
    // The palette shows the paper size.
    virtual void setDisplaySize(int32_t, int32_t) {}
    // The name of a new untitled document.
    virtual std::string untitledName() { return std::string(); }
};

// Whether a path names an older event file (".wpe", any case).
bool IsWpeEventPath(const std::string& path);
// Whether an instruction of an older stream changes the layer list: which layers there are, the
// active one, or a layer's visibility, opacity or mode.
bool IsWpeLayerListInstruction(uint16_t inst);

// Plays the records of one stream on one document with one stroke.
class CWpeInterpreter {
public:
    CWpeInterpreter(TPaper& paper, TEventPacket& packet, TStroke& stroke, IWpeView* view);

    // One step. True while playback goes on (also when an incomplete record left nothing to do);
    // false at the end mark or at a code no record has. refresh: the caller must show the
    // document's last update rectangle; inst: the code played (untouched for a stroke point).
    bool EventAnalyze(bool& refresh, uint16_t& inst);

    bool nowStroking = false;
    int32_t cntStroking = 0;
    bool endMarkSeen = false;
    // Strokes and destructive layer records save the layer's history first, for a later undo
    // record of the stream and for the person who goes on editing. Render mode clears it for a
    // stream without undo records: nobody else will ever read the history.
    bool keepHistory = true;

private:
    bool playStrokePoint(bool& refresh);
    bool playInstruction(uint16_t code, bool& refresh);
    // Composes box and hands it to the view; the record refreshed its own area.
    void ownRefresh(const sBox& box, bool& refresh);
    void tellPaperSize();
    bool playPolygon(bool fill, bool& refresh);
    void stock(int32_t layer);
    void stockPart(int32_t layer, int32_t x, int32_t y, int32_t w, int32_t h);

    TPaper& paper;
    TEventPacket& packet;
    TStroke& stroke;
    IWpeView* view;
    bool strokeBegun = false;  // the stroke under way reached the document
};

// openWPE and playEventWPE of a document with no window or with one behind view.
class CWpePlayback {
public:
    CWpePlayback(TPaper& paper, TStroke& stroke, IWpeView* view = nullptr);
    // The document keeps no pointer to the stroke, which may go before it.
    ~CWpePlayback();
    CWpePlayback(const CWpePlayback&) = delete;
    CWpePlayback& operator=(const CWpePlayback&) = delete;

    // Loads the file and plays its first record, which creates the document. False when the file
    // does not load, is protected in render mode (protectedRefused is set) or its first record
    // creates nothing.
    bool open(const std::string& path, bool renderMode, bool viewer, bool& protectedRefused);
    // One paced step at time now (milliseconds); with wait > 0 the older format waits 8 ms
    // between steps. False once the stream has ended (finish() has then run).
    bool step(uint32_t now, int32_t wait = 0);
    // Playback of everything left without pacing; false when it ended early.
    bool playToEnd();
    // What playEventWPE does at the end of the stream.
    void finish();

    TEventPacket& packet() { return m_packet; }
    bool playing() const { return m_playing; }
    bool isProtected() const { return m_protected; }
    uint32_t wpeCount() const { return m_wpeCount; }
    // Whether the last step changed the layer list (IsWpeLayerListInstruction).
    bool lastChangedLayers() const { return m_layersChanged; }
    const std::array<uint32_t, kEventCodeCount>& eventCounts() const { return m_info; }

private:
    void count(uint16_t inst);

    TPaper& m_paper;
    TStroke& m_stroke;
    IWpeView* m_view;
    TEventPacket m_packet;
    CWpeInterpreter m_interp;
    bool m_playing = false;
    bool m_protected = false;
    bool m_ended = false;
    uint32_t m_then = 0;
    uint32_t m_wpeCount = 0;
    bool m_layersChanged = false;
    std::array<uint32_t, kEventCodeCount> m_info{};
};

// Render mode for an older event file: plays the stream without pacing into paper, writes the
// outputs options ask for beside base and saves the stream again, locked, without ever taking
// another file's place. stopCode is set by a warning during the run. Returns the outcome code;
// failures are added to messages, naming path; the stream is read from readFrom, the same file.
int RunRenderModeWPE(TPaper& paper, const std::string& path, const std::string& readFrom, const SRenderOptions& options,
                     const std::string& base, const int& stopCode, SRenderReport& report);
