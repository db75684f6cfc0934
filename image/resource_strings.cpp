/*
 * Turns text identifiers into the Japanese wording shown to the user and fills in printf-style
 * formats. LoadResString hands out pointers to string literals, so a result stays valid for the
 * whole run and must not be freed or written to. The entries whose identifier ends in Fmt hold
 * conversions such as %s and %d; FormatText can expand them into a std::string that the caller
 * owns. Neither function keeps state between calls.
 */
#include "image/resource_strings.h"

#include <cstdarg>
#include <cstdio>

// A switch without a default: the compiler names any identifier that has no text.
const char* LoadResString(TResString id)
{
    switch (id) {
    case rsBlockAllocFailed: return "メモリ不足により障害が発生しました";
    case rsBlockFreeFailed: return "メモリに重大な障害があります";
    case rsUndoStoreFailed: return "メモリ不足によりアンドゥ情報の保存に失敗しました";
    // The \r separates the two sentences inside one string, so code that shows or logs this text
    // has to cope with a bare carriage return.
    case rsUndoApplyFailed: return "アンドゥに失敗しました\rすべてのアンドゥはクリアされます";
    case rsOutOfMemoryNotRun: return "メモリ不足のため実行できませんでした";
    case rsExceptionNotRun: return "例外発生のため実行できません";
    case rsOutOfMemoryIncomplete: return "メモリ不足により正常に実行できませんでした";
    case rsExceptionIncomplete: return "例外の発生により正常に実行できませんでした";
    // The %s takes a const char*; passing a std::string object through the variadic call would be
    // undefined behaviour.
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

    // The & marks the letter after it as the access key in Windows menu text, so C, A, R and E
    // must stay distinct within this group.
    case rsMaskAddNew: return "選択範囲をコピー(&C)";
    case rsMaskAddAdd: return "選択範囲に加える(&A)";
    case rsMaskAddSub: return "選択範囲から取り除く(&R)";
    case rsMaskAddAnd: return "共通部分に置き換える(&E)";

    case rsChangingResolution: return "解像度を変更しています";
    case rsProcessingFmt: return "%sを処理中...";
    case rsSavingCaptionFmt: return "%s保存中 (%s)";
    case rsSavingFmt: return "%sを保存しています...";
    case rsLoadingCaptionFmt: return "%sロード中 (%s)";
    case rsLoadingFmt: return "%sをロードしています...";
    case rsSaveFailedFmt: return "%sの保存に失敗しました (err=%d)";
    // Arguments in order: two strings, then an int.
    case rsItemSaveFailedFmt: return "%s (\"%s\") の保存に失敗しました (err=%d)";
    case rsLoadFailedFmt: return "%sの読み込みに失敗しました (err=%d)";
    case rsLoadErrorFmt: return "読み込み中にエラーが検出されました (err=%d)";
    case rsItemLoadErrorFmt: return "%s読み込み中にエラーが検出されました (err=%d)";
    // Here the int comes before the string, unlike the err formats above; swapped arguments would
    // make %s read a number as a pointer.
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

    // Listed only so that the switch covers the whole enumeration; it leaves the switch and gets
    // the empty string below.
    case rsCount: break;
    }
    // A value outside the enumeration also ends here, so the result is never null.
    return "";
}

// Formats in two passes: the first only measures, the second writes into a string of that size, so
// no fixed buffer limits the length. The compiler does not check the arguments against the format
// here, so their types and order must match its conversions.
std::string FormatText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The measuring pass uses up args, so the writing pass needs its own copy, taken before the
    // first call.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text;
    // A negative n means a formatting error and 0 an empty result; both return an empty string.
    if (n > 0) {
        // vsnprintf also writes a terminating zero, which n leaves out: "%d" with 12 gives n = 2,
        // three bytes are written, and the last resize cuts the text back to "12".
        text.resize(size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(size_t(n));
    }
    // Each va_copy needs its va_end, even when the writing pass was skipped.
    va_end(again);
    return text;
}
