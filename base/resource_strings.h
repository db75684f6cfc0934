// The user-interface texts of the program: one table of identifiers and their Japanese texts in
// UTF-8. Code names a text by its identifier and loads it where it needs it. A "\r" inside a text
// is the line break of a message box. Format texts take printf conversions (%s, %d).
#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

enum TResString : uint16_t {
    // Shared warnings.
    rsBlockAllocFailed,        // a block of a tiled image cannot be allocated
    rsBlockFreeFailed,         // freeing block memory failed
    rsUndoStoreFailed,         // an undo step could not be stored
    rsUndoApplyFailed,         // applying an undo step failed; all steps are discarded
    rsOutOfMemoryNotRun,       // a command could not run for lack of memory
    rsExceptionNotRun,         // a command could not run because of an exception
    rsOutOfMemoryIncomplete,   // a command did not finish for lack of memory
    rsExceptionIncomplete,     // a command did not finish because of an exception
    rsOutOfMemoryCommandFmt,   // %s: the command
    rsExceptionCommandFmt,     // %s: the command
    rsOutOfMemoryAskFmt,       // %s: what cannot be done; asks to go on
    rsSaveBeforeRunAdvice,
    rsAreaTooComplex,
    rsUndoCountChangeFailed,
    rsEventStateRepaired,
    rsEventRecordProblem,

    // Captions of the warning box and of documents.
    rsWarning,
    rsNetwork,
    rsProtected,

    // Words that captions and messages are built from.
    rsCopy,
    rsUndo,
    rsRotate,
    rsCrop,
    rsImage,
    rsThumbnail,
    rsEventData,
    rsLayer,
    rsLayerSet,
    rsMask,
    rsBrightness,
    rsChannel,
    rsBackground,
    rsTransparency,
    rsRuler,

    // Ruler titles.
    rsRulerParallel,
    rsRulerRadial,
    rsRulerPerspective1,
    rsRulerPerspective2,
    rsRulerPerspective3,

    // Layer commands.
    rsBadLayerIndex,
    rsLayerInitFailed,
    rsLayerAddFailed,
    rsLayerMoveFailed,
    rsLayerBindResizeFailed,

    // How a new selection combines with the active mask (menu captions).
    rsMaskAddNew,
    rsMaskAddAdd,
    rsMaskAddSub,
    rsMaskAddAnd,

    // Progress and file messages.
    rsChangingResolution,
    rsProcessingFmt,           // %s: the item
    rsSavingCaptionFmt,        // %s: the kind, %s: the file name
    rsSavingFmt,               // %s: the item
    rsLoadingCaptionFmt,       // %s: the kind, %s: the file name
    rsLoadingFmt,              // %s: the item
    rsSaveFailedFmt,           // %s: the item, %d: the error code
    rsItemSaveFailedFmt,       // %s: the kind, %s: the name, %d: the error code
    rsLoadFailedFmt,           // %s: the item, %d: the error code
    rsLoadErrorFmt,            // %d: the error code
    rsItemLoadErrorFmt,        // %s: the item, %d: the error code
    rsUnknownBlocksFmt,        // %d: the count, %s: the last unknown tag
    rsBadEventBlock,
    rsEventDataLoadFailed,
    rsEventDataBroken,
    rsUnknownFormat,

    // Names of the layer blend modes, in the order of the modes.
    rsBlendMul,
    rsBlendAdd,
    rsBlendSub,
    rsBlendStd,
    rsBlendScreen,
    rsBlendOverlay,
    rsBlendHardLight,
    rsBlendSoftLight,
    rsBlendDifference,
    rsBlendExclusion,
    rsBlendDarken,
    rsBlendLighten,
    rsBlendBurn,
    rsBlendDodge,
    rsBlendHue,
    rsBlendSaturation,
    rsBlendColor,
    rsBlendLuminosity,
    rsBlendSubNeg,
    rsBlendLinearLight,
    rsBlendVividLight,
    rsBlendPinLight,
    rsBlendPassThrough,

