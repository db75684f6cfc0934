/*
 * Maps text identifiers to the program's Japanese messages, labels and hints, and builds finished
 * messages from them. LoadResString returns the raw text, which may be a printf format; FormatText
 * fills in such a format and sizes the result to fit. The file failure functions stack on top: a
 * file mode or an error number becomes words, and the words are joined to the formatted message
 * and the path. Since the formats are chosen at run time, each caller must pass arguments of the
 * number, order and type that the chosen text asks for.
 */
#include "base/resource_strings.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "platform/atomic_output.h"

// A switch without a default: the compiler names any identifier that has no text.
const char* LoadResString(TResString id)
{
    // Each text is a string literal, so the returned pointer stays valid for the whole run and
    // must be neither freed nor written to.
    switch (id) {
    // Fetching a text allocates nothing, so the plain memory messages can be had even when memory
    // has run out. Those with a %s still need a std::string to be filled in.
    case rsBlockAllocFailed: return "メモリ不足により障害が発生しました";
    case rsBlockFreeFailed: return "メモリに重大な障害があります";
    case rsUndoStoreFailed: return "メモリ不足によりアンドゥ情報の保存に失敗しました";
    // A \r inside a text is the line break of the message. The functions at the end of this file
    // join their lines with the same character, so a new text should not use \n instead.
    case rsUndoApplyFailed: return "アンドゥに失敗しました\rすべてのアンドゥはクリアされます";
    case rsOutOfMemoryNotRun: return "メモリ不足のため実行できませんでした";
    case rsExceptionNotRun: return "例外発生のため実行できません";
    case rsOutOfMemoryIncomplete: return "メモリ不足により正常に実行できませんでした";
    case rsExceptionIncomplete: return "例外の発生により正常に実行できませんでした";
    // The %s takes the name of the command as a C string. Japanese puts the name in front of its
    // particle, so the name goes in bare: with the text of rsRotate the middle reads "回転の実行に".
    case rsOutOfMemoryCommandFmt: return "メモリ不足により%sの実行に失敗しました";
    case rsExceptionCommandFmt: return "予期しない例外により%sの実行に失敗しました";
    case rsOutOfMemoryAskFmt: return "メモリ不足のため%sは実行できませんがよろしいですか?";
    case rsSaveBeforeRunAdvice: return "* 実行前にファイルを保存しておくことをおすすめします *";
    case rsAreaTooComplex: return "領域が複雑すぎます";
    case rsUndoCountChangeFailed: return "アンドゥ回数の変更に失敗しました";
    case rsEventStateRepaired: return "イベント状態の問題を修正しました";
    case rsEventRecordProblem: return "イベント記録に問題が検出されました";

    case rsWarning: return "警告";
    case rsNetwork: return "ネットワーク";
    case rsProtected: return "保護";

    case rsCopy: return "コピー";
    case rsUndo: return "アンドゥ";
    case rsRotate: return "回転";
    case rsCrop: return "切り抜き";
    case rsImage: return "画像";
    case rsThumbnail: return "サムネイル";
    case rsEventData: return "イベントデータ";
    case rsLayer: return "レイヤー";
    case rsLayerSet: return "レイヤーセット";
    case rsMask: return "マスク";
    case rsBrightness: return "明度";
    case rsChannel: return "チャンネル";
    case rsBackground: return "背景";
    case rsTransparency: return "透明部分";
    case rsRuler: return "定規";

    case rsRulerParallel: return "平行線";
    case rsRulerRadial: return "放射線";
    case rsRulerPerspective1: return "1点透視";
    case rsRulerPerspective2: return "2点透視";
    case rsRulerPerspective3: return "3点透視";

    case rsBadLayerIndex: return "不正なレイヤーインデックスです";
    case rsLayerInitFailed: return "レイヤーの初期化に失敗しました";
    case rsLayerAddFailed: return "レイヤーの追加に失敗しました";
    case rsLayerMoveFailed: return "レイヤー移動に失敗しました";
    case rsLayerBindResizeFailed: return "レイヤーのサイズ変更失敗により、レイヤー結合ができませんでした";

    // The ampersand marks the following letter as the keyboard shortcut of the item. The letters
    // C, A, R and E differ from each other, which has to stay so for these four to be reachable by
    // key when they stand in one menu.
    case rsMaskAddNew: return "選択範囲をコピー(&C)";
    case rsMaskAddAdd: return "選択範囲に加える(&A)";
    case rsMaskAddSub: return "選択範囲から取り除く(&R)";
    case rsMaskAddAnd: return "共通部分に置き換える(&E)";

    case rsChangingResolution: return "解像度を変更しています";
    case rsProcessingFmt: return "%sを処理中...";
    // The caption formats take two strings, the second one for the brackets, while rsSavingFmt and
    // rsLoadingFmt take one. A caption format therefore can't stand in for its message line
    // without a second argument.
    case rsSavingCaptionFmt: return "%s保存中 (%s)";
    case rsSavingFmt: return "%sを保存しています...";
    case rsLoadingCaptionFmt: return "%sロード中 (%s)";
    case rsLoadingFmt: return "%sをロードしています...";
    // One string, then one int: the shape FileFailureText fills in. rsLoadFailedFmt and
    // rsItemLoadErrorFmt have it too and can be passed there.
    case rsSaveFailedFmt: return "%sの保存に失敗しました (err=%d)";
    // Two strings come before the number here, so this format doesn't fit FileFailureText, which
    // would hand its int to the second %s.
    case rsItemSaveFailedFmt: return "%s (\"%s\") の保存に失敗しました (err=%d)";
    case rsLoadFailedFmt: return "%sの読み込みに失敗しました (err=%d)";
    // Takes the number alone. Passed to FileFailureText it would read the string pointer as its
    // %d; rsItemLoadErrorFmt is the form with a leading name.
    case rsLoadErrorFmt: return "読み込み中にエラーが検出されました (err=%d)";
    case rsItemLoadErrorFmt: return "%s読み込み中にエラーが検出されました (err=%d)";
    // The count comes first and the id second, as a string: an id held as a number has to be
    // turned into text before the call.
    case rsUnknownBlocksFmt: return "%d個の未知のデータブロックを無視しました  (id = %s)";
    case rsBadEventBlock: return "不正なイベントブロックは読み込めません";
    case rsEventDataLoadFailed: return "イベントデータ部の読み込みに失敗しました\rイベントは破棄されました。";
    case rsEventDataBroken: return "イベントデータ部が壊れています イベント出力は無効です...";
    case rsUnknownFormat: return "未知の形式です";

    case rsBlendMul: return "乗算";
    case rsBlendAdd: return "加算";
    case rsBlendSub: return "減算";
    case rsBlendStd: return "標準";
    case rsBlendScreen: return "スクリーン";
    case rsBlendOverlay: return "オーバーレイ";
    case rsBlendHardLight: return "ハードライト";
    case rsBlendSoftLight: return "ソフトライト";
    case rsBlendDifference: return "差の絶対値";
    case rsBlendExclusion: return "除外";
    case rsBlendDarken: return "比較(暗)";
    case rsBlendLighten: return "比較(明)";
    case rsBlendBurn: return "焼き込み";
    case rsBlendDodge: return "覆い焼き";
    case rsBlendHue: return "色相";
    case rsBlendSaturation: return "彩度";
    case rsBlendColor: return "カラー";
    case rsBlendLuminosity: return "輝度";
    case rsBlendSubNeg: return "減算(ネガ)";
    case rsBlendLinearLight: return "リニアライト";
    case rsBlendVividLight: return "ビビッドライト";
    case rsBlendPinLight: return "ピンライト";
    case rsBlendPassThrough: return "通過";

    case rsToolPencil: return "鉛筆";
    case rsToolEraser: return "消しゴム";
    case rsToolMagicEraser: return "マジック消しゴム";
    case rsToolWaterColor: return "透明水彩";
    case rsToolAirBrush: return "エアーブラシ";
    case rsToolBlur: return "ぼかし";
    case rsToolFingerTip: return "指先";
    case rsToolSpread: return "のばし";
    case rsToolFillRect: return "矩形塗りつぶし";
    case rsToolFillEllipse: return "楕円塗りつぶし";
    case rsToolFillPolygon: return "多角形塗りつぶし";
    case rsToolFillFree: return "自由塗りつぶし";
    case rsToolFill: return "塗りつぶし";
    case rsToolGradient: return "グラデーション";
    case rsToolSelectRect: return "矩形選択";
    case rsToolSelectEllipse: return "楕円選択";
    case rsToolSelectPolygon: return "多角形選択";
    case rsToolSelectFree: return "自由選択";
    case rsToolSelectAuto: return "自動選択";
    case rsToolLayerMove: return "レイヤー移動";
    case rsToolLayerMoveFollow: return "レイヤー移動(選択範囲追随)";
    case rsToolText: return "文字描画";
    case rsToolTextSelect: return "文字選択";
    case rsToolRulerEdit: return "定規編集";
    case rsToolEyedropper: return "スポイト";
    case rsToolHand: return "手のひら";
    case rsToolZoom: return "ズーム";
    case rsToolGeneration4: return "4互換";
    case rsToolGeneration3: return "3互換";
    case rsStrokeFreehand: return "フリーハンド";
    case rsStrokeLine: return "単線描画";
    case rsStrokeCurve: return "曲線描画";
    case rsStrokePolyline: return "複線描画";
    case rsStrokeRect: return "矩形描画";
    case rsStrokeEllipse: return "楕円描画";
    case rsStrokePolygon: return "多角形描画";

    case rsEffect: return "効果";
    case rsEffectBlurStrength: return "ぼかし強度";
    case rsEffectSpread: return "のばし効果";
    case rsEffectBlur: return "ぼかし効果";
    case rsEffectRange: return "影響距離";
    case rsEffectRangeWaterColor: return "効果の影響距離";
    case rsEffectExposure: return "露出量";
    // The bar splits a hint into a short title and a longer description, as in the rsHint texts
    // further down. Given the text of rsEffectBlurStrength for both strings, it reads
    // "ぼかし強度|ぼかし強度の変更".
    case rsEffectChangeHintFmt: return "%s|%sの変更";

    case rsEventRecordStopped: return "イベント記録中に例外が発生しました\r以降のイベント記録は停止します...";

    case rsEvEventBegin: return "イベント記録の開始";
    case rsEvEventEnd: return "イベント記録の終了";
    case rsEvImageCreateNew: return "新規作成";
    case rsEvImageCreateOpen: return "開く";
    case rsEvImagePropertySize: return "画像サイズ";
    case rsEvImagePropertySizeCrop: return "画像の切り抜き";
    case rsEvImagePropertyColor: return "画像背景色";
    case rsEvImageTransformScale: return "画像解像度";
    case rsEvImageTransformRotate90: return "画像の 90°回転(時計回り)";
    case rsEvImageTransformRotate180: return "画像の 180° 回転";
    // The identifier counts clockwise, the text gives the shorter way round: 270° clockwise is
    // shown as 90° counterclockwise (反時計回り). The layer rotation below does the same, so only the
    // words in brackets tell the 90 and 270 entries apart.
    case rsEvImageTransformRotate270: return "画像の 90°回転(反時計回り)";
    case rsEvImageTransformFlipHorizontal: return "画像の左右反転";
    case rsEvImageTransformFlipVertical: return "画像の上下反転";
    case rsEvImageAdjustmentInvert: return "画像の色調反転";
    case rsEvVisibleLayerAdjustmentInvert: return "表示レイヤーの色調反転";
    case rsEvVisibleLayerTransformRotate180: return "表示レイヤーの 180°回転";
    case rsEvVisibleLayerTransformFlipHorizontal: return "表示レイヤーの左右反転";
    case rsEvVisibleLayerTransformFlipVertical: return "表示レイヤーの上下反転";
    case rsEvLayerCreateNew: return "新規レイヤー";
    case rsEvLayerCreatePaste: return "貼り付け";
    case rsEvLayerCreateDuplicate: return "レイヤーを複製";
    case rsEvLayerCreateSplit: return "レイヤーの分離";
    case rsEvLayerDelete: return "レイヤーを削除";
    case rsEvLayerDeleteLink: return "リンクグループの削除";
    case rsEvLayerMergeDown: return "下のレイヤーと結合";
    case rsEvLayerMergeVisible: return "表示レイヤーの結合";
    case rsEvLayerPropertyActivate: return "選択";
    case rsEvLayerPropertyCrop: return "レイヤーの表示範囲外を削除";
    case rsEvLayerPropertyOrder: return "レイヤーの順序";
    case rsEvLayerPropertyVisibility: return "レイヤーの表示";
    case rsEvLayerPropertyClippingOn: return "下のレイヤーでクリッピング";
    case rsEvLayerPropertyClippingOff: return "クリッピング解除";
    case rsEvLayerPropertyClippingGroupRelease: return "クリッピンググループの解除";
    case rsEvLayerPropertyClippingGroupbind: return "クリッピンググループの結合";
    case rsEvLayerPropertyName: return "レイヤーの名前";
    case rsEvLayerPropertyBlendMode: return "レイヤーの演算";
    case rsEvLayerPropertyBlendOpacity: return "レイヤーの不透明度";
    case rsEvLayerPropertyProtectAlpha: return "透明部分を保護";
    // The text of LinkLevelDown says "link with the layer below" and that of LinkLevelUp "release
    // the link"; the two aren't a pair of opposite directions.
    case rsEvLayerPropertyLinkLevelDown: return "下のレイヤーとリンク";
    case rsEvLayerPropertyLinkLevelUp: return "リンク解除";
    case rsEvLayerPropertyLink: return "レイヤーのリンク";
    case rsEvLayerPropertyDrawText: return "テキスト描画";
    case rsEvLayerPropertyMoveText: return "テキスト移動";
    case rsEvLayerPropertyRasterizeText: return "テキストレイヤのラスタライズ";
    case rsEvLayerTransformScaleLayer: return "レイヤーの拡大縮小";
    case rsEvLayerTransformScaleFilter: return "拡大縮小";
    case rsEvLayerTransformRotateLayer: return "レイヤーの回転";
    case rsEvLayerTransformRotate90Layer: return "レイヤーの 90°回転(時計回り)";
    // The plain and the Layer identifiers differ only in the leading "レイヤーの" (of the layer). The
    // plain text names no target, so the choice between them decides whether the reader is told
    // that a whole layer was changed.
    case rsEvLayerTransformRotate180: return "180°回転";
    case rsEvLayerTransformRotate180Layer: return "レイヤーの 180°回転";
    case rsEvLayerTransformRotate270Layer: return "レイヤーの 90°回転(反時計回り)";
    case rsEvLayerTransformFlipHorizontal: return "左右反転";
    case rsEvLayerTransformFlipHorizontalLayer: return "レイヤーの左右反転";
    case rsEvLayerTransformFlipVertical: return "上下反転";
    case rsEvLayerTransformFlipVerticalLayer: return "レイヤーの上下反転";
    case rsEvLayerTransformPolarCoordinates: return "極座標";
    case rsEvLayerTransformTwist: return "ねじる";
    case rsEvLayerTransformTwirl: return "渦巻き";
    case rsEvLayerTransformWave: return "波";
    case rsEvLayerTransformFloor: return "床";
    case rsEvLayerTransformFree: return "画像の自由変形";
    case rsEvLayerTransformBothFree: return "画像と選択範囲の自由変形";
    case rsEvLayerEraseCut: return "レイヤーの切り取り";
    case rsEvLayerEraseClear: return "削除";
    case rsEvLayerDrawStroke: return "ストローク";
    case rsEvLayerDrawTiles: return "タイル";
    case rsEvLayerDrawClouds: return "雲模様";
    case rsEvLayerDrawCloudsRocks: return "雲模様・岩模様";
    case rsEvLayerDrawPlasma: return "プラズマ";
    case rsEvLayerAdjustmentInvertLayer: return "色調反転";
    case rsEvLayerAdjustmentLevels: return "レベル補正";
    case rsEvLayerAdjustmentColorBalanceGamma: return "ガンマ補正";
    case rsEvLayerAdjustmentColorBalanceColor: return "カラーバランス";
    case rsEvLayerAdjustmentBrightnessContrast: return "明るさ・コントラスト";
    case rsEvLayerAdjustmentSolarize: return "ソラリゼーション";
    case rsEvLayerAdjustmentPosterize: return "ポスタリゼーション";
    case rsEvLayerAdjustmentHueSaturation: return "色相・彩度";
    case rsEvLayerAdjustmentGradientMap: return "グラデーションマップ";
    case rsEvLayerAdjustmentGrayscale: return "グレースケール";
    case rsEvLayerAdjustmentBinarize: return "モノクロ2階調";
    case rsEvLayerFilterBlurMore: return "ぼかし(強)";
    case rsEvLayerFilterBlurMotionBlur: return "ぼかし(移動)";
    case rsEvLayerFilterBlurRadialBlur: return "ぼかし(ズーム)";
    case rsEvLayerFilterBlurGaussianBlur: return "ぼかし(ガウス)";
    case rsEvLayerFilterSharpen: return "シャープ";
    case rsEvLayerFilterSharpenMore: return "シャープ(強)";
    case rsEvLayerFilterSharpenCustom: return "シャープ(カスタム)";
    case rsEvLayerFilterCustom: return "カスタム";
    case rsEvLayerFilterFindEdges: return "輪郭検出";
    case rsEvLayerFilterNoise: return "ノイズ";
    case rsEvLayerFilterEmboss: return "エンボス";
    case rsEvLayerFilterDiffuse: return "拡散";
    case rsEvLayerFilterMosaic: return "モザイク";
    case rsEvLayerFilterMedian: return "明るさの中間値";
    case rsEvLayerFilterLighting: return "照明";
    case rsEvLayerFilterColorHalftone: return "カラーハーフトーン";
    case rsEvLayerAlphaFill: return "透明部分の塗りつぶし";
    case rsEvLayerAlphaInvert: return "透明部分を反転";
    case rsEvLayerAlphaViaSelection: return "透明部分を選択範囲で置き換え";
    case rsEvLayerAlphaViaDensity: return "輝度 -> 透明度";
    case rsEvLayersetCreate: return "新規レイヤーセット";
    case rsEvLayersetDuplicate: return "レイヤーセットを複製";
    case rsEvLayersetDelete: return "レイヤーセットを削除";
    case rsEvLayersetMerge: return "レイヤーセットを結合";
    case rsEvMaskCreateNew: return "新規マスク";
    case rsEvMaskCreateViaLayer: return "レイヤーからマスクを作成";
    case rsEvMaskCreateDuplicate: return "マスクの複製";
    case rsEvMaskDelete: return "マスクの削除";
    case rsEvMaskMerge: return "マスクの合成";
    case rsEvMaskPropertyOffset: return "マスクの移動";
    case rsEvMaskPropertyCrop: return "マスクの表示範囲外を削除";
    case rsEvMaskPropertyOrder: return "マスクの順序";
    case rsEvMaskPropertyName: return "マスクの名前";
    case rsEvMaskPropertyEnabled: return "選択範囲を使用";
    case rsEvMaskFillAll: return "すべて選択";
    case rsEvMaskFillNone: return "選択解除";
    case rsEvMaskFillColorRange: return "色域指定";
    case rsEvMaskFilterInflate: return "選択範囲の拡張";
    case rsEvMaskFilterDeflate: return "選択範囲の縮小";
    case rsEvMaskAdjustmentInvert: return "選択範囲の反転";
    case rsEvMaskTransformFree: return "選択範囲の自由変形";
    case rsEvRulerCreateNew: return "定規の作成";
    case rsEvRulerRemove: return "定規の削除";
    case rsEvRulerMove: return "定規の移動";
    case rsEvRulerActivate: return "定規の選択";
    case rsEvRulerChangeTitle: return "定規名の変更";
    case rsEvRulerDens: return "定規の不透明度変更";
    case rsEvRulerVisible: return "定規の表示切り替え";
    case rsEvRulerEditPers: return "パース定規の編集";
    case rsEvRulerOptionPers: return "パース線のオプション変更";
    case rsEvRulerEditParallel: return "平行定規の編集";
    case rsEvRulerOptParallel: return "平行定規のオプション変更";
    case rsEvRulerMoveRadiant: return "放射線定規の移動";
    case rsEvRulerOptionRadiant: return "放射線定規のオプション変更";
    case rsEvVisibilityLayerAll: return "すべてのレイヤーの表示";
    case rsEvVisibilityLayerOnly: return "指定したレイヤーのみ表示";
    case rsEvVisibilityLayerFlip: return "レイヤーの表示状態の反転";
    case rsEvVisibilitySelectionWalkants: return "選択範囲の境界線";
    case rsAssertFailed: return "アサートの失敗";

    case rsCharsetOther: return "その他";
    case rsCharsetLatin: return "欧文";
    case rsCharsetSymbol: return "シンボル";
    // This entry and rsCharsetOem show the name of the Windows character set constant itself; the
    // others give a script or a language in Japanese, or "その他" (other).
    case rsCharsetMac: return "MAC_CHARSET";
    case rsCharsetJapanese: return "日本語";
    case rsCharsetHangul: return "ハングル";
    case rsCharsetSimplifiedChinese: return "簡体字中国語";
    case rsCharsetTraditionalChinese: return "繁体字中国語";
    case rsCharsetGreek: return "ギリシャ語";
    case rsCharsetTurkish: return "トルコ語";
    case rsCharsetVietnamese: return "ベトナム語";
    case rsCharsetHebrew: return "ヘブライ語";
    case rsCharsetArabic: return "アラビア語";
    case rsCharsetBaltic: return "バルト言語";
    case rsCharsetCyrillic: return "キリル言語";
    case rsCharsetThai: return "タイ語";
    case rsCharsetCentralEurope: return "中央ヨーロッパ言語";
    case rsCharsetOem: return "OEM_CHARSET";

    case rsNibSetName: return "ペン先集";
    case rsBrushSetName: return "ブラシ集";
    case rsToneSetName: return "トーン集";
    case rsGradientSetName: return "グラデーション集";
    case rsSwatchName: return "色見本";
    case rsPaletteFileName: return "パレットファイル";
    case rsPaletteName: return "パレット";
    // Count first, then the kind of item: 3 and the text of rsSwatchName give "3個の色見本が読み込めませんでした".
    case rsItemsNotLoadedFmt: return "%d個の%sが読み込めませんでした";
    case rsPaletteKindUnreadable: return "読み込むことのできないパレット形式です";
    case rsPaletteLoadFailed: return "パレットファイルのロードに失敗しました";
    case rsPaletteDataUnusable: return "扱えないパレットデータ形式でした";
    // The total comes before the part: 16 and 4 give "(16色中4色)", 4 out of 16 colours. Both are
    // plain ints, so swapped arguments would go unnoticed by the compiler and turn the statement
    // round.
    case rsPaletteCmykDropFmt: return "CMYKパレットは正常に色を変換できません\rCMYKパレットは破棄してよいですか？ (%d色中%d色)";
    case rsAcoVersionError: return "Invalid ACO version!";
    case rsSwatchUndefinedName: return "Undefined";
    case rsSpecialGradientName: return "** 2色固定 **";
    case rsToneShapeRound: return "円(網)";
    case rsToneShapeSimpleDot: return "円(単)";
    case rsToneShapeCosDot: return "円(Cos)";
    case rsToneShapeLine: return "線";
    case rsToneShapeLineX: return "線(X)";
    case rsToneShapeLineY: return "線(Y)";
    case rsToneShapeSquare: return "スクエア";
    case rsToneShapeCross: return "クロス";
    case rsToneShapeDiamond: return "ダイヤ";
    case rsToneShapeRhomboid: return "菱形";
    case rsToneShapeUnknown: return "???";

    case rsFltClouds2: return "雲模様2";
    // The shortcut is part of the format, so the name passed in should carry none of its own: the
    // text of rsEvLayerFilterSharpen gives "シャープ(&L)".
    case rsFltRepeatFmt: return "%s(&L)";
    case rsNoValidSelection: return "有効な選択範囲がありません";
    case rsCannotAddMoreFmt: return "これ以上%sを追加できません";
    case rsColorItem: return "色";
    case rsPlayImageObjectMissingFmt: return "再生に必要な画像オブジェクトが不足しています (%d, %d)";
    case rsUntitledFmt: return "名称未設定 %d";
    case rsDocModifiedAskSaveFmt: return "\"%s\" は変更されています。\r保存しますか？";
    case rsSavedAsFmt: return "%s として保存しました";
    case rsSavedBitmap: return "画像をビットマップで保存しました";
    case rsSavedJpeg: return "画像をJPEGで保存しました";
    case rsSavedImageFmt: return "%s形式で画像を保存しました";
    case rsSaveKindUnsupported: return "この形式での保存はサポートしていません";
    case rsFormatUnsupportedFmt: return "%s は未対応の形式です";
    case rsSaveFailedPathFmt: return "%s\rの保存に失敗しました";
    case rsFileNotFound: return "ファイルが見つかりません";
    // Wraps a message that is already complete and puts the path on an indented line below it. A
    // first argument with conversions of its own must be filled in beforehand, because its percent
    // signs are not read again here.
    case rsPathMessageFmt: return "%s\r    path = %s";
    // The path stands alone on the first line and the sentence goes on after the break with a
    // particle, so the first argument has to be the bare path or name, not a sentence.
    case rsOpenFailedCodeFmt: return "%s\rのオープンに失敗しました  (err=%d)";
    case rsNotAFilePipe: return "通常のファイルではありません (名前付きパイプ)";
    case rsNotAFileDevice: return "通常のファイルではありません (デバイス)";
    case rsNotAFileSocket: return "通常のファイルではありません (ソケット)";
    case rsNotAFile: return "通常のファイルではありません";
    case rsReloadDiscardAskFmt: return "%s\rに加えられた変更を破棄して再読込していいですか?";
    case rsOverwriteAskFmt: return "上書き保存してよろしいですか？\r    path = %s";
    case rsOverwrittenFmt: return "上書き保存しました (%s)";
    case rsOverwriteFailed: return "上書き保存に失敗しました";
    case rsNewWindowFailed: return "新規ウインドウの作成に失敗しました";
    case rsImageOpenFailedFmt: return "画像ファイルを開くことができませんでした\r    path = %s";
    // The resolution found in the file comes first, the one used instead second, and the path
    // last.
    case rsResolutionPulledInFmt: return "解像度 %d dpi は扱えないため %d dpi として開きました\r    path = %s";
    // Four ints and then a string: width and height of the picture in the file, width and height
    // it was cut to, and the path. The two literals below are joined by the compiler into one
    // text, so the \r at the end of the first is what starts the new line.
    case rsPictureCutFmt:
        return "画像が大きすぎるため %d x %d を %d x %d に切り詰めて開きました\r"
               "元の画像を残すため、保存するときは保存先を選んでください\r    path = %s";
    // The size of the refused picture comes first and the largest size that can be opened second,
    // each as width x height.
    case rsPictureTooLargeFmt: return "画像が大きすぎるため %d x %d を開けません\r開ける大きさは %d x %d までです";
    case rsTwoWordsFmt: return "%s %s";
    case rsAntialiasView: return "アンチエイリアス表示";
    case rsEnabled: return "有効";
    case rsDisabled: return "無効";
    case rsTabletNumberFmt: return "タブレット %d";
    case rsTabletCoordinates: return "タブレット座標";
    case rsSystemCoordinates: return "OS 座標";
    case rsPaperSizeStatusFmt: return "%d %s %d px";
    case rsNewDocumentName: return "ファイル名(&N)";
    case rsNewDocumentWhite: return "白(&I)";
    case rsNewDocumentTransparent: return "透明(&T)";
    case rsAppTitle: return "Kestrova 5.5";
    case rsRecentFiles: return "最近使用したファイルを開く(&R)";
    // The limit comes first, then the number of masks left out. A document with 60 masks and a
    // limit of 50 would pass 50 and 10, not 50 and 60.
    case rsPsdMasksNotSavedFmt: return "PSD ファイルに保存できるマスクは %d 個までです (%d 個は保存されません)";

    case rsNoBitmapOnClipboard: return "ビットマップデータがクリップボードにありません";
    case rsDisposeUndoAsk: return "すべての 取り消し/やり直し を破棄してよろしいですか?";
    case rsSavedLayer: return "レイヤーを保存しました";
    case rsLayerSaveFailed: return "レイヤーの保存に失敗しました";
    // Name, index in square brackets, and a string in round ones. The untitled form below has its
    // name built in and starts with the int, so switching between the two also means dropping or
    // adding the first argument.
    case rsLayerFileFmt: return "%s[%d](%s)";
    case rsUntitledLayerFileFmt: return "名称未設定[%d](%s)";
    case rsWpbEventsIgnored: return "kV1.1 のイベントに追記することは出来ません\rイベントデータは無視されます...";
    case rsColorWhite: return "白";
    case rsColorBlack: return "黒";
    case rsColorGray: return "グレー";
    case rsNeutralColor: return "中性色";
    // Made to join two texts of this table: rsNeutralColor and rsColorWhite give "中性色( 白 )".
    case rsNeutralColorFmt: return "%s( %s )";
    case rsTextLayerCaption: return "テキスト";
    case rsPropertiesOfFmt: return "%sのプロパティ";
    case rsUsedMemory: return "使用メモリ";

    // The two strings land on either side of the bar, the first as the short title and the second
    // as the name of the item a click selects.
    case rsListItemHintFmt: return "%s|クリック: [ %s ] を選択";
    case rsUndefined: return "未定義";
    case rsOperationFailed: return "操作に失敗しました";
    case rsTimesSign: return "×";
    case rsPaneNavigator: return "ナビゲータ";
    case rsPaneLoupe: return "ルーペ";
    case rsPaneInformation: return "情報";
    case rsPaneEvent: return "イベント";
    case rsDeleteSelectedAskFmt: return "選択された%sを削除してよろしいですか？";
    case rsHintDisplayScale:
        return "表示倍率|表示倍率を変更, Ctrl++( Ctrl+Space+クリック ): 拡大, Ctrl+-( Ctrl+Aｌｔ+Space+クリック ): 縮小";
    case rsHintDisplayRotation: return "表示角度|表示角度を変更( Alt+ドラッグ ), Alt+クリック: 表示角度 0°";
    case rsHintZoomIn: return "拡大表示";
    case rsHintZoomOut: return "縮小表示";
    case rsHintBlendMode: return "合成モード";
    case rsHintLayerOpacity: return "レイヤ不透明度|レイヤ不透明度を変更";
    case rsHintProtectAlpha:
        return "透明部分を保護|オン: レイヤーの透明部分を保護する, オフ: レイヤーの透明部分を保護しない";
    case rsHintLayerNew:
        // The literal is split only for the line length. The compiler joins the halves with
        // nothing between them, so the space after "ドロップ:" has to stay inside the first one.
        return "新規レイヤー|クリック: 標準レイヤーを作成, Alt + クリック: 新規レイヤーダイアログを開く, ドロップ: "
               "ドラッグしたレイヤーを複製";
    case rsHintLayerSetNew: return "新規レイヤーセット|クリック: レイヤーセットを作成";
    case rsHintLayerDelete:
        return "レイヤー削除|クリック: レイヤーを削除, Alt + クリック: レイヤーを削除( 警告なし ), ドロップ: "
               "ドラッグしたレイヤーを削除";
    case rsHintMaskNew: return "新規マスク|クリック: 新規マスクを作成, ドロップ: ドラッグしたマスクを複製";
    case rsHintMaskDelete:
        return "マスク削除|クリック: マスクを削除, Alt + クリック: マスクを削除( 警告なし ), ドロップ: "
               "ドラッグしたマスクを削除";
    case rsHintRulerSnap: return "定規へスナップ";
    case rsHintRulerDisplay: return "表示切り替え|オン：定規の表示, オフ：定規の非表示";
    case rsHintRulerEdit: return "編集|オン：定規への編集有効, オフ：定規への編集無効";
    case rsHintRulerFloor: return "スナップを床に固定|パース定規へのスナップを床に固定する";
    case rsHintRulerWall1: return "スナップを壁1に固定|パース定規へのスナップを壁1に固定する";
    case rsHintRulerWall2: return "スナップを壁2に固定|パース定規へのスナップを壁2に固定する";
    case rsHintRulerDelete:
        return "定規削除|クリック: 定規を削除, Alt + クリック: 定規を削除( 警告なし ), ドロップ: ドラッグした定規を削除";

    // Named only to keep the switch complete without a default. It leaves the switch like a value
    // outside the enumeration does, and both end at the empty text below.
    case rsCount: break;
    }
    // An empty text, not a null pointer, so the result can always go into a std::string or a %s.
    return "";
}

