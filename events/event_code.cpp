/*
 * Turns the numeric codes of recorded drawing events into TEventCode kinds, and supplies the
 * display name, glyph and text key tables for those kinds. A group byte and a code byte go into
 * GetEventCode, which hands the code to the switch for that group; a single signed 16-bit code
 * goes through ConvertOldEventCode instead. The resulting kind is then used as a plain array index
 * by the name and glyph lookups, so the order of TEventCode and the order of those tables depend
 * on each other. A code without a case becomes ecNop rather than an error. The functions keep no
 * state of their own, so they can be called in any order.
 */
#include "events/event_code.h"

#include "base/resource_strings.h"

namespace {

// rsCount stands for a kind without a name: it loads the empty text.
const TResString kEventCodeNames[kEventCodeCount] = {
    rsCount,  // ecNop
    rsEvEventBegin,  // ecEvent_Begin
    rsEvEventEnd,  // ecEvent_End
    rsUndo,  // ecEvent_Undo
    rsEvImageCreateNew,  // ecImage_Create_New
    rsEvImageCreateOpen,  // ecImage_Create_Open
    rsEvImagePropertySize,  // ecImage_Property_Size
    rsEvImagePropertySizeCrop,  // ecImage_Property_Size_Crop
    rsEvImagePropertyColor,  // ecImage_Property_Color
    rsEvImageTransformScale,  // ecImage_Transform_Scale
    rsEvImageTransformScale,  // ecImage_Transform_Scale2
    rsEvImageTransformRotate90,  // ecImage_Transform_Rotate_90
    rsEvImageTransformRotate180,  // ecImage_Transform_Rotate_180
    rsEvImageTransformRotate270,  // ecImage_Transform_Rotate_270
    rsEvImageTransformFlipHorizontal,  // ecImage_Transform_Flip_Horizontal
    rsEvImageTransformFlipVertical,  // ecImage_Transform_Flip_Vertical
    rsEvImageAdjustmentInvert,  // ecImage_Adjustment_Invert
    rsEvVisibleLayerAdjustmentInvert,  // ecVisibleLayer_Adjustment_Invert
    rsEvVisibleLayerTransformRotate180,  // ecVisibleLayer_Transform_Rotate_180
    rsEvVisibleLayerTransformFlipHorizontal,  // ecVisibleLayer_Transform_Flip_Horizontal
    rsEvVisibleLayerTransformFlipVertical,  // ecVisibleLayer_Transform_Flip_Vertical
    rsEvLayerCreateNew,  // ecLayer_Create_New
    rsEvLayerCreatePaste,  // ecLayer_Create_Paste
    rsEvLayerCreateDuplicate,  // ecLayer_Create_Duplicate
    rsEvLayerCreateSplit,  // ecLayer_Create_Split
    rsEvLayerDelete,  // ecLayer_Delete
    rsEvLayerDeleteLink,  // ecLayer_Delete_Link
    rsEvLayerMergeDown,  // ecLayer_Merge_Down
    rsEvLayerMergeDown,  // ecLayer_Merge_Link
    rsEvLayerMergeVisible,  // ecLayer_Merge_Visible
    rsEvLayerPropertyActivate,  // ecLayer_Property_Activate
    rsToolLayerMove,  // ecLayer_Property_Offset
    rsEvLayerPropertyCrop,  // ecLayer_Property_Crop
    rsEvLayerPropertyOrder,  // ecLayer_Property_Order
    rsEvLayerPropertyVisibility,  // ecLayer_Property_Visibility
    rsEvLayerPropertyClippingOn,  // ecLayer_Property_Clipping_On
    rsEvLayerPropertyClippingOff,  // ecLayer_Property_Clipping_Off
    rsEvLayerPropertyClippingGroupRelease,  // ecLayer_Property_Clipping_GroupRelease
    rsEvLayerPropertyClippingGroupbind,  // ecLayer_Property_Clipping_Groupbind
    rsEvLayerPropertyName,  // ecLayer_Property_Name
    rsEvLayerPropertyBlendMode,  // ecLayer_Property_Blend_Mode
    rsEvLayerPropertyBlendOpacity,  // ecLayer_Property_Blend_Opacity
    rsEvLayerPropertyProtectAlpha,  // ecLayer_Property_Protect_Alpha
    rsEvLayerPropertyLinkLevelDown,  // ecLayer_Property_LinkLevel_Down
    rsEvLayerPropertyLinkLevelUp,  // ecLayer_Property_LinkLevel_Up
    rsEvLayerPropertyLink,  // ecLayer_Property_Link
    rsEvLayerPropertyLinkLevelUp,  // ecLayer_Property_Unlink
    rsEvLayerPropertyDrawText,  // ecLayer_Property_Draw_Text
    rsEvLayerPropertyMoveText,  // ecLayer_Property_Move_Text
    rsEvLayerPropertyRasterizeText,  // ecLayer_Property_Rasterize_Text
    rsEvLayerTransformScaleLayer,  // ecLayer_Transform_Scale_Layer
    rsEvLayerTransformScaleFilter,  // ecLayer_Transform_Scale_Filter
    rsEvLayerTransformRotateLayer,  // ecLayer_Transform_Rotate_Layer
    rsRotate,  // ecLayer_Transform_Rotate_Filter
    rsCount,  // ecLayer_Transform_Scale_Layer2
    rsEvLayerTransformScaleFilter,  // ecLayer_Transform_Scale_Filter2
    rsEvLayerTransformRotateLayer,  // ecLayer_Transform_Rotate_Layer2
    rsRotate,  // ecLayer_Transform_Rotate_Filter2
    rsEvLayerTransformRotate90Layer,  // ecLayer_Transform_Rotate_90_Layer
    rsEvLayerTransformRotate180,  // ecLayer_Transform_Rotate_180
    rsEvLayerTransformRotate180Layer,  // ecLayer_Transform_Rotate_180_Layer
    rsEvLayerTransformRotate180,  // ecLayer_Transform_Rotate_180_Filter
    rsEvLayerTransformRotate270Layer,  // ecLayer_Transform_Rotate_270_Layer
    rsEvLayerTransformFlipHorizontal,  // ecLayer_Transform_Flip_Horizontal
    rsEvLayerTransformFlipHorizontalLayer,  // ecLayer_Transform_Flip_Horizontal_Layer
    rsEvLayerTransformFlipHorizontal,  // ecLayer_Transform_Flip_Horizontal_Filter
    rsEvLayerTransformFlipVertical,  // ecLayer_Transform_Flip_Vertical
    rsEvLayerTransformFlipVerticalLayer,  // ecLayer_Transform_Flip_Vertical_Layer
    rsEvLayerTransformFlipVertical,  // ecLayer_Transform_Flip_Vertical_Filter
    rsEvLayerTransformPolarCoordinates,  // ecLayer_Transform_PolarCoordinates
    rsEvLayerTransformPolarCoordinates,  // ecLayer_Transform_PolarCoordinates2
    rsEvLayerTransformTwist,  // ecLayer_Transform_Twist
    rsEvLayerTransformTwirl,  // ecLayer_Transform_Twirl
    rsEvLayerTransformWave,  // ecLayer_Transform_Wave
    rsEvLayerTransformFloor,  // ecLayer_Transform_Floor
    rsEvLayerTransformFloor,  // ecLayer_Transform_Floor2
    rsEvLayerTransformFree,  // ecLayer_Transform_Free
    rsEvLayerTransformBothFree,  // ecLayer_Transform_BothFree
    rsToolFill,  // ecLayer_Fill_Color
    rsToolGradient,  // ecLayer_Fill_Gradient
    rsToolFill,  // ecLayer_Fill_Seed
    rsToolFill,  // ecLayer_Fill_Flood
    rsEvLayerEraseCut,  // ecLayer_Erase_Cut
    rsEvLayerEraseClear,  // ecLayer_Erase_Clear
    rsToolMagicEraser,  // ecLayer_Erase_Seed
    rsToolMagicEraser,  // ecLayer_Erase_Flood
    rsToolFillRect,  // ecLayer_Figure_Rectangle
    rsToolFillEllipse,  // ecLayer_Figure_Ellipse
    rsToolFillPolygon,  // ecLayer_Figure_Polygon
    rsToolText,  // ecLayer_Figure_Text
    rsEvLayerDrawStroke,  // ecLayer_Draw_Stroke
    rsEvLayerDrawTiles,  // ecLayer_Draw_Tiles
    rsEvLayerDrawClouds,  // ecLayer_Draw_Clouds
    rsEvLayerDrawCloudsRocks,  // ecLayer_Draw_CloudsRocks
    rsEvLayerDrawPlasma,  // ecLayer_Draw_Plasma
    rsEvLayerAdjustmentInvertLayer,  // ecLayer_Adjustment_Invert_Layer
    rsEvLayerAdjustmentInvertLayer,  // ecLayer_Adjustment_Invert_Filter
    rsEvLayerAdjustmentLevels,  // ecLayer_Adjustment_Levels
    rsEvLayerAdjustmentColorBalanceGamma,  // ecLayer_Adjustment_ColorBalance_Gamma
    rsEvLayerAdjustmentColorBalanceColor,  // ecLayer_Adjustment_ColorBalance_Color
    rsEvLayerAdjustmentBrightnessContrast,  // ecLayer_Adjustment_BrightnessContrast
    rsEvLayerAdjustmentSolarize,  // ecLayer_Adjustment_Solarize
    rsEvLayerAdjustmentPosterize,  // ecLayer_Adjustment_Posterize
    rsEvLayerAdjustmentHueSaturation,  // ecLayer_Adjustment_HueSaturation
    rsEvLayerAdjustmentGradientMap,  // ecLayer_Adjustment_GradientMap
    rsEvLayerAdjustmentGrayscale,  // ecLayer_Adjustment_Grayscale
    rsEvLayerAdjustmentBinarize,  // ecLayer_Adjustment_Binarize
    rsToolBlur,  // ecLayer_Filter_Blur
    rsEvLayerFilterBlurMore,  // ecLayer_Filter_Blur_More
    rsEvLayerFilterBlurMotionBlur,  // ecLayer_Filter_Blur_MotionBlur
    rsEvLayerFilterBlurRadialBlur,  // ecLayer_Filter_Blur_RadialBlur
    rsEvLayerFilterBlurGaussianBlur,  // ecLayer_Filter_Blur_GaussianBlur
    rsEvLayerFilterSharpen,  // ecLayer_Filter_Sharpen
    rsEvLayerFilterSharpenMore,  // ecLayer_Filter_Sharpen_More
    rsEvLayerFilterSharpenCustom,  // ecLayer_Filter_Sharpen_Custom
    rsEvLayerFilterCustom,  // ecLayer_Filter_Custom
    rsEvLayerFilterFindEdges,  // ecLayer_Filter_FindEdges
    rsEvLayerFilterNoise,  // ecLayer_Filter_Noise
    rsEvLayerFilterEmboss,  // ecLayer_Filter_Emboss
    rsEvLayerFilterDiffuse,  // ecLayer_Filter_Diffuse
    rsEvLayerFilterMosaic,  // ecLayer_Filter_Mosaic
    rsEvLayerFilterMedian,  // ecLayer_Filter_Median
    rsEvLayerFilterLighting,  // ecLayer_Filter_Lighting
    rsEvLayerFilterColorHalftone,  // ecLayer_Filter_ColorHalftone
    rsEvLayerAlphaFill,  // ecLayer_Alpha_Fill
    rsEvLayerAlphaInvert,  // ecLayer_Alpha_Invert
    rsEvLayerAlphaViaSelection,  // ecLayer_Alpha_ViaSelection
    rsEvLayerAlphaViaDensity,  // ecLayer_Alpha_ViaDensity
    rsEvLayersetCreate,  // ecLayerset_Create
    rsEvLayersetDuplicate,  // ecLayerset_Duplicate
    rsEvLayersetDelete,  // ecLayerset_Delete
    rsEvLayersetMerge,  // ecLayerset_Merge
    rsEvLayerPropertyOrder,  // ecLayerset_Order
    rsEvMaskCreateNew,  // ecMask_Create_New
    rsEvMaskCreateViaLayer,  // ecMask_Create_ViaLayer
    rsEvMaskCreateDuplicate,  // ecMask_Create_Duplicate
    rsEvMaskDelete,  // ecMask_Delete
    rsEvMaskMerge,  // ecMask_Merge
    rsEvMaskPropertyOffset,  // ecMask_Property_Offset
    rsEvMaskPropertyCrop,  // ecMask_Property_Crop
    rsEvMaskPropertyOrder,  // ecMask_Property_Order
    rsEvMaskPropertyName,  // ecMask_Property_Name
    rsEvLayerPropertyActivate,  // ecMask_Property_Activate
    rsEvMaskPropertyEnabled,  // ecMask_Property_Enabled
    rsEvMaskFillAll,  // ecMask_Fill_All
    rsEvMaskFillNone,  // ecMask_Fill_None
    rsToolSelectAuto,  // ecMask_Fill_Seed
    rsToolSelectAuto,  // ecMask_Fill_Flood
    rsEvMaskFillColorRange,  // ecMask_Fill_ColorRange
    rsToolSelectRect,  // ecMask_Figure_Rectangle
    rsToolSelectEllipse,  // ecMask_Figure_Ellipse
    rsToolSelectPolygon,  // ecMask_Figure_Polygon
    rsToolTextSelect,  // ecMask_Figure_Text
    rsEvMaskFilterInflate,  // ecMask_Filter_Inflate
    rsEvMaskFilterDeflate,  // ecMask_Filter_Deflate
    rsEvMaskAdjustmentInvert,  // ecMask_Adjustment_Invert
    rsEvMaskTransformFree,  // ecMask_Transform_Free
    rsEvRulerCreateNew,  // ecRuler_Create_New
    rsEvRulerRemove,  // ecRuler_Remove
    rsEvRulerMove,  // ecRuler_Move
    rsEvRulerActivate,  // ecRuler_Activate
    rsEvRulerChangeTitle,  // ecRuler_Change_Title
    rsEvRulerDens,  // ecRuler_Dens
    rsEvRulerVisible,  // ecRuler_Visible
    rsEvRulerEditPers,  // ecRuler_Edit_Pers
    rsEvRulerEditPers,  // ecRuler_Edit_Pers_Floor
    rsEvRulerEditPers,  // ecRuler_Rot_Pers
    rsEvRulerOptionPers,  // ecRuler_Option_Pers
    rsEvRulerEditParallel,  // ecRuler_Edit_Parallel
    rsEvRulerOptParallel,  // ecRuler_Opt_Parallel
    rsEvRulerMoveRadiant,  // ecRuler_Move_Radiant
    rsEvRulerOptionRadiant,  // ecRuler_Optiton_Radiant
    rsEvVisibilityLayerAll,  // ecVisibility_Layer_All
    rsEvVisibilityLayerOnly,  // ecVisibility_Layer_Only
    rsEvVisibilityLayerFlip,  // ecVisibility_Layer_Flip
    rsEvVisibilitySelectionWalkants,  // ecVisibility_Selection_Walkants
};

// GetEventCodeGlyph indexes this table with the numeric value of the kind, and position is the
// only link between the two. A kind added to or moved in TEventCode therefore needs the same
// change here and in kEventCodeNames. The declared size turns a surplus entry into a compile
// error, but a missing one goes unreported: the rows after it move up by one and the last slot is
// filled with the zero value.
const TkVGlyphType kEventCodeGlyphs[kEventCodeCount] = {
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgCreate,
    kgCreate,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgCreate,
    kgCreate,
    kgCreate,
    kgCreate,
    kgDelete,
    kgDelete,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMoveLayer,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgDensity,
    kgProtectAlpha,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgGradient,
    kgSeedFill,
    kgSeedFill,
    kgMenu,
    kgMenu,
    kgSeedEraser,
    kgSeedEraser,
    kgFillRectangle,
    kgFillEllipse,
    kgFillPolygon,
    kgFillText,
    kgDrawLocus,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgCreate,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgCreate,
    kgCreate,
    kgCreate,
    kgDelete,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMagicWand,
    kgMagicWand,
    kgMenu,
    kgSelectRectangle,
    kgSelectEllipse,
    kgSelectPolygon,
    kgSelectText,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
    kgCreate,
    kgDelete,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgRuler,
    kgMenu,
    kgMenu,
    kgMenu,
    kgMenu,
};

// Serves group 2. The prefix of the returned kind does not always follow the group: besides
// ecImage kinds this switch also yields ecLayer, ecVisibleLayer, ecVisibility and ecEvent kinds,
// so the group cannot be worked out from the kind afterwards.
TEventCode DocumentEventCode(uint8_t code) {
  switch (code) {
    // Several codes can share one kind, which makes the mapping one-way. Both 0 and 8 end as
    // ecImage_Create_New, and whoever needs to know which of them was recorded has to keep the
    // code itself.
    case 0: case 8: return ecImage_Create_New;
    case 1: return ecImage_Property_Color;
    case 2: return ecImage_Property_Size;
    case 3: case 9: return ecImage_Transform_Scale;
    // Code 12 gets a kind of its own while 3 and 9 share one, although both kinds load the same
    // display name. A test for image scaling by kind has to name both ecImage_Transform_Scale and
    // ecImage_Transform_Scale2.
    case 12: return ecImage_Transform_Scale2;
    // Codes 4 and 5 are the two quarter turns, 90 and 270. The half turn does not sit between
    // them: it is 34 for the ecImage kind and 18 for the ecVisibleLayer kind.
    case 4: return ecImage_Transform_Rotate_90;
    case 5: return ecImage_Transform_Rotate_270;
    case 6: case 11: return ecImage_Property_Size_Crop;
    // A document code that results in a layer kind; 7 and 10 are the only codes that reach
    // ecLayer_Merge_Visible through GetEventCode.
    case 7: case 10: return ecLayer_Merge_Visible;
    // Codes 16 to 19 and 32 to 35 are the same four operations in the same order: horizontal flip,
    // vertical flip, half turn, invert. Adding 16 moves from the visible-layer kind to the image
    // kind, for example 17 is ecVisibleLayer_Transform_Flip_Vertical and 33 is
    // ecImage_Transform_Flip_Vertical.
    case 16: return ecVisibleLayer_Transform_Flip_Horizontal;
    case 17: return ecVisibleLayer_Transform_Flip_Vertical;
    case 18: return ecVisibleLayer_Transform_Rotate_180;
    case 19: return ecVisibleLayer_Adjustment_Invert;
    // Three of the four visibility kinds come from here. The fourth,
    // ecVisibility_Selection_Walkants, is reached through SelectEventCode with code 13.
    case 24: return ecVisibility_Layer_All;
    case 25: return ecVisibility_Layer_Only;
    case 26: return ecVisibility_Layer_Flip;
    case 32: return ecImage_Transform_Flip_Horizontal;
    case 33: return ecImage_Transform_Flip_Vertical;
    case 34: return ecImage_Transform_Rotate_180;
    case 35: return ecImage_Adjustment_Invert;
    // The begin and end marks take the two highest values a byte can hold, apart from the run of
    // editing codes. ConvertOldEventCode has a case for the end mark too, but none for a begin
    // mark.
    case 254: return ecEvent_Begin;
    case 255: return ecEvent_End;
    default: return ecNop;
  }
}

// Serves group 4. The cases are arranged by operation and not by number, which is harmless because
// a switch on constants does not depend on their order. Before adding a code, search the whole
// switch for it: a number used twice does not compile.
TEventCode LayerEventCode(uint8_t code) {
  switch (code) {
    case 0: case 11: case 14: return ecLayer_Create_New;
    case 1: return ecLayer_Delete;
    case 2: return ecLayer_Erase_Clear;
    case 3: return ecLayer_Create_Duplicate;
    case 4: return ecLayer_Property_Order;
    // Three separate codes, 5, 10 and 85, are treated as one merge; the difference between them is
    // lost once the kind is returned.
    case 5: case 10: case 85: return ecLayer_Merge_Down;
    case 8: return ecLayer_Property_Crop;
    case 9: return ecLayer_Erase_Cut;
    case 24: return ecLayer_Alpha_Fill;
    case 25: return ecLayer_Alpha_Invert;
    // Codes 32 to 35 give the kinds ending in _Layer, while 48 to 51 further down give other kinds
    // for the same four operations. For instance 34 becomes ecLayer_Transform_Rotate_180_Layer and
    // 50 becomes ecLayer_Transform_Rotate_180. Codes that look like repeats must therefore not be
    // merged into one case.
    case 32: return ecLayer_Transform_Flip_Horizontal_Layer;
    case 33: return ecLayer_Transform_Flip_Vertical_Layer;
    case 34: return ecLayer_Transform_Rotate_180_Layer;
    case 35: return ecLayer_Adjustment_Invert_Layer;
    case 36: return ecLayer_Transform_Rotate_90_Layer;
    case 37: return ecLayer_Transform_Rotate_270_Layer;
    // Six codes fold into the single offset kind, and LayerGroupEventCode adds its own 9 and 10 to
    // it. A change to how ecLayer_Property_Offset is handled affects all of these sources.
    case 6: case 7: case 12: case 13: case 66: case 67: return ecLayer_Property_Offset;
    // Rotation and scaling alternate by number: 38 and 40 rotate, 39 and 41 scale. The lower code
    // of each pair gives the plain kind and the higher one the kind ending in 2, so the pairs lie
    // two apart and are not neighbours.
    case 38: return ecLayer_Transform_Rotate_Layer;
    case 40: return ecLayer_Transform_Rotate_Layer2;
    case 39: return ecLayer_Transform_Scale_Layer;
    case 41: return ecLayer_Transform_Scale_Layer2;
    case 48: return ecLayer_Transform_Flip_Horizontal;
    case 49: return ecLayer_Transform_Flip_Vertical;
    case 50: return ecLayer_Transform_Rotate_180;
    // The first three of this block, 48 to 50, return kinds without a suffix, but 51 returns the
    // _Filter kind. GetFilterEventCode returns that same kind for code 81, so it can arise from
    // two different groups.
    case 51: return ecLayer_Adjustment_Invert_Filter;
    case 16: case 21: return ecLayer_Property_Blend_Mode;
    case 17: return ecLayer_Property_Blend_Opacity;
    case 18: return ecLayer_Property_Visibility;
    case 20: return ecLayer_Property_Protect_Alpha;
    case 52: return ecLayer_Property_Clipping_On;
    case 53: return ecLayer_Property_Clipping_Off;
    case 70: return ecLayer_Property_Rasterize_Text;
    case 19: case 26: return ecLayer_Property_Name;
    case 54: return ecLayer_Property_Clipping_GroupRelease;
    case 55: return ecLayer_Property_Clipping_Groupbind;
    // Codes 56 and 80 share the free transform kind, while 57 keeps a separate one. Code that
    // treats free transforms alike has to check for ecLayer_Transform_BothFree as well.
    case 56: case 80: return ecLayer_Transform_Free;
    case 57: return ecLayer_Transform_BothFree;
    case 64: return ecLayer_Property_Link;
    case 65: return ecLayer_Property_Unlink;
    case 68: return ecLayer_Property_Draw_Text;
    case 69: return ecLayer_Property_Move_Text;
    default: return ecNop;  // 73, 81, 86 and unknown codes
  }
}

// Serves group 5. Its numbers overlap those of LayerEventCode with other results: 8 is
// ecLayer_Delete here but ecLayer_Property_Crop there. A code byte says nothing without its group
// byte, so the two must be kept and passed together.
TEventCode LayerGroupEventCode(uint8_t code) {
  switch (code) {
    case 0: return ecLayer_Property_LinkLevel_Down;
    case 1: return ecLayer_Property_LinkLevel_Up;
    // Gives the same kind as code 1 of LayerEventCode, whereas 13 below has the distinct kind
    // ecLayer_Delete_Link. Only 13 can be told apart from a deletion recorded under group 4 by
    // looking at the kind.
    case 8: return ecLayer_Delete;
    case 9: case 10: return ecLayer_Property_Offset;
    case 11: return ecLayer_Property_Order;
    case 12: return ecLayer_Merge_Link;
    case 13: return ecLayer_Delete_Link;
    case 16: return ecLayer_Property_Visibility;
    default: return ecNop;
  }
}

// Serves group 6. Plain fills and filled figures share this switch, and the figures are not in one
// run: the ellipse has 3 and 6, with the polygon at 4 and a second plain fill at 5 between them.
TEventCode FillEventCode(uint8_t code) {
  switch (code) {
    case 0: case 5: return ecLayer_Fill_Color;
    case 1: return ecLayer_Figure_Rectangle;
    case 2: return ecLayer_Fill_Gradient;
    case 3: case 6: return ecLayer_Figure_Ellipse;
    case 4: return ecLayer_Figure_Polygon;
    // Codes 7, 8 and 9 are one flood operation with three outcomes: fill the layer, erase from it,
    // or fill the mask. The last one leaves the layer family and returns an ecMask kind.
    // AlphaEventCode has the matching trio of _Seed kinds.
    case 7: return ecLayer_Fill_Flood;
    case 8: return ecLayer_Erase_Flood;
    case 9: return ecMask_Fill_Flood;
    default: return ecNop;
  }
}

// Serves group 7. The numbering starts at 1, so a zero byte falls to the default and gives ecNop,
// unlike most of the other groups, where 0 is a real operation.
TEventCode LayersetEventCode(uint8_t code) {
  switch (code) {
    case 1: return ecLayerset_Create;
    case 2: return ecLayerset_Order;
    case 3: return ecLayerset_Delete;
    case 4: return ecLayerset_Merge;
    case 5: return ecLayerset_Duplicate;
    default: return ecNop;
  }
}

// Serves group 10. Most results are ecMask kinds, but 11, 21 and 24 return layer kinds and 13 a
// visibility kind, so a check for the ecMask family does not cover everything recorded under this
// group.
TEventCode SelectEventCode(uint8_t code) {
  switch (code) {
    case 0: return ecMask_Create_New;
    case 1: return ecMask_Fill_None;
    case 2: return ecMask_Delete;
    case 3: return ecMask_Adjustment_Invert;
    case 4: return ecMask_Create_Duplicate;
    case 5: return ecMask_Property_Activate;
    case 6: return ecMask_Property_Crop;
    // Codes 11 and 24 are recorded under the selection group yet return the layer-creating kind
    // ecLayer_Create_Split.
    case 11: case 24: return ecLayer_Create_Split;
    case 20: return ecMask_Fill_All;
    case 21: return ecLayer_Alpha_ViaSelection;
    case 7: return ecMask_Property_Order;
    case 8: return ecMask_Property_Offset;
    case 9: return ecMask_Merge;
    // Inflating has two codes, 10 and 25, but deflating has only 26. The pair 25 and 26 belongs
    // together; 10 has no deflating neighbour, since 11 is the layer split.
    case 10: case 25: return ecMask_Filter_Inflate;
    case 26: return ecMask_Filter_Deflate;
    case 13: return ecVisibility_Selection_Walkants;
    case 14: return ecMask_Property_Enabled;
    case 22: return ecMask_Create_ViaLayer;
    case 12: case 15: return ecMask_Property_Name;
    // The three figures take 16 to 18 in the order rectangle, ellipse, polygon, and 19 is a second
    // ellipse code. The fourth mask figure, text, is not in this group: it comes from
    // AlphaEventCode with code 17.
    case 16: return ecMask_Figure_Rectangle;
    case 17: case 19: return ecMask_Figure_Ellipse;
    case 18: return ecMask_Figure_Polygon;
    case 32: case 33: return ecMask_Transform_Free;
    default: return ecNop;  // 34 and unknown codes
  }
}

// Serves group 13, which mixes seed operations on layers and masks with the two text figures and
// the colour range. Neither the group nor the parity of the code tells layer from mask: 1, 3 and
// 17 are mask kinds, but 5 is a layer kind and 32 a mask kind.
TEventCode AlphaEventCode(uint8_t code) {
  switch (code) {
    // Fill, erase and mask each own two codes, and the second is not found by one fixed step: fill
    // has 0 and 2, mask has 1 and 3, erase has 4 and 5.
    case 0: case 2: return ecLayer_Fill_Seed;
    case 4: case 5: return ecLayer_Erase_Seed;
    case 1: case 3: return ecMask_Fill_Seed;
    case 16: return ecLayer_Figure_Text;
    case 17: return ecMask_Figure_Text;
    case 32: return ecMask_Fill_ColorRange;
    default: return ecNop;
  }
}

// Serves group 14. Codes 0 to 7 are the operations common to rulers, 16 to 19 return the Pers
// kinds, 33 and 34 the Parallel kinds, 35 and 36 the Radiant kinds. Code 32 has no case, so the
// Parallel block starts at 33, not on the multiple of 16 as the Pers block does.
TEventCode RulerEventCode(uint8_t code) {
  switch (code) {
    case 0: return ecRuler_Create_New;
    case 2: return ecRuler_Remove;
    // The general move of a ruler is a different kind from ecRuler_Move_Radiant, which comes from
    // code 35. Handling one of them does not cover the other.
    case 3: return ecRuler_Move;
    case 4: return ecRuler_Activate;
    case 5: return ecRuler_Change_Title;
    case 6: return ecRuler_Dens;
    case 7: return ecRuler_Visible;
    case 16: return ecRuler_Edit_Pers;
    case 17: return ecRuler_Edit_Pers_Floor;
    case 18: return ecRuler_Rot_Pers;
    case 19: return ecRuler_Option_Pers;
    case 33: return ecRuler_Edit_Parallel;
    case 34: return ecRuler_Opt_Parallel;
    case 35: return ecRuler_Move_Radiant;
    case 36: return ecRuler_Optiton_Radiant;
    default: return ecNop;  // 1 (duplicate) and unknown codes
  }
}

}  // namespace

