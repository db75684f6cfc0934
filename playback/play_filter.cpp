// Playback of filter events (groups 32 to 35 and 38). Every event runs one frame: the layer's
// rectangle before the filter, the working image pointed at the layer, the replay command with
// the recorded values and recording off, and afterwards, whatever happened, the union of the
// layer's rectangles before and after as the document's last update rectangle.
#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include "base/byte_fields.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "brush/stroke.h"
#include "document/flow_image.h"
#include "document/layer_data.h"
#include "document/mask_mngr.h"
#include "document/paper.h"
#include "filters/core/filter_replay.h"
#include "filters/legacy/legacy_replay.h"
#include "image/scale_image.h"
#include "image/tmtc.h"
#include "image/utils_debug.h"
#include "playback/player.h"

namespace {

// The largest side of a texture carried by an image object: a larger one comes from damage.
constexpr int32_t kMaxTextureSide = 10000;

// The texture of an image object (status codes 128 and 129); nullptr when it cannot be read.
std::unique_ptr<TMTC> DecodeTexture(const std::vector<uint8_t>& p)
{
    // The fixed head is read in one run and checked once afterwards, so none of its values is used
    // before r.ok() has been asked. It takes 22 bytes; the fields read without a name are passed
    // over.
    EvReader r(p.data(), p.size());
    r.u16();
    const int32_t w = r.i32(), h = r.i32();
    const uint8_t bpp = r.u8(), header = r.u8();
    r.u32();
    const uint16_t nameBytes = r.u16();
    const uint32_t pixelBytes = r.u32();
    if (!r.ok() || bpp != 32 || w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return nullptr;
    // The byte count must match the size exactly. With sides of at most 10000 the product is at
    // most 400,000,000; the 64-bit arithmetic keeps the comparison exact in any case.
    if (uint64_t(pixelBytes) != uint64_t(w) * uint64_t(h) * 4) return nullptr;
    r.skip(header ? 72 : 0);
    r.skip(nameBytes);
    // The packet must hold the whole picture before memory is taken for it. Bytes left over after
    // the pixels are accepted.
    if (!r.ok() || r.remain() < pixelBytes) return nullptr;
    std::unique_ptr<TMTC> img;
    try {
        img = std::make_unique<TMTC>(w, h);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!img->isEnable()) return nullptr;
    const uint8_t* px = p.data() + r.pos();
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Rows follow each other without padding. The pixel is put together byte by byte,
            // lowest first, so the result depends neither on the machine's byte order nor on how
            // the packet is aligned in memory.
            const uint8_t* q = px + (size_t(y) * size_t(w) + size_t(x)) * 4;
            img->pixelAt(x, y)->all = uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16 | uint32_t(q[3]) << 24;
        }
    return img;
}

}  // namespace

// Tells whether a filter must respect the layer's transparency lock. The lock is read from the
// layer as it stands at this point of playback. Recordings before version 207, those without
// enbAppStat and layers whose state cannot be read count as unlocked.
bool CEventPlayer::getAlphaProtect(int32_t layer) const {
  if (!mngr.evEnbStat.has(enbAppStat) || getRecordedVersion() < 207) return false;
  SEvLayerState st;
  return target.layerState(layer, st) && st.lockTransparent;
}