// Works in two passes: the first measures the text, the second writes it into a string of that
// size, so no length limit applies. Arguments pass through C varargs, so a std::string has to be
// given as c_str(), and the types must match the conversions exactly. An empty result or a
// formatting error (n of 0 or below) gives an empty string.
std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up its argument list, so the second pass needs a copy, taken before
    // the first one runs.
    va_copy(again, args);
    // With no buffer and size 0 nothing is written; the return value is the length in bytes
    // without the terminating zero, not the number of characters, which matters for Japanese text.
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    if (n > 0) {
        // One byte more than the text, because vsnprintf also writes a terminating zero and would
        // otherwise drop the last byte. For "%s %s" with "ab" and "c", n is 4, the buffer is 5
        // bytes, and the last resize cuts the zero off again.
        text.resize(size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(n));
    }
    // The copy needs its own va_end, outside the if so that it is also reached when nothing was
    // written.
    va_end(again);
    return text;
}

// Turns the type bits of a stat mode into words. Character and block devices share one text, and
// what is neither pipe, device nor socket, a directory for instance, gets the general one. A
// regular file would get that text too, so the mode has to be known to be something else before
// the call.
std::string NotAFileWords(mode_t mode)
{
    return LoadResString(S_ISFIFO(mode)                   ? rsNotAFilePipe
                         : S_ISCHR(mode) || S_ISBLK(mode) ? rsNotAFileDevice
                         : S_ISSOCK(mode)                 ? rsNotAFileSocket
                                                          : rsNotAFile);
}

