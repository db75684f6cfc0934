// The properties dialog of a layer ("レイヤのプロパティ": position, crop, name, blend mode, opacity,
// dither) and of a selection mask ("マスクのプロパティ": position, crop, name), with a preview of
// the stored image reduced to fit and the part on the canvas framed.
#pragma once

#include <QWidget>

#include "window/document_dialogs.h"

bool ShowLayerOptionDialog(TLayerOptionValue& value, const CBlockVMTC* image, const sSize& viewSize, QWidget* parent);
bool ShowMaskOptionDialog(TMaskOptionValue& value, const CBlockVCH* image, const sSize& viewSize, QWidget* parent);
