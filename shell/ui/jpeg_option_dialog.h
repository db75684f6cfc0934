// The JPEG options dialog "JPEG 設定": quality by class or typed freely with its non-linear track,
// smoothing, greyscale and progressive encoding; OK keeps the choices but greyscale in the profile.
#pragma once

#include <QWidget>

#include "window/document_dialogs.h"

bool ShowJpegOptionDialog(TJpegSaveOption& option, QWidget* parent);