// Unlike the name and glyph tables this one stands outside the unnamed namespace and has no
// accessor with a range check here, so a reader has to keep its index below kEventCodeCount
// itself. The texts are not unique: "image.transform.scale" and "layer.transform.floor", for
// example, occur twice, so searching by text cannot tell such kinds apart. Too few entries would
// still compile and leave null pointers at the end.
const char* const EventCodeKeys[kEventCodeCount] = {
    "",
    "event.begin",
    "event.end",
    "event.undo",
    "image.create.new",
    "image.create.open",
    "image.property.size",
    "image.property.size.crop",
    "image.property.color",
    "image.transform.scale",
    "image.transform.scale",
    "image.transform.rotate.90",
    "image.transform.rotate.180",
    "image.transform.rotate.270",
    "image.transform.flip.horizontal",
    "image.transform.flip.vertical",
    "image.adjustment.invert",
    "visiblelayer.adjustment.invert",
    "visiblelayer.transform.rotate.180",
    "visiblelayer.transform.flip.horizontal",
    "visiblelayer.transform.flip.vertical",
    "layer.create.new",
    "layer.create.paste",
    "layer.create.duplicate",
    "layer.create.split",
    "layer.delete",
    "layer.delete.link",
    "layer.merge.down",
    "layer.merge.link",
    "layer.merge.visible",
    "layer.property.activate",
    "layer.property.offset",
    "layer.property.crop",
    "layer.property.order",
    "layer.property.visibility",
    "layer.property.clipping.on",
    "layer.property.clipping.off",
    "layer.property.clipping.group.release",
    "layer.property.clipping.group.bind",
    "layer.property.name",
    "layer.property.blend.mode",
    "layer.property.blend.opacity",
    "layer.property.protect.alpha",
    "layer.property.linklevel.down",
    "layer.property.linklevel.up",
    "layer.property.draw.text",
    "layer.property.move.text",
    "layer.property.rasterize.text",
    "layer.property.link",
    "layer.property.unlink",
    "layer.transform.scale.layer",
    "layer.transform.scale.filter",
    "layer.transform.rotate.layer",
    "layer.transform.rotate.filter",
    "layer.transform.scale.layer",
    "layer.transform.scale.filter",
    "layer.transform.rotate.layer",
    "layer.transform.rotate.filter",
    "layer.transform.rotate.90.layer",
    "layer.transform.rotate.180",
    "layer.transform.rotate.180.layer",
    "layer.transform.rotate.180.filter",
    "layer.transform.rotate.270.layer",
    "layer.transform.flip.horizontal",
    "layer.transform.flip.horizontal.layer",
    "layer.transform.flip.horizontal.filter",
    "layer.transform.flip.vertical",
    "layer.transform.flip.vertical.layer",
    "layer.transform.flip.vertical.filter",
    "layer.transform.polarcoordinates",
    "layer.transform.polarcoordinates",
    "layer.transform.twist",
    "layer.transform.twirl",
    "layer.transform.wave",
    "layer.transform.floor",
    "layer.transform.floor",
    "layer.transform.free",
    "layer.transform.bothfree",
    "layer.fill.color",
    "layer.fill.gradient",
    "layer.fill.seed",
    "layer.fill.flood",
    "layer.erase.cut",
    "layer.erase.clear",
    "layer.erase.seed",
    "layer.erase.flood",
    "layer.figure.rectangle",
    "layer.figure.ellipse",
    "layer.figure.polygon",
    "layer.figure.text",
    "layer.draw.stroke",
    "layer.draw.tiles",
    "layer.draw.clouds",
    "layer.draw.cloudsrocks",
    "layer.draw.plasma",
    "layer.adjustment.invert.layer",
    "layer.adjustment.invert.filter",
    "layer.adjustment.levels",
    "layer.adjustment.colorbalance.gamma",
    "layer.adjustment.colorbalance.color",
    "layer.adjustment.brightnesscontrast",
    "layer.adjustment.solarize",
    "layer.adjustment.posterize",
    "layer.adjustment.huesaturation",
    "layer.adjustment.gradientmap",
    "layer.adjustment.grayscale",
    "layer.adjustment.binarize",
    "layer.filter.blur",
    "layer.filter.blur.more",
    "layer.filter.blur.motionblur",
    "layer.filter.blur.radialblur",
    "layer.filter.blur.gaussianblur",
    "layer.filter.sharpen",
    "layer.filter.sharpen.more",
    "layer.filter.sharpen.custom",
    "layer.filter.custom",
    "layer.filter.findedges",
    "layer.filter.noise",
    "layer.filter.emboss",
    "layer.filter.diffuse",
    "layer.filter.mosaic",
    "layer.filter.median",
    "layer.filter.lighting",
    "layer.filter.colorhalftone",
    "layer.alpha.fill",
    "layer.alpha.invert",
    "layer.alpha.viaselection",
    "layer.alpha.viadensity",
    "layerset.create.new",
    "layerset.create.duplicate",
    "layerset.delete",
    "layerset.merge",
    "layerset.property.order",
    "mask.create.new",
    "mask.create.vialayer",
    "mask.create.duplicate",
    "mask.delete",
    "mask.merge",
    "mask.property.offset",
    "mask.property.crop",
    "mask.property.order",
    "mask.property.name",
    "mask.property.activate",
    "mask.property.enabled",
    "mask.fill.all",
    "mask.fill.none",
    "mask.fill.seed",
    "mask.fill.flood",
    "mask.fill.colorrange",
    "mask.figure.rectangle",
    "mask.figure.ellipse",
    "mask.figure.polygon",
    "mask.figure.text",
    "mask.filter.inflate",
    "mask.filter.deflate",
    "mask.adjustment.invert",
    "mask.transform",
    "ruler.create.new",
    "ruler.delete",
    "ruler.move",
    "ruler.activate",
    "ruler.change.name",
    "ruler.dens",
    "ruler.visible",
    "ruler.edit.pers",
    "ruler.edit.pers.floor",
    "ruler.rot.pers",
    "ruler.option.pers",
    "ruler.edit.parallel",
    "ruler.opt.parallel",
    "ruler.move.radiant",
    "ruler,option.radiant",
    "visibility.layer.all",
    "visibility.layer.only",
    "visibility.layer.flip",
    "visibility.selection.walkants",
};