    // Names of the tools, their generations and stroke kinds.
    rsToolPencil,
    rsToolEraser,
    rsToolMagicEraser,
    rsToolWaterColor,
    rsToolAirBrush,
    rsToolBlur,
    rsToolFingerTip,
    rsToolSpread,
    rsToolFillRect,
    rsToolFillEllipse,
    rsToolFillPolygon,
    rsToolFillFree,
    rsToolFill,
    rsToolGradient,
    rsToolSelectRect,
    rsToolSelectEllipse,
    rsToolSelectPolygon,
    rsToolSelectFree,
    rsToolSelectAuto,
    rsToolLayerMove,
    rsToolLayerMoveFollow,
    rsToolText,
    rsToolTextSelect,
    rsToolRulerEdit,
    rsToolEyedropper,
    rsToolHand,
    rsToolZoom,
    rsToolGeneration4,
    rsToolGeneration3,
    rsStrokeFreehand,
    rsStrokeLine,
    rsStrokeCurve,
    rsStrokePolyline,
    rsStrokeRect,
    rsStrokeEllipse,
    rsStrokePolygon,

    // Captions of the brush effect parameters.
    rsEffect,
    rsEffectBlurStrength,
    rsEffectSpread,
    rsEffectBlur,
    rsEffectRange,
    rsEffectRangeWaterColor,
    rsEffectExposure,
    rsEffectChangeHintFmt,     // %s, %s: the caption (tool hint "short|long")

    // Recorder messages.
    rsEventRecordStopped,