bool CEventPlayer::playFilterEvent(uint8_t group, uint8_t code, const Payload& p) {
  TPaper* paper = target.filterPaper();
  // The smallest packet for the group: four bytes of head, then two 32-bit words for each step
  // above 32. That makes 4 bytes for group 32, 12 for 33, 20 for 34 and 28 for 35. Testing it here
  // lets the code below read p[0] and p[1] directly.
  const size_t fixed = group == 38 ? SEvFilterComplex::kSize : 4 + size_t(group - 32) * 8;
  if (!paper || p.size() < fixed) return false;
  // The layer is a 16-bit number, low byte first. It cannot be negative, so the upper bound is the
  // one test needed.
  const int32_t layer = int32_t(p[0]) | int32_t(p[1]) << 8;
  if (layer >= target.getLayerCount()) return false;
  TFlowImage& flow = paper->getActiveFlow();
  sRect before{0, 0, 0, 0};
  // This has to be measured before the filter runs, since afterwards the old extent of the layer's
  // pixels is gone.
  const bool hadBefore = CalcLayerRect(*paper, layer, before);
  paper->SetFlow(flow, layer, false);

  // The update rectangle and the refresh are set whatever the command did.
  struct Frame {
    CEventPlayer& player;
    TPaper& paper;
    int32_t layer;
    sRect before;
    bool hadBefore;
    // Runs when playFilterEvent returns, after the result is known and also after the catch below,
    // because the object is declared outside the try block.
    ~Frame() {
      // The old rectangle stays in the area even when the layer is empty afterwards, so places
      // that lost their pixels are redrawn too. A layer reaching from x 10 to 50 before and from
      // 30 to 80 after gives 10 to 80.
      sRect area = before;
      sRect after;
      if (CalcLayerRect(paper, layer, after)) {
        if (hadBefore) RectIncludeRect(area, after);
        else area = after;
      } else if (!hadBefore) {
        area = {0, 0, 0, 0};
      }
      paper.SetLastUpdateRect(area);
      // An empty area skips the merge, but the refresh flag below is still set.
      if (RectArea(paper.LastUpdateRect()) > 0) {
        const sBox box = RectToBox(paper.LastUpdateRect());
        player.target.UpdateMergedImages(&box);
      }
      player.playUpdt |= updtRefresh;
    }
  } frame{*this, *paper, layer, before, hadBefore};

  // Running out of memory makes the event fail like any other step. Other exceptions are not
  // caught here.
  try {
    return group == 38 ? playFilterComplex(code, layer, p) : playFilterWords(group, code, layer, p);
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool CEventPlayer::playFilterWords(uint8_t group, uint8_t code, int32_t layer, const Payload& p) {
  TPaper* paper = target.filterPaper();
  const SFilterTarget t{paper, target.filterWindow(), &paper->getActiveFlow()};
  EvReader r(p.data(), p.size());
  r.skip(4);
  // Six words are the most a group brings (group 35). Words that the group does not carry stay
  // zero, which matters where the whole array is handed on.
  uint32_t P[6] = {};
  const int words = (group - 32) * 2;
  for (int i = 0; i < words; ++i) P[i] = r.u32();
  if (!r.ok()) return false;
  const bool prt = getAlphaProtect(layer);
  auto obj2 = [&] {
    sFltObj2 o;
    o.data = {P[0], P[1]};
    return o;
  };
  auto obj4 = [&] {
    sFltObj4 o;
    o.data = {P[0], P[1], P[2], P[3]};
    return o;
  };
  // Reads the same 32 bits as a signed number: a stored 0xFFFFFFF6 becomes -10. Values used
  // directly as P[i] stay unsigned.
  const auto I = [&](int i) { return int32_t(P[i]); };
  switch (group) {
    case 32:
      switch (code) {
        case 0: return ReplayLegacyBlur(t, layer, false);
        case 1: return ReplayLegacyBlurMore(t, layer, false);
        case 8: return ReplayLegacySharpen(t, layer, false);
        case 9: return ReplayLegacySharpenMore(t, layer, false);
        case 12: return ReplayFilterSharpen(t, layer, false);
        case 13: return ReplayFilterSharpenMore(t, layer, false);
        case 20: return ReplayLegacyGrayscale(t, layer, false);
        // The event carries no colour; it is taken from the playback stroke, so the result depends
        // on the drawing colour that playback has reached by now.
        case 52: return ReplayLegacyDensityToAlpha(t, layer, playStroke().DrawColor(), false);
        case 53: return ReplayFilterFindEdges(t, layer, false);
        case 56: return ReplayFilterSolarize(t, layer, false);
        case 64: return ReplayFilterBlur(t, layer, true, false);
        case 65: return ReplayFilterBlurMore(t, layer, true, false);
        case 81: return ReplayFilterInvert(t, layer, false);
        case 82: return ReplayFilterFlipHorizontal(t, layer, false);
        case 83: return ReplayFilterFlipVertical(t, layer, false);
        case 84: return ReplayFilterRotate180(t, layer, false);
        case 87: return ReplayFilterGrayscale(t, layer, false);
        default: return false;
      }
    case 33:
      switch (code) {
        case 2: return ReplayLegacyMotionBlur(t, layer, prt, I(0), P[1], false);
        case 4:
          // Three of the four values share the first word and are picked out by byte and short
          // index; the second word is passed whole.
          return ReplayFilterMotionBlur(t, layer, WordByte(P[0], 0), WordByte(P[0], 1), WordShort(P[0], 1), P[1], false);
        case 10: return ReplayLegacySharpenCustom(t, layer, P[0], false);
        case 32: return ReplayLegacyGaussianBlur(t, layer, P[0], false);
        case 14: return ReplayFilterSharpenCustom(t, layer, P[0], false);
        case 21: return ReplayLegacyPosterize(t, layer, I(0), false);
        case 27: return ReplayFilterPosterize(t, layer, I(0), false);
        case 18: return ReplayLegacyBrightnessContrast(t, layer, I(0), I(1), false);
        case 22: return ReplayLegacyNoise(t, layer, P[0], I(1), false);
        case 23: return ReplayLegacyMosaic(t, layer, prt, I(0), false);
        case 26: return ReplayFilterMosaic(t, layer, prt, I(0), false);
        case 34: return ReplayLegacyEmboss(t, layer, P[0], P[1], false);
        case 49: return ReplayFilterThreshold(t, layer, obj2(), false);
        case 66: return ReplayFilterRadialBlur(t, layer, obj2(), false);
        case 67: return ReplayFilterGaussianBlur(t, layer, obj2(), false);
        case 68: return ReplayFilterTwirl(t, layer, obj2(), false);
        case 86: return ReplayFilterMedian(t, layer, obj2(), false);
        // Codes 69, 80 and 85 run the same wave filter and differ in the kind passed: 0, 1 and 2.
        case 69: return ReplayFilterWave(t, layer, 0, obj2(), false);
        case 80: return ReplayFilterWave(t, layer, 1, obj2(), false);
        case 85: return ReplayFilterWave(t, layer, 2, obj2(), false);
        case 55: return ReplayLegacyPolarCoordinates(t, layer, prt, WordByte(P[0], 0), false);
        case 98: return ReplayFilterPolarCoordinates(t, layer, prt, WordByte(P[0], 0), false);
        case 58: return ReplayLegacyRotate(t, layer, prt, P[0], WordByte(P[1], 1), false);
        case 97: return ReplayFilterRotate(t, layer, prt, P[0], WordByte(P[1], 1), false);
        case 63: return ReplayFilterDensityToAlpha(t, layer, P[0], WordByte(P[1], 0) != 0, false);
        default: return false;
      }
    case 34:
      switch (code) {
        case 3: return ReplayLegacyRadialBlur(t, layer, prt, I(0), I(1), I(2), false);
        case 17:
        case 24: return ReplayLegacyColorBalance(t, layer, P[0], P[1], P[2], false);
        case 19: return ReplayLegacyHueSaturation(t, layer, I(0), I(1), I(2), false);
        case 25: return ReplayFilterNoise(t, layer, I(0), P[1] != 0, P[2], false);
        case 33: return ReplayLegacyTwist(t, layer, P[0], P[1], P[2], P[3], false);
        // The whole array is passed on. Group 34 fills the first four words, so the last two are
        // zero here.
        case 36: return ReplayLegacyTiles(t, layer, P, false);
        case 48: return ReplayFilterColorHalftone(t, layer, I(0), I(1), I(2), I(3), false);
        case 50: return ReplayFilterEmboss(t, layer, I(0), P[1], I(2), false);
        case 57: return ReplayLegacyScale(t, layer, prt, I(0), I(1), WordByte(P[2], 1), false);
        case 96: return ReplayFilterScale(t, layer, prt, I(0), I(1), WordByte(P[2], 1), false);
        case 59:
          return ReplayFilterDiffuse(t, layer, prt, I(0), P[1], P[2], WordByte(P[3], 0) != 0, WordByte(P[3], 1) != 0,
                                     false);
        case 61:
          return ReplayFilterHueSaturation(t, layer, I(0), I(1), I(2), WordByte(P[3], 0) != 0, WordByte(P[3], 1) != 0,
                                           false);
        case 62: return ReplayFilterBrightnessContrast(t, layer, I(0), I(1), WordByte(P[2], 0) != 0, false);
        case 70: return ReplayFilterClouds(t, layer, obj4(), false);
        case 71: return ReplayFilterPlasma(t, layer, obj4(), false);
        case 73: return ReplayFilterTiles(t, layer, obj4(), false);
        default: return false;
      }
    case 35:
      switch (code) {
        case 16: {
          // The legacy levels take five signed values; the sixth word of the event is not passed
          // on.
          const int32_t v[5] = {I(0), I(1), I(2), I(3), I(4)};
          return ReplayLegacyLevels(t, layer, v, false);
        }
        case 35: return ReplayLegacyWave(t, layer, P, false);
        case 37: return ReplayLegacyCloudsRocks(t, layer, P, false);
        case 38: return ReplayLegacyCloudsRocks2(t, layer, P, false);
        // The sixth word is used twice: it goes along in the array, and its byte 0 also becomes
        // the flag.
        case 60: return ReplayFilterLevels(t, layer, P, WordByte(P[5], 0) != 0, false);
        case 72: {
          sFltObj6 o;
          for (int i = 0; i < 6; ++i) o.data[size_t(i)] = P[i];
          return ReplayFilterCloudsRocks(t, layer, o, false);
        }
        default: return false;
      }
    default: return false;
  }
}

bool CEventPlayer::playFilterComplex(uint8_t code, int32_t layer, const Payload& p) {
  SEvFilterComplex h;
  if (!DecodeRecord(p.data(), SEvFilterComplex::kSize, h)) return false;
  // The block's lengths must agree with each other and with what the packet holds.
  const uint32_t all = h.allLen, each = h.eachLen, count = h.count;
  // The packet is at least kSize bytes long, as playFilterEvent has tested, so the subtraction
  // cannot wrap. A block with bytes missing or left over is refused.
  if (all != p.size() - SEvFilterComplex::kSize || all != each * count) return false;
  const uint8_t* block = p.data() + SEvFilterComplex::kSize;
  TPaper* paper = target.filterPaper();
  const SFilterTarget t{paper, target.filterWindow(), &paper->getActiveFlow()};
  switch (code) {
    case 39:
    case 74: {
      if (count != 1 || each != kFltLightSize) return false;
      SFltLight light;
      // Decoding serves both codes as a check of the block. Code 39 then uses the decoded light,
      // while code 74 passes the raw bytes on in its record.
      if (!DecodeFltLight(block, all, light)) return false;
      if (code == 39) return ReplayLegacyLighting(t, layer, h.data[0], int32_t(h.data[1]), h.count, light, false);
      sFltObjComplex rec;
      InitFltObjComplex(rec, 1, kFltLightSize);
      for (size_t i = 0; i < 8; ++i) rec.data[i] = h.data[i];
      rec.block.assign(block, block + all);
      return ReplayFilterLighting(t, layer, rec, false);
    }
    case 51: {
      if (count != 1 || each != kFltCustomSize) return false;
      sFltObjComplex rec;
      InitFltObjComplex(rec, 1, kFltCustomSize);
      for (size_t i = 0; i < 8; ++i) rec.data[i] = h.data[i];
      rec.block.assign(block, block + all);
      return ReplayFilterCustom(t, layer, rec, false);
    }
    case 40:
    case 99:
      if (each != kFltFloorParamSize) return false;
      return playFilterFloor(layer, block, all);
    case 54:
      // The protect byte is the layer's lock, not what was recorded; a gradient that cannot be
      // read replays nothing.
      if (count != 1) return false;
      return ReplayFilterGradientMapChunk(t, layer, getAlphaProtect(layer), WordByte(h.data[1], 0) != 0, block, all,
                                          false);
    default: return false;
  }
}

// Replays a floor filter, which needs two textures. Each one comes from a held image object if
// that can be decoded and is otherwise made from the layer itself.
bool CEventPlayer::playFilterFloor(int32_t layer, const uint8_t* param, uint32_t len) {
  TPaper* paper = target.filterPaper();
  TFlowImage& flow = paper->getActiveFlow();
  SFltFloor floor;
  InitFltFloor(floor);
  if (!DecodeFltFloorParam(param, len, floor.sfloor)) return false;
  // The held texture images belong to this event only.
  Payload held[2] = {std::move(imageObj[0]), std::move(imageObj[1])};
  // A vector that was moved from may still hold something, so both are emptied explicitly.
  // Otherwise the next floor event could pick up these textures.
  imageObj[0].clear();
  imageObj[1].clear();
  // An image that cannot be decoded leaves tc empty and is then treated just like one that never
  // came.
  for (int i = 0; i < 2; ++i)
    if (!held[i].empty()) floor.stex[size_t(i)].tc = DecodeTexture(held[i]);
  const bool needs[2] = {FltFloorHasTex0(floor.sfloor), FltFloorHasTex1(floor.sfloor)};
  if ((needs[0] && !floor.stex[0].tc) || (needs[1] && !floor.stex[1].tc)) {
    const std::string text = FormatResString(rsPlayImageObjectMissingFmt, 38, 40);
    // Unattended playback notes it and goes on: the floor plays with the substitute texture.
    if (GetWarningMode() == eWarningMode::wmInteractive) ShowWarningMessage(text);
    else DebugOut(text);
  }
  CLayerData* ld = paper->getLayerData(layer);
  if (!ld || !ld->Image()) return false;
  const bool current = floor.sfloor.version >= 1;
  // Both textures are completed here, whether or not the floor needs them; a texture that cannot
  // be made ends the event. After the loop neither tc is empty.
  for (SFltTexture& tex : floor.stex) {
    if (tex.tc) {
      // The current floors wrap texture positions by a bit mask: every texture is 256 x 256.
      if (current && (tex.tc->Width() != kFloorTextureSide || tex.tc->Height() != kFloorTextureSide))
        tex.tc = ResampleTexture(*tex.tc, SizeToBox(*tex.tc->PSZ()));
      if (!tex.tc) return false;
      continue;
    }
    // The texture the dialog makes of the layer itself: its filter rectangle at 256 x 256. The
    // oldest plane took the layer whole unless the record asked for the picture kept.
    if (current || floor.sfloor.useOrgPic) {
      tex.tc = FloorTextureFromLayer({paper, target.filterWindow(), &flow}, layer);
    } else {
      tex.tc = std::make_unique<TMTC>(ld->Image()->Width(), ld->Image()->Height());
      if (tex.tc->isEnable()) ld->copyTo(*tex.tc);
    }
    if (!tex.tc || !tex.tc->isEnable()) return false;
  }
  const SFilterTarget t{paper, target.filterWindow(), &flow};
  return ReplayFilterFloor(t, layer, floor, false);
}