// Used by GetEventCode for groups 32 to 35 and 38 alike; the group is not passed on, so a code has
// the same result in all five. Many operations have a low code and a second one higher up, and
// there is no fixed distance between the two, so each pair has to be looked up: blur is 0 and 64,
// levels 16 and 60, noise 22 and 25.
TEventCode GetFilterEventCode(uint8_t code) {
  switch (code) {
    case 0: case 64: return ecLayer_Filter_Blur;
    case 1: case 65: return ecLayer_Filter_Blur_More;
    // Codes 2 and 4 are both motion blur and radial blur lies between them at 3. Its second code
    // is 66, next to 64 and 65, which repeat the two plain blurs.
    case 2: case 4: return ecLayer_Filter_Blur_MotionBlur;
    case 3: case 66: return ecLayer_Filter_Blur_RadialBlur;
    // The sharpen block repeats four higher in the same order: 8, 9, 10 match 12, 13, 14. Code 11
    // lies between the two runs and has no case.
    case 8: case 12: return ecLayer_Filter_Sharpen;
    case 9: case 13: return ecLayer_Filter_Sharpen_More;
    case 10: case 14: return ecLayer_Filter_Sharpen_Custom;
    case 16: case 60: return ecLayer_Adjustment_Levels;
    case 17: return ecLayer_Adjustment_ColorBalance_Gamma;
    // The second codes do not keep the order of the first. Brightness is 18 and hue 19, but their
    // counterparts are 62 for brightness and 61 for hue, so a rule such as adding a constant would
    // swap the two.
    case 18: case 62: return ecLayer_Adjustment_BrightnessContrast;
    case 19: case 61: return ecLayer_Adjustment_HueSaturation;
    case 20: case 87: return ecLayer_Adjustment_Grayscale;
    case 21: case 27: return ecLayer_Adjustment_Posterize;
    case 22: case 25: return ecLayer_Filter_Noise;
    case 23: case 26: return ecLayer_Filter_Mosaic;
    case 24: return ecLayer_Adjustment_ColorBalance_Color;
    case 32: case 67: return ecLayer_Filter_Blur_GaussianBlur;
    case 33: return ecLayer_Transform_Twist;
    case 34: case 50: return ecLayer_Filter_Emboss;
    // Four codes end in the one wave kind. Two of them, 80 and 85, enclose 81 to 84, which are the
    // invert, flip and half turn filters, so 80 to 85 cannot be handled as one range.
    case 35: case 69: case 80: case 85: return ecLayer_Transform_Wave;
    case 36: case 73: return ecLayer_Draw_Tiles;
    case 37: case 38: case 72: return ecLayer_Draw_CloudsRocks;
    case 39: case 74: return ecLayer_Filter_Lighting;
    case 40: return ecLayer_Transform_Floor;
    case 48: return ecLayer_Filter_ColorHalftone;
    case 49: return ecLayer_Adjustment_Binarize;
    case 51: return ecLayer_Filter_Custom;
    case 52: case 63: return ecLayer_Alpha_ViaDensity;
    case 53: return ecLayer_Filter_FindEdges;
    case 54: return ecLayer_Adjustment_GradientMap;
    case 55: return ecLayer_Transform_PolarCoordinates;
    case 56: return ecLayer_Adjustment_Solarize;
    case 57: return ecLayer_Transform_Scale_Filter;
    case 58: return ecLayer_Transform_Rotate_Filter;
    case 59: return ecLayer_Filter_Diffuse;
    case 68: return ecLayer_Transform_Twirl;
    case 70: return ecLayer_Draw_Clouds;
    case 71: return ecLayer_Draw_Plasma;
    // These four start with invert, unlike the flips and inverts of the document and layer groups,
    // where invert comes last. Here 81 is invert and 84 the half turn, while LayerEventCode has
    // the half turn at 34 and invert at 35.
    case 81: return ecLayer_Adjustment_Invert_Filter;
    case 82: return ecLayer_Transform_Flip_Horizontal_Filter;
    case 83: return ecLayer_Transform_Flip_Vertical_Filter;
    case 84: return ecLayer_Transform_Rotate_180_Filter;
    case 86: return ecLayer_Filter_Median;
    // For 96 to 99 the second code of an operation returns its own kind ending in 2 instead of
    // sharing the first one. The first codes are 57, 58, 55 and 40 in that order. Each of these
    // pairs loads the same display name, so the difference shows only in the kind.
    case 96: return ecLayer_Transform_Scale_Filter2;
    case 97: return ecLayer_Transform_Rotate_Filter2;
    case 98: return ecLayer_Transform_PolarCoordinates2;
    case 99: return ecLayer_Transform_Floor2;
    default: return ecNop;
  }
}