    // Display names of the recorded event kinds, in the order of the event codes; a kind whose name
    // another identifier already holds uses that one.
    rsEvEventBegin,
    rsEvEventEnd,
    rsEvImageCreateNew,
    rsEvImageCreateOpen,
    rsEvImagePropertySize,
    rsEvImagePropertySizeCrop,
    rsEvImagePropertyColor,
    rsEvImageTransformScale,
    rsEvImageTransformRotate90,
    rsEvImageTransformRotate180,
    rsEvImageTransformRotate270,
    rsEvImageTransformFlipHorizontal,
    rsEvImageTransformFlipVertical,
    rsEvImageAdjustmentInvert,
    rsEvVisibleLayerAdjustmentInvert,
    rsEvVisibleLayerTransformRotate180,
    rsEvVisibleLayerTransformFlipHorizontal,
    rsEvVisibleLayerTransformFlipVertical,
    rsEvLayerCreateNew,
    rsEvLayerCreatePaste,
    rsEvLayerCreateDuplicate,
    rsEvLayerCreateSplit,
    rsEvLayerDelete,
    rsEvLayerDeleteLink,
    rsEvLayerMergeDown,
    rsEvLayerMergeVisible,
    rsEvLayerPropertyActivate,
    rsEvLayerPropertyCrop,
    rsEvLayerPropertyOrder,
    rsEvLayerPropertyVisibility,
    rsEvLayerPropertyClippingOn,
    rsEvLayerPropertyClippingOff,
    rsEvLayerPropertyClippingGroupRelease,
    rsEvLayerPropertyClippingGroupbind,
    rsEvLayerPropertyName,
    rsEvLayerPropertyBlendMode,
    rsEvLayerPropertyBlendOpacity,
    rsEvLayerPropertyProtectAlpha,
    rsEvLayerPropertyLinkLevelDown,
    rsEvLayerPropertyLinkLevelUp,
    rsEvLayerPropertyLink,
    rsEvLayerPropertyDrawText,
    rsEvLayerPropertyMoveText,
    rsEvLayerPropertyRasterizeText,
    rsEvLayerTransformScaleLayer,
    rsEvLayerTransformScaleFilter,
    rsEvLayerTransformRotateLayer,
    rsEvLayerTransformRotate90Layer,
    rsEvLayerTransformRotate180,
    rsEvLayerTransformRotate180Layer,
    rsEvLayerTransformRotate270Layer,
    rsEvLayerTransformFlipHorizontal,
    rsEvLayerTransformFlipHorizontalLayer,
    rsEvLayerTransformFlipVertical,
    rsEvLayerTransformFlipVerticalLayer,
    rsEvLayerTransformPolarCoordinates,
    rsEvLayerTransformTwist,
    rsEvLayerTransformTwirl,
    rsEvLayerTransformWave,
    rsEvLayerTransformFloor,
    rsEvLayerTransformFree,
    rsEvLayerTransformBothFree,
    rsEvLayerEraseCut,
    rsEvLayerEraseClear,
    rsEvLayerDrawStroke,
    rsEvLayerDrawTiles,
    rsEvLayerDrawClouds,
    rsEvLayerDrawCloudsRocks,
    rsEvLayerDrawPlasma,
    rsEvLayerAdjustmentInvertLayer,
    rsEvLayerAdjustmentLevels,
    rsEvLayerAdjustmentColorBalanceGamma,
    rsEvLayerAdjustmentColorBalanceColor,
    rsEvLayerAdjustmentBrightnessContrast,
    rsEvLayerAdjustmentSolarize,
    rsEvLayerAdjustmentPosterize,
    rsEvLayerAdjustmentHueSaturation,
    rsEvLayerAdjustmentGradientMap,
    rsEvLayerAdjustmentGrayscale,
    rsEvLayerAdjustmentBinarize,
    rsEvLayerFilterBlurMore,
    rsEvLayerFilterBlurMotionBlur,
    rsEvLayerFilterBlurRadialBlur,
    rsEvLayerFilterBlurGaussianBlur,
    rsEvLayerFilterSharpen,
    rsEvLayerFilterSharpenMore,
    rsEvLayerFilterSharpenCustom,
    rsEvLayerFilterCustom,
    rsEvLayerFilterFindEdges,
    rsEvLayerFilterNoise,
    rsEvLayerFilterEmboss,
    rsEvLayerFilterDiffuse,
    rsEvLayerFilterMosaic,
    rsEvLayerFilterMedian,
    rsEvLayerFilterLighting,
    rsEvLayerFilterColorHalftone,
    rsEvLayerAlphaFill,
    rsEvLayerAlphaInvert,
    rsEvLayerAlphaViaSelection,
    rsEvLayerAlphaViaDensity,
    rsEvLayersetCreate,
    rsEvLayersetDuplicate,
    rsEvLayersetDelete,
    rsEvLayersetMerge,
    rsEvMaskCreateNew,
    rsEvMaskCreateViaLayer,
    rsEvMaskCreateDuplicate,
    rsEvMaskDelete,
    rsEvMaskMerge,
    rsEvMaskPropertyOffset,
    rsEvMaskPropertyCrop,
    rsEvMaskPropertyOrder,
    rsEvMaskPropertyName,
    rsEvMaskPropertyEnabled,
    rsEvMaskFillAll,
    rsEvMaskFillNone,
    rsEvMaskFillColorRange,
    rsEvMaskFilterInflate,
    rsEvMaskFilterDeflate,
    rsEvMaskAdjustmentInvert,
    rsEvMaskTransformFree,
    rsEvRulerCreateNew,
    rsEvRulerRemove,
    rsEvRulerMove,
    rsEvRulerActivate,
    rsEvRulerChangeTitle,
    rsEvRulerDens,
    rsEvRulerVisible,
    rsEvRulerEditPers,
    rsEvRulerOptionPers,
    rsEvRulerEditParallel,
    rsEvRulerOptParallel,
    rsEvRulerMoveRadiant,
    rsEvRulerOptionRadiant,
    rsEvVisibilityLayerAll,
    rsEvVisibilityLayerOnly,
    rsEvVisibilityLayerFlip,
    rsEvVisibilitySelectionWalkants,
    rsAssertFailed,  // an internal check of the brush engine failed

