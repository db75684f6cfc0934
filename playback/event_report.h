// What a finished playback tells the person who watched it: why it ended, whether the document
// records on, how long it played, how many events it played, and ten small pictures of the
// document taken at each tenth of the way. The texts of the report and the index images are
// made here, without a window; the report dialog only lays them out.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "image/geometry.h"

class TMTC;
class TPaper;

enum TReportReason : uint8_t {
  rrEnd,    // played to the end of the stream
  rrStop,   // the person stopped it
  rrError,  // a step failed and playback was given up
};

inline constexpr int kIndexImageCount = 10;
// The longer side of an index image.
inline constexpr int32_t kIndexImageSide = 96;

struct TEventReportParam {
  TReportReason Reason = rrEnd;
  std::string FileName;
  bool Continue = false;  // the played document records on
  uint32_t Time = 0;      // milliseconds
  uint32_t Step = 0;      // events played
  std::array<const TMTC*, kIndexImageCount> Image{};  // any of them nullptr
};

struct SSplitTime {
  uint32_t hours = 0, minutes = 0, seconds = 0, milliseconds = 0;
};
SSplitTime SplitMilliseconds(uint32_t t);

// "3 秒 004", "2 分 3 秒 004", "1 時間 2 分 3 秒 004": the parts above seconds only when not 0.
std::string ReportTimeText(uint32_t ms);
// The line above the pictures for each reason.
const char* ReportStateText(TReportReason reason);
// "name : 追記可" or "name : 追記不可".
std::string ReportFileNameText(const std::string& name, bool canContinue);
// "12 ステップ".
std::string ReportStepText(uint32_t steps);

// The index image a playback position fills: s - 1 where s = ((pos + 1) * 100) div (count * 10),
// at most 10; -1 before the first tenth and for a stream without events.
int IndexImageSlot(uint32_t pos, uint32_t count);
// The size of the index image of a paper: the longer side kIndexImageSide, the other in
// proportion (integer division), never less than one pixel; 0 x 0 for an empty paper.
sSize IndexImageSize(sSize paper);

// The index images of one playback, made from the document's merged picture with the
// high-quality reduction, flattened onto the canvas colour where the canvas is hidden.
class CIndexImages {
 public:
  CIndexImages();
  ~CIndexImages();
  CIndexImages(const CIndexImages&) = delete;
  CIndexImages& operator=(const CIndexImages&) = delete;

  bool has(int slot) const;
  // Makes the image of slot from paper unless it has one; false when none could be made.
  bool take(int slot, TPaper& paper);
  const TMTC* image(int slot) const;
  std::array<const TMTC*, kIndexImageCount> images() const;

 private:
  std::array<std::unique_ptr<TMTC>, kIndexImageCount> m_images;
};

// The thumbnail of paper's composed picture (MakeIndexImage): nullptr for an empty paper or
// when memory runs out.
std::unique_ptr<TMTC> MakeIndexImage(TPaper& paper);
