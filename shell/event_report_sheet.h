// The sheet of the playback report: the ten index images of a playback in two rows of five, each
// centred in its cell and framed, painted into the report's offscreen surface. Headless; the
// dialog (shell/ui/event_report_dialog) only copies the sheet to the screen.
#pragma once

#include <array>
#include <cstdint>

#include "controls/color32.h"
#include "image/geometry.h"
#include "playback/event_report.h"

class TMemoryGraphic;
class TMTC;

inline constexpr int32_t kReportSheetWidth = 512;
inline constexpr int32_t kReportSheetHeight = 206;
// Alpha of the frame drawn round each picture.
inline constexpr uint8_t kReportFrameAlpha = 0x99;

// Where image k of w x h pixels lands on the sheet (its own size, centred in its cell).
sBox ReportImageBox(int k, int32_t w, int32_t h);

// Clears the sheet to background and lays the images (any of them nullptr) on it, each framed one
// pixel outside in frame at alpha kReportFrameAlpha.
void DrawIndexImages(TMemoryGraphic& sheet, const std::array<const TMTC*, kIndexImageCount>& images,
                     TColor32 background, TColor32 frame);
