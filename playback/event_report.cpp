/*
 * Turns the figures of a finished playback into report texts, and collects thumbnails of the
 * picture while it grows. After a step that goes on, the playback asks IndexImageSlot which
 * thumbnail is due and has CIndexImages take it if that slot is still empty. The report then
 * borrows the collected images as plain pointers, which CIndexImages goes on owning.
 */
#include "playback/event_report.h"

#include <algorithm>
#include <new>

#include "base/resource_strings.h"
#include "document/paper.h"
#include "image/ttc.h"

SSplitTime SplitMilliseconds(uint32_t t) {
  SSplitTime s;
  s.hours = t / 3600000u;
  s.minutes = (t % 3600000u) / 60000u;
  s.seconds = (t % 60000u) / 1000u;
  s.milliseconds = t % 1000u;
  return s;
}

// Built from the right, leaving out zero minutes and hours: 3605007 ms gives "1 時間 5 秒 007", with
// the milliseconds padded to three digits.
std::string ReportTimeText(uint32_t ms) {
  const SSplitTime s = SplitMilliseconds(ms);
  std::string text = FormatText("%u %s %3.3u", s.seconds, "秒", s.milliseconds);
  if (s.minutes > 0) text = FormatText("%u %s ", s.minutes, "分") + text;
  if (s.hours > 0) text = FormatText("%u %s ", s.hours, "時間") + text;
  return text;
}

const char* ReportStateText(TReportReason reason) {
  switch (reason) {
    case rrStop: return "イベントの再生を中断しました";
    case rrError: return "エラーによりイベントの再生を中止しました";
    case rrEnd:
    default: return "イベントの再生が終了しました";
  }
}

std::string ReportFileNameText(const std::string& name, bool canContinue) {
  return FormatText("%s : %s", name.c_str(), canContinue ? "追記可" : "追記不可");
}

std::string ReportStepText(uint32_t steps) { return FormatText("%u %s", steps, "ステップ"); }

// Slot 0 falls due at a tenth of the stream: with count 200, pos 18 gives 1900 / 2000 = 0, so -1,
// and pos 19 gives slot 0. A short stream skips slots: with count 5, pos 0 already gives slot 1.
int IndexImageSlot(uint32_t pos, uint32_t count) {
  if (count == 0) return -1;
  // 64 bits: a stream of many million events must not wrap the product.
  const uint64_t s = std::min<uint64_t>((uint64_t{pos} + 1) * 100 / (uint64_t{count} * 10), kIndexImageCount);
  return static_cast<int>(s) - 1;
}

// The longer side becomes kIndexImageSide and the other follows in proportion, rounded down but at
// least 1, so a very narrow paper still gets an image.
sSize IndexImageSize(sSize paper) {
  if (paper.x <= 0 || paper.y <= 0) return {0, 0};
  if (paper.x >= paper.y)
    return {kIndexImageSide, std::max<int32_t>(1, int32_t(int64_t{kIndexImageSide} * paper.y / paper.x))};
  return {std::max<int32_t>(1, int32_t(int64_t{kIndexImageSide} * paper.x / paper.y)), kIndexImageSide};
}

std::unique_ptr<TMTC> MakeIndexImage(TPaper& paper) {
  const sSize size = IndexImageSize(paper.PaperSize());
  if (size.x <= 0) return nullptr;
  std::unique_ptr<TMTC> img;
  try {
    img = std::make_unique<TMTC>(size.x, size.y);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (!img->isEnable()) return nullptr;
  // From the full picture: a reduced level has already averaged its pixels two by two, and a
  // second reduction of it is not the picture the thumbnail stands for.
  const TTC* picture = paper.GetVRAM();
  if (picture == nullptr) return nullptr;
  picture->FilterSmallenHQ(*img);
  if (!paper.isVisCanvasColor()) img->convert32to24(paper.CanvasColor());
  return img;
}

CIndexImages::CIndexImages() = default;
CIndexImages::~CIndexImages() = default;

bool CIndexImages::has(int slot) const {
  return slot >= 0 && slot < kIndexImageCount && m_images[size_t(slot)] != nullptr;
}

// The first image of a slot is kept. A failed attempt leaves the slot null, so a later call tries
// again.
bool CIndexImages::take(int slot, TPaper& paper) {
  if (slot < 0 || slot >= kIndexImageCount) return false;
  if (m_images[size_t(slot)]) return true;
  m_images[size_t(slot)] = MakeIndexImage(paper);
  return m_images[size_t(slot)] != nullptr;
}

const TMTC* CIndexImages::image(int slot) const {
  return slot >= 0 && slot < kIndexImageCount ? m_images[size_t(slot)].get() : nullptr;
}

// Slots never filled are nullptr; the others are valid only as long as this object lives.
std::array<const TMTC*, kIndexImageCount> CIndexImages::images() const {
  std::array<const TMTC*, kIndexImageCount> out{};
  for (int i = 0; i < kIndexImageCount; ++i) out[size_t(i)] = m_images[size_t(i)].get();
  return out;
}