// Hands over NotAFileWords as a function, not its result, so the platform code supplies the mode
// if it needs these words, and the wording stays in this table.
std::string FileFailureWords(const std::string& path, int err) { return platform::FileFailureCause(path, err, NotAFileWords); }

// Takes the cause as an error number and turns it into words; the std::string that comes back
// selects the other overload, so this is no recursion. code and cause are separate: code is the
// number printed in the message, while cause only picks the words after the path.
std::string FileFailureText(TResString format, const char* what, int code, const std::string& path, int cause)
{
    return FileFailureText(format, what, code, path, FileFailureWords(path, cause));
}

// Gives the path, the failure sentence and, if there is one, the cause, each on its own line. An
// empty cause adds nothing, so no blank line is left at the end. The path goes in as an argument,
// so a percent sign in a file name is kept as it is.
std::string SaveFailedPathText(const std::string& path, const std::string& cause)
{
    std::string text = FormatResString(rsSaveFailedPathFmt, path.c_str());
    if (!cause.empty()) text += "\r" + cause;
    return text;
}

// Puts the path on a second line and the cause behind it: rsSaveFailedFmt with "画像", 5, "a.psd"
// and "X" gives "画像の保存に失敗しました (err=5)", a line break and "a.psd: X". The format must take one
// string and then one int. Path and cause are appended after formatting, so percent signs in them
// are never read as conversions.
std::string FileFailureText(TResString format, const char* what, int code, const std::string& path,
                            const std::string& cause)
{
    std::string text = FormatResString(format, what, code) + "\r" + path;
    if (!cause.empty()) text += ": " + cause;
    return text;
}