// Entry point for a two-byte event: the group chooses the switch and the code is looked up in it.
// An unknown group and an unknown code both give ecNop, so the result does not tell which of the
// two was not recognised. A new group needs its case here before its own switch can be reached.
TEventCode GetEventCode(uint8_t group, uint8_t code) {
  switch (group) {
    case 2: return DocumentEventCode(code);
    case 4: return LayerEventCode(code);
    case 5: return LayerGroupEventCode(code);
    case 6: return FillEventCode(code);
    case 7: return LayersetEventCode(code);
    case 10: return SelectEventCode(code);
    case 12:
      // This test has to come before the range test below, because 2 also satisfies code <= 4. As
      // written, 0, 1, 3 and 4 are a paste, 2 and 5 open an image, and 6 upwards gives ecNop.
      if (code == 2 || code == 5) return ecImage_Create_Open;
      if (code <= 4) return ecLayer_Create_Paste;
      return ecNop;
    case 13: return AlphaEventCode(code);
    case 14: return RulerEventCode(code);
    // The code byte is ignored for these two groups: whatever it holds, the result is a stroke.
    // New codes under 17 or 18 would therefore count as strokes until they are separated here.
    case 17: case 18: return ecLayer_Draw_Stroke;
    case 32: case 33: case 34: case 35: case 38: return GetFilterEventCode(code);
    default: return ecNop;  // status, information, stroke begins and unknown groups
  }
}

