// A document stand-in for the recorder tests: every state the recorder reads is a plain field.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "events/event_mngr.h"
#include "events/event_source.h"
#include "image/streams.h"

class FakeDocument : public IEventRecordSource {
 public:
  ePaintLevel level = PAINT_LEVEL_kV5;
  SEvPaperState paper;
  SEvStrokeState stroke;
  SEvLayerState layer;
  int layerCount = 4;
  bool hasTone = false;
  SEvToneSource tone;
  std::vector<uint8_t> gradSlots = std::vector<uint8_t>(48, 7);
  SEvPenEngineState pen4, pen5;
  bool hasNib = false;
  SEvNibSource nib;
  mutable int reads = 0;  // how often any state was asked for

  ePaintLevel paintLevel() const override { ++reads; return level; }
  void paperState(SEvPaperState& out) const override { ++reads; out = paper; }
  void strokeState(SEvStrokeState& out) const override { ++reads; out = stroke; }
  bool layerState(int32_t index, SEvLayerState& out) const override {
    ++reads;
    if (index < 0 || index >= layerCount) return false;
    out = layer;
    return true;
  }
  bool toneState(SEvToneSource& out) const override {
    ++reads;
    if (!hasTone) return false;
    out = tone;
    return true;
  }
  void gradSlotImage(std::vector<uint8_t>& out) const override { ++reads; out = gradSlots; }
  void penEngineState(int engine, SEvPenEngineState& out) const override {
    ++reads;
    out = engine == 5 ? pen5 : pen4;
  }
  bool activeNib(SEvNibSource& out) const override {
    ++reads;
    if (!hasNib) return false;
    out = nib;
    return true;
  }
};

using PacketList = std::vector<std::pair<int, int>>;

// The (group, code) of every packet in [start, end) of the stream; empty on a broken walk.
inline PacketList ListPackets(const CEventMngr& m, uint32_t start, uint32_t end) {
  PacketList out;
  uint64_t p = start;
  while (p < end) {
    uint8_t h[2];
    if (m.readAt(static_cast<uint32_t>(p), h, 2) != 2) return {};
    const int64_t len = m.getPacketLength({h[0], h[1]}, static_cast<uint32_t>(p + 2));
    if (len < 0) return {};
    out.emplace_back(h[0], h[1]);
    p += 2 + static_cast<uint64_t>(len);
  }
  if (p != end) return {};
  return out;
}

inline PacketList ListPackets(const CEventMngr& m) { return ListPackets(m, 0, m.getTopEventPos()); }

// The bytes a memory stream holds.
inline std::vector<uint8_t> MemBytes(TMemoryStream& s) {
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return p ? std::vector<uint8_t>(p, p + s.Size()) : std::vector<uint8_t>{};
}

// A memory stream holding the bytes, positioned at its start.
inline std::unique_ptr<TMemoryStream> MemOf(const std::vector<uint8_t>& bytes) {
  auto s = std::make_unique<TMemoryStream>();
  if (!bytes.empty()) s->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  s->SetPosition(0);
  return s;
}

inline std::vector<uint8_t> StreamBytes(const CEventMngr& m, uint32_t len) {
  std::vector<uint8_t> v(len);
  if (len) m.readData(0, v.data(), len);
  return v;
}
