// The playback progress bar's picture: a framed bar of the fraction played and a right-aligned
// text that tells the percentage, the position, the time played or the time left. Headless; the
// control (controls/ui/graphic_progress_bar) shows the picture and steps through the texts.
#pragma once

#include <cstdint>
#include <string>

#include "controls/graphic_text.h"

class TMemoryGraphic;

enum TGraphicProgressBarType : uint8_t { gpbPercent, gpbPosition, gpbPastTime, gpbRestTime };

// The time left at the pace so far: 0 while nothing is played.
uint32_t ProgressRestTime(int32_t position, int32_t positionMax, uint32_t pastTime);
// "12.50%", "3 / 24", "経過: 0:01:02.500", "残り: 0:00:10.000".
std::string ProgressText(TGraphicProgressBarType type, int32_t position, int32_t positionMax, uint32_t pastTime);
// Frame, bar and text into image (nothing when it is smaller than 4 x 4).
void DrawProgressBar(TMemoryGraphic& image, int32_t position, int32_t positionMax, const std::string& text,
                     const TUIFont& font);