// The range check protects the table read: kEventCodeCount is the number of kinds and itself not a
// valid index, so it and larger values take the fallback literal. Different kinds can return the
// same text, so the name is fit for display but not for identifying a kind.
const char* GetEventCodeName(TEventCode kind) {
  return kind < kEventCodeCount ? LoadResString(kEventCodeNames[kind]) : "";
}

// Uses the same upper bound as GetEventCodeName. A value outside the table gets kgMenu, which is
// also the entry of many ordinary kinds, so the glyph does not reveal that the kind was out of
// range.
TkVGlyphType GetEventCodeGlyph(TEventCode kind) {
  return kind < kEventCodeCount ? kEventCodeGlyphs[kind] : kgMenu;
}

// Maps a code that carries group and operation in one number. The decimal cases fall into blocks
// when read in hexadecimal: 256 is 0x100, 272 is 0x110, 288 is 0x120, 512 is 0x200 and 528 is
// 0x210. The low byte is not interchangeable with the codes of the group switches: 258 is a merge
// of visible layers, while code 2 of LayerEventCode clears the layer.
TEventCode ConvertOldEventCode(int16_t code) {
  switch (code) {
    // Strokes take the lowest five values and also 305, which directly follows the polygon code
    // 304. The block from 288 to 305 is therefore not made up of fills and figures alone.
    case 0: case 1: case 2: case 3: case 4: case 305: return ecLayer_Draw_Stroke;
    case 256: return ecLayer_Create_New;
    case 257: return ecLayer_Delete;
    case 258: return ecLayer_Merge_Visible;
    case 259: return ecLayer_Create_Duplicate;
    case 260: return ecLayer_Property_Order;
    case 261: return ecLayer_Merge_Down;
    // The undo mark and the layer activation after it, 272 and 273, are returned only by this
    // function; no path through GetEventCode leads to ecEvent_Undo or ecLayer_Property_Activate.
    case 272: return ecEvent_Undo;
    case 273: return ecLayer_Property_Activate;
    case 274: case 277: return ecLayer_Property_Visibility;
    case 275: return ecLayer_Property_Blend_Opacity;
    case 276: return ecLayer_Property_Blend_Mode;
    // The vertical flip comes first here, the reverse of LayerEventCode. Code 288 is vertical, but
    // its low byte 32 would give the horizontal flip there, so the two numberings must not be
    // unified.
    case 288: return ecLayer_Transform_Flip_Vertical_Layer;
    case 289: return ecLayer_Transform_Flip_Horizontal_Layer;
    case 290: return ecLayer_Transform_Rotate_180_Layer;
    case 291: return ecLayer_Adjustment_Invert_Layer;
    case 292: return ecLayer_Erase_Clear;
    case 293: return ecLayer_Fill_Color;
    case 294: return ecLayer_Property_Offset;
    case 295: case 296: return ecLayer_Figure_Rectangle;
    case 297: case 304: return ecLayer_Figure_Polygon;
    // From 512 to 517 and at 520 the low byte gives the same kind as DocumentEventCode; 515, for
    // instance, has the low byte 3, and both give ecImage_Transform_Scale. This agreement ends at
    // 528.
    case 512: case 520: return ecImage_Create_New;
    case 513: return ecImage_Property_Color;
    case 514: return ecImage_Property_Size;
    case 515: return ecImage_Transform_Scale;
    case 516: return ecImage_Transform_Rotate_90;
    case 517: return ecImage_Transform_Rotate_270;
    // Again vertical before horizontal, whereas DocumentEventCode has horizontal at 16 and
    // vertical at 17. The two codes after them, 530 and 531, do agree with 18 and 19 there.
    case 528: return ecVisibleLayer_Transform_Flip_Vertical;
    case 529: return ecVisibleLayer_Transform_Flip_Horizontal;
    case 530: return ecVisibleLayer_Transform_Rotate_180;
    case 531: return ecVisibleLayer_Adjustment_Invert;
    // The bit pattern 0xFFFF read as a signed 16-bit number. The case depends on the parameter
    // being int16_t: with an unsigned type the value would arrive as 65535, miss this case and end
    // as ecNop.
    case -1: return ecEvent_End;
    default: return ecNop;
  }
}