    // Character set names of the font window.
    rsCharsetOther,
    rsCharsetLatin,
    rsCharsetSymbol,
    rsCharsetMac,
    rsCharsetJapanese,
    rsCharsetHangul,
    rsCharsetSimplifiedChinese,
    rsCharsetTraditionalChinese,
    rsCharsetGreek,
    rsCharsetTurkish,
    rsCharsetVietnamese,
    rsCharsetHebrew,
    rsCharsetArabic,
    rsCharsetBaltic,
    rsCharsetCyrillic,
    rsCharsetThai,
    rsCharsetCentralEurope,
    rsCharsetOem,

    // Preset sets: their names in messages, the shared count warning and the palette messages.
    rsNibSetName,              // the nib set
    rsBrushSetName,            // the brush set
    rsToneSetName,             // the tone set
    rsGradientSetName,         // the gradient set
    rsSwatchName,              // the swatches
    rsPaletteFileName,         // the palette file (save messages)
    rsPaletteName,             // a palette (count warning)
    rsItemsNotLoadedFmt,       // %d: how many, %s: the set
    rsPaletteKindUnreadable,   // the extension names no palette format
    rsPaletteLoadFailed,       // missing, unreadable or not a palette
    rsPaletteDataUnusable,     // a palette without usable colours
    rsPaletteCmykDropFmt,      // %d: all colours, %d: the CMYK ones
    rsAcoVersionError,         // a colour swatch file of another version
    rsSwatchUndefinedName,     // the name of a swatch without one
    rsSpecialGradientName,     // the gradient from the foreground colour to white
    rsToneShapeRound,          // tone shapes
    rsToneShapeSimpleDot,
    rsToneShapeCosDot,
    rsToneShapeLine,
    rsToneShapeLineX,
    rsToneShapeLineY,
    rsToneShapeSquare,
    rsToneShapeCross,
    rsToneShapeDiamond,
    rsToneShapeRhomboid,
    rsToneShapeUnknown,

    // Filters: the second clouds' name, the repeat command's caption (%s: the last filter's
    // name) and the note of playback when a floor's texture image is missing (%d, %d).
    rsFltClouds2,
    rsFltRepeatFmt,
    rsPlayImageObjectMissingFmt,
    // The colour-range selection: no selected pixel on the layer, a full list (%s: "色").
    rsNoValidSelection,
    rsCannotAddMoreFmt,
    rsColorItem,

    // Document windows and the main window: captions, file flows, status bar.
    rsUntitledFmt,             // %d: the number of the untitled document
    rsDocModifiedAskSaveFmt,   // %s: the document's name
    rsSavedAsFmt,              // %s: the path
    rsSavedBitmap,
    rsSavedJpeg,
    rsSavedImageFmt,           // %s: the format
    rsSaveKindUnsupported,
    rsFormatUnsupportedFmt,    // %s: the path
    rsSaveFailedPathFmt,       // %s: the path
    rsFileNotFound,
    rsPathMessageFmt,          // %s: the message, %s: the path
    rsOpenFailedCodeFmt,       // %s: the path, %d: the error code
    rsNotAFilePipe,
    rsNotAFileDevice,
    rsNotAFileSocket,
    rsNotAFile,
    rsReloadDiscardAskFmt,     // %s: the path
    rsOverwriteAskFmt,         // %s: the path
    rsOverwrittenFmt,          // %s: the path
    rsOverwriteFailed,
    rsNewWindowFailed,
    rsImageOpenFailedFmt,      // %s: the path
    rsResolutionPulledInFmt,   // %d: the file's dpi, %d: the dpi the document takes, %s: the path
    rsPictureCutFmt,           // %d x %d: the picture's size, %d x %d: the document's, %s: the path
    rsPictureTooLargeFmt,      // %d x %d: the picture's size, %d x %d: the largest document's
    rsTwoWordsFmt,             // %s, %s
    rsAntialiasView,
    rsEnabled,
    rsDisabled,
    rsTabletNumberFmt,         // %d: the tablet type + 1
    rsTabletCoordinates,
    rsSystemCoordinates,
    rsPaperSizeStatusFmt,      // %d, %s (the times sign), %d
    rsNewDocumentName,
    rsNewDocumentWhite,
    rsNewDocumentTransparent,
    rsAppTitle,
    rsRecentFiles,
    rsPsdMasksNotSavedFmt,     // %d: the largest number of masks, %d: the masks left out

