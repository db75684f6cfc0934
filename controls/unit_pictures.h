// The pictures the controls share, built once on first use: the gradient editor's stop markers
// and the grabber's picture buttons; and the disabled look of a picture label. Headless.
#pragma once

#include "controls/memory_graphic.h"

inline constexpr int32_t kStopMarkerSide = 15;

// A 15 x 15 stop marker: the plain diamond, or (united) the diamond with its middle column
// barred, each in its normal or selected colours. Built from the system colours of its first use.
const TMemoryGraphic& StopMarkerImage(bool united, bool selected);
// The same marker drawn into img from the system colours as they are now.
void DrawStopMarker(TMemoryGraphic& img, bool united, bool selected);

enum TGrabberPicture : uint8_t { gpZoomCancel, gpActualPixel, gpFlipHorizon, gpFlipHorizonPress, gpCount };
// The picture of a grabber picture button, of the normal or the active (hovered) set.
const TMemoryGraphic& GrabberPicture(TGrabberPicture picture, bool active);

// The disabled look of a label's picture: every pixel takes grey's colour and an opacity that
// falls with the pixel's brightness, so dark ink stays solid grey and light parts vanish.
void MakeDisabledImage(const TMemoryGraphic& src, TMemoryGraphic& dest, TColor32 grey);