    // Document commands of the menus: clipboard, saving layers and pictures, the small dialogs.
    rsNoBitmapOnClipboard,
    rsDisposeUndoAsk,
    rsSavedLayer,
    rsLayerSaveFailed,
    rsLayerFileFmt,            // %s: the document's title, %d: the layer, %s: the layer's title
    rsUntitledLayerFileFmt,    // %d: the layer, %s: the layer's title
    rsWpbEventsIgnored,
    rsColorWhite,
    rsColorBlack,
    rsColorGray,
    rsNeutralColor,
    rsNeutralColorFmt,         // %s: the colour, %s: the neutral-colour tag
    rsTextLayerCaption,
    rsPropertiesOfFmt,         // %s: what the properties are of
    rsUsedMemory,

    // Item lists, palette panes and floating windows.
    rsListItemHintFmt,         // %s, %s: the item's name (short hint | long hint)
    rsUndefined,
    rsOperationFailed,
    rsTimesSign,
    rsPaneNavigator,
    rsPaneLoupe,
    rsPaneInformation,
    rsPaneEvent,
    rsDeleteSelectedAskFmt,    // %s: what is deleted
    rsHintDisplayScale,
    rsHintDisplayRotation,
    rsHintZoomIn,
    rsHintZoomOut,
    rsHintBlendMode,
    rsHintLayerOpacity,
    rsHintProtectAlpha,
    rsHintLayerNew,
    rsHintLayerSetNew,
    rsHintLayerDelete,
    rsHintMaskNew,
    rsHintMaskDelete,
    rsHintRulerSnap,
    rsHintRulerDisplay,
    rsHintRulerEdit,
    rsHintRulerFloor,
    rsHintRulerWall1,
    rsHintRulerWall2,
    rsHintRulerDelete,

    rsCount  // not a text
};

// The text of id; never nullptr. An id out of the table gives the empty text.
const char* LoadResString(TResString id);

// format filled in like printf; the arguments must match its conversions.
std::string FormatText(const char* format, ...);

// What a file that is neither a regular file nor a folder is, in a box's words.
std::string NotAFileWords(mode_t mode);

// The cause of a failed read or write of path as a box tells it: the program's own in its words,
// the system's (errno) as the system gives it; empty for 0.
std::string FileFailureWords(const std::string& path, int err);

// A failed load or save of a file as the warning box tells it: format (rsLoadFailedFmt or
// rsSaveFailedFmt) filled in with what failed and the code, then on a line of its own the file and
// the cause of errno as FileFailureWords gives it (none for 0), so that the person knows which file
// to look at and why.
std::string FileFailureText(TResString format, const char* what, int code, const std::string& path, int cause);
// The same with the cause in words (none when empty).
std::string FileFailureText(TResString format, const char* what, int code, const std::string& path,
                            const std::string& cause);

// A document, picture or recording that could not be saved: rsSaveFailedPathFmt with the path, and
// the cause on a line of its own (none when empty).
std::string SaveFailedPathText(const std::string& path, const std::string& cause);

// The text of a format id filled in; strings are passed as const char*.
template <typename... Args>
std::string FormatResString(TResString id, Args... args)
{
    return FormatText(LoadResString(id), args...);
}
