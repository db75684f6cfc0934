/*
 * Holds the constant tables of the shortcut feature and the small accessors that read them. A
 * command is addressed by its row in kCommands, and the rows form consecutive runs that
 * kSubTypeRows describes by first row and length, so the header's row limits, the runs and the
 * table must change together. kDefaults is a separate list of key bindings that refers to commands
 * by id, not by row, and is split into main types by position alone. Lookups by row or sub type
 * fall back to an empty result for values outside their table.
 */
#include "shell/shortcut_commands.h"

#include "platform/virtual_keys.h"

using namespace platform;

namespace {

// Grouped and ordered as the shortcut dialog lists them; a name that several rows carry (a
// command of the image menu and of the layer menu) is looked up as its first row.
const SShortCutSet kCommands[kShortCutRows] = {
    {0, ""},
    // sbFile
    {16, "新規作成"},
    {17, "クリップボードから新規作成"},
    {18, "開く"},
    {19, "イベントを開く"},
    {20, "閉じる"},
    {21, "上書き保存"},
    {22, "名前をつけて保存"},
    {23, "イベントを保存"},
    {24, "復帰"},
    {25, "TWAIN32機器から入力"},
    {26, "レイヤを保存"},
    {27, "年月日番号でBMP保存"},
    {28, "用紙設定"},
    {29, "印刷プレビュー"},
    {30, "印刷"},
    {31, "イベントをアップロード"},
    {32, "終了"},
    // sbEdit
    {48, "元に戻す"},
    {49, "やり直し"},
    {50, "切り取り"},
    {51, "コピー"},
    {52, "画像全体をコピー"},
    {53, "貼り付け"},
    {54, "塗りつぶし"},
    {55, "消去"},
    {56, "輝度->透明度"},
    {57, "メモリを解放"},
    {58, "イベント記録の中止"},
    {59, "ショートカットキーの設定"},
    {60, "プリセットファイルの編集"},
    {61, "環境設定"},
    // sbImage
    {64, "画像サイズ"},
    {65, "切り抜き"},
    {66, "画像解像度"},
    {67, "画像背景色"},
    {68, "左右反転"},
    {69, "上下反転"},
    {70, "90度回転(時計回り)"},
    {71, "90度回転(反時計回り)"},
    {72, "180度回転"},
    {73, "色調反転"},
    // sbLayer
    {80, "新規レイヤ"},
    {110, "新規レイヤーセット"},
    {81, "レイヤを複製"},
    {82, "レイヤを削除"},
    {83, "選択部分を複製"},
    {84, "選択部分を分離"},
    {85, "下のレイヤでクリッピング"},
    {86, "クリッピンググループの解除"},
    {87, "クリッピンググループの結合"},
    {88, "すべて透明化"},
    {89, "すべて不透明化"},
    {90, "透明部分を反転"},
    {91, "選択範囲で置き換え"},
    {92, "透明部分を保護"},
    {93, "下のレイヤと結合"},
    // The names go with what the ids run: 95 merges the visible layers keeping transparency, 94
    // flattens them onto the background.
    {95, "表示レイヤの結合"},
    {94, "表示レイヤと背景を統合"},
    {96, "左右反転"},
    {97, "上下反転"},
    {98, "90度回転(時計回り)"},
    {99, "90度回転(反時計回り)"},
    {100, "180度回転"},
    {101, "回転"},
    {102, "拡大縮小"},
    {103, "自由変形"},
    {104, "選択レイヤ以外隠す"},
    {105, "すべて表示"},
    {106, "すべて隠す"},
    {107, "表示状態を反転"},
    {108, "表示範囲外を削除"},
    {109, "レイヤのプロパティ"},
    // sbSelect
    {128, "すべて選択"},
    {129, "選択を解除"},
    {130, "選択範囲を反転"},
    {131, "色域指定"},
    {132, "1ピクセル拡張"},
    {133, "1ピクセル縮小"},
    {134, "拡張"},
    {135, "縮小"},
    {136, "自由変形"},
    {137, "新規マスク"},
    {138, "レイヤの濃度から新規作成"},
    {139, "レイヤのと透明部分から新規作成"},
    {140, "マスクを複製"},
    {141, "マスクを削除"},
    {142, "選択範囲を使用"},
    {143, "表示範囲外を削除"},
    {144, "マスクのプロパティ"},
    // sbFilter
    {160, "フィルタの再実行"},
    {161, "レベル補正"},
    {162, "カラーバランス"},
    {163, "明るさ・コントラスト"},
    {164, "色相・彩度"},
    {165, "グレースケール"},
    {166, "色調反転"},
    {167, "ソラリゼーション"},
    {168, "モノクロ2階調"},
    {169, "ポスタリゼーション"},
    {170, "グラデーションマップ"},
    {171, "ぼかし"},
    {172, "ぼかし(強)"},
    {173, "ぼかし(移動)"},
    {174, "ぼかし(ズーム)"},
    {175, "ぼかし(ガウス)"},
    {176, "シャープ"},
    {177, "シャープ(強)"},
    {178, "シャープ(詳細)"},
    {179, "雲模様"},
    {180, "雲模様2"},
    {181, "雲模様・岩模様"},
    {182, "プラズマ"},
    {183, "タイル"},
    {184, "床"},
    {185, "照明"},
    {186, "渦巻き"},
    {187, "波"},
    {188, "極座標"},
    {189, "左右反転"},
    {190, "上下反転"},
    {191, "180°回転"},
    {192, "回転"},
    {193, "拡大縮小"},
    {194, "ノイズ"},
    {195, "拡散"},
    {196, "モザイク"},
    {197, "明るさの中間値"},
    {198, "エンボス"},
    {199, "輪郭検出"},
    {200, "カラーハーフトーン"},
    {201, "カスタム"},
    // sbView
    {208, "拡大表示"},
    {209, "縮小表示"},
    {210, "等倍表示"},
    {211, "ウィンドウサイズに合わせる"},
    {212, "ウィンドウサイズの調整"},
    {213, "表示角度をリセット"},
    {214, "表示角90度(時計回り)"},
    {215, "表示角90度(反時計回り)"},
    {216, "表示角180度"},
    {217, "左右反転表示"},
    {219, "画像透明部分"},
    {220, "選択範囲の境界線"},
    {221, "グリッド表示"},
    {222, "アンチエイリアス表示"},
    {223, "スナップ"},
    {224, "スナップ先 - グリッド"},
    {238, "スナップ先 - 定規"},
    {225, "イベント再生の一時停止"},
    {226, "ステップ再生"},
    {227, "再生速度 - ウェイトなし"},
    {228, "再生速度 - 1"},
    {229, "再生速度 - 2"},
    {230, "再生速度 - 3"},
    {231, "再生速度 - 4"},
    {232, "再生速度 - 5"},
    {237, "イベント再生の中止"},
    // sbRuler
    {1536, "平行線"},
    {1537, "放射線"},
    {1538, "1点透視"},
    {1539, "2点透視"},
    {1540, "3点透視"},
    {1541, "複製"},
    {1542, "削除"},
    {1543, "定規のプロパティ"},
    // sbWindow
    {256, "ドキュメント - 重ねて表示"},
    // 257 stacks the windows top to bottom, 258 lays them side by side.
    {258, "ドキュメント - 左右に並べて表示"},
    {257, "ドキュメント - 上下に並べて表示"},
    {259, "ドキュメント - アイコンの整列"},
    {260, "ドキュメント - すべてを最小化"},
    {261, "ツール"},
    {262, "オプション"},
    {263, "ナビゲーター"},
    {264, "情報"},
    {265, "イベントログ"},
    {266, "カラー"},
    {267, "色見本"},
    {268, "ブラシリスト"},
    {269, "レイヤ"},
    {270, "マスク"},
    {271, "ルーペ"},
    {274, "ペン先リスト"},
    {273, "パレット位置を初期化"},
    // sbHelp
    {288, "Webヘルプ"},
    {289, "Fernquill Online"},
    {290, "Kestrovaについて"},
    // sbPencil
    {512, "鉛筆"},
    {513, "鉛筆-4互換"},
    {514, "鉛筆-3互換"},
    // sbEraser
    {528, "消しゴム"},
    {531, "マジック消しゴム"},
    {529, "消しゴム-4互換"},
    {530, "消しゴム-3互換"},
    // sbWatorColor
    {544, "透明水彩"},
    {545, "透明水彩-4互換"},
    {547, "透明水彩-3互換"},
    // sbAirBrush
    {560, "エアーブラシ"},
    {561, "エアーブラシ-4互換"},
    {562, "エアーブラシ-3互換"},
    // sbBlur
    {576, "ぼかし"},
    {592, "指先"},
    {608, "のばし"},
    {577, "ぼかし-3互換"},
    {593, "指先-3互換"},
    // sbBurn
    {624, "焼き込み"},
    {640, "覆い焼き"},
    {625, "焼き込み-3互換"},
    {641, "覆い焼き-3互換"},
    // sbFillRect
    {656, "矩形塗りつぶし"},
    {657, "楕円塗りつぶし"},
    {658, "多角形塗りつぶし"},
    {659, "自由塗りつぶし"},
    // sbFill
    {672, "塗りつぶし"},
    {673, "グラデーション"},
    // sbSelectRect
    {688, "矩形選択"},
    {689, "楕円選択"},
    {690, "多角形選択"},
    {691, "自由選択"},
    // sbMagicWand
    {704, "自動選択"},
    // sbMoveLayer
    {720, "レイヤ移動"},
    {721, "レイヤ移動(選択範囲追随)"},
    // sbType
    {736, "文字描画"},
    {737, "文字選択"},
    // sbRulerEdit
    {832, "定規編集"},
    // sbCrop
    {752, "切り抜き"},
    // sbSpuit
    {768, "スポイト"},
    // sbHand
    {784, "手のひら"},
    // sbZoom
    {800, "虫めがね"},
    // sbExchange
    {816, "前景色・背景色の切り替え"},
    // sbOther
    {1280, "フィルタの再実行(設定ダイアログ表示)"},
    {1312, "次のドキュメントを選択"},
    {1313, "前のドキュメントを選択"},
    {1328, "キャンバス表示の拡大"},
    {1329, "キャンバス表示の縮小"},
    {1330, "キャンバスを背景色で塗りつぶし"},
    {1344, "ツール濃度 - 10%"},
    {1345, "ツール濃度 - 20%"},
    {1346, "ツール濃度 - 30%"},
    {1347, "ツール濃度 - 40%"},
    {1348, "ツール濃度 - 50%"},
    {1349, "ツール濃度 - 60%"},
    {1350, "ツール濃度 - 70%"},
    {1351, "ツール濃度 - 80%"},
    {1352, "ツール濃度 - 90%"},
    {1353, "ツール濃度 - 100%"},
    {1354, "一つ前のブラシを選択"},
    {1355, "一つ後のブラシを選択"},
    {1356, "ブラシ半径の拡大"},
    {1357, "ブラシ半径の縮小"},
    {1360, "アクティブレイヤを上へ移動"},
    {1361, "アクティブレイヤを下へ移動"},
    {1362, "一つ上のレイヤを選択"},
    {1363, "一つ下のレイヤを選択"},
    {1364, "新規レイヤを作成(ダイアログ非表示)"},
};

// One run of neighbouring rows in kCommands, from first up to but not including first + count. Two
// numbers are enough because the rows of a sub type are never scattered; a command added to a
// group has to go inside its run, not at the end of the table.
struct SRowRun {
    int first, count;
};

// Indexed by the sub type's enum value, so the order has to follow TShortCutSubType. Each run
// starts where the one before ends: 1 + 17 = 18 is where sbEdit begins, and the last, 230 + 25 =
// 255, meets kShortCutRows. Adding a menu command means raising its group's count, the first of
// each later group, kFirstToolRow, kFirstOtherRow and kShortCutRows by one. A missed shift would
// list a command under its neighbour's heading.
const SRowRun kSubTypeRows[kShortCutSubTypeCount] = {
    {1, 17},  // sbFile
    {18, 14},  // sbEdit
    {32, 10},  // sbImage
    {42, 31},  // sbLayer
    {73, 17},  // sbSelect
    {90, 42},  // sbFilter
    {132, 26},  // sbView
    {158, 8},  // sbRuler
    {166, 18},  // sbWindow
    {184, 3},  // sbHelp
    {187, 3},  // sbPencil
    {190, 4},  // sbEraser
    {194, 3},  // sbWatorColor
    {197, 3},  // sbAirBrush
    {200, 5},  // sbBlur
    {205, 4},  // sbBurn
    {209, 4},  // sbFillRect
    {213, 2},  // sbFill
    {215, 4},  // sbSelectRect
    {219, 1},  // sbMagicWand
    {220, 2},  // sbMoveLayer
    {222, 2},  // sbType
    {224, 1},  // sbRulerEdit
    {225, 1},  // sbCrop
    {226, 1},  // sbSpuit
    {227, 1},  // sbHand
    {228, 1},  // sbZoom
    {229, 1},  // sbExchange
    {230, 25},  // sbOther
};

// Each row gives the key, then Shift, Ctrl and Alt in that order, the command id and its sub type;
// {'V', true, true, false, 17, sbFile} is Shift+Ctrl+V. Letters and digits serve directly as
// virtual key codes, and vkF1 + 4 is F5. A command may have several rows, as 208 has three, and a
// lookup by command reports the first. The tools of one sub type share a bare letter, and their
// row order is the order in which repeated presses step through them.
const SShortCutDefault kDefaults[kShortCutDefaultCount] = {
        {'N', false, true, false, 16, sbFile},  // 1 "新規作成"
        {'V', true, true, false, 17, sbFile},  // 2 "クリップボードから新規作成"
        {'O', false, true, false, 18, sbFile},  // 3 "開く"
        {'O', false, true, true, 19, sbFile},  // 4 "イベントを開く"
        {'W', false, true, false, 20, sbFile},  // 5 "閉じる"
        {'S', false, true, false, 21, sbFile},  // 6 "上書き保存"
        {'S', true, true, false, 22, sbFile},  // 7 "名前をつけて保存"
        {'S', false, true, true, 23, sbFile},  // 8 "イベントを保存"
        {'P', true, true, false, 28, sbFile},  // 9 "用紙設定"
        {'P', false, true, false, 29, sbFile},  // 10 "印刷プレビュー"
        {'P', false, true, true, 30, sbFile},  // 11 "印刷"
        {'Q', false, true, false, 32, sbFile},  // 12 "終了"
        {'Z', false, true, false, 48, sbEdit},  // 13 "元に戻す"
        {'Y', false, true, false, 49, sbEdit},  // 14 "やり直し"
        {'X', false, true, false, 50, sbEdit},  // 15 "切り取り"
        {'C', false, true, false, 51, sbEdit},  // 16 "コピー"
        {'C', true, true, false, 52, sbEdit},  // 17 "画像全体をコピー"
        {'V', false, true, false, 53, sbEdit},  // 18 "貼り付け"
        {vkInsert, false, false, false, 54, sbEdit},  // 19 "塗りつぶし"
        {vkDelete, false, false, false, 55, sbEdit},  // 20 "消去"
        {'K', false, true, false, 61, sbEdit},  // 21 "環境設定"
        {'C', false, true, true, 64, sbImage},  // 22 "画像サイズ"
        {'I', false, true, true, 66, sbImage},  // 23 "画像解像度"
        {'R', false, true, false, 68, sbImage},  // 24 "左右反転"
        {'N', true, true, false, 80, sbLayer},  // 25 "新規レイヤ"
        {'J', false, true, false, 83, sbLayer},  // 26 "選択部分を複製"
        {'J', true, true, false, 84, sbLayer},  // 27 "選択部分を分離"
        {'G', true, true, false, 85, sbLayer},  // 28 "下のレイヤでクリッピング"
        {'E', false, true, false, 93, sbLayer},  // 29 "下のレイヤと結合"
        {'E', true, true, false, 95, sbLayer},  // 30 "表示レイヤの結合"
        {'T', false, true, false, 103, sbLayer},  // 31 "自由変形"
        {'A', false, true, false, 128, sbSelect},  // 32 "すべて選択"
        {'D', false, true, false, 129, sbSelect},  // 33 "選択を解除"
        {'I', true, true, false, 130, sbSelect},  // 34 "選択範囲を反転"
        {'F', false, true, false, 160, sbFilter},  // 35 "フィルタの再実行"
        {'L', false, true, false, 161, sbFilter},  // 36 "レベル補正"
        {'B', false, true, false, 162, sbFilter},  // 37 "カラーバランス"
        {'U', false, true, false, 164, sbFilter},  // 38 "色相・彩度"
        {'U', true, true, false, 165, sbFilter},  // 39 "グレースケール"
        {'I', false, true, false, 166, sbFilter},  // 40 "色調反転"
        {vkAdd, false, true, false, 208, sbView},  // 41 "拡大表示"
        {vkOemPlus, false, true, false, 208, sbView},  // 42 "拡大表示"
        {vkF1 + 4, false, false, false, 208, sbView},  // 43 "拡大表示"
        {vkSubtract, false, true, false, 209, sbView},  // 44 "縮小表示"
        {vkOemMinus, false, true, false, 209, sbView},  // 45 "縮小表示"
        {vkF1 + 5, false, false, false, 209, sbView},  // 46 "縮小表示"
        {vkF1 + 6, false, false, false, 210, sbView},  // 47 "等倍表示"
        {vkF1 + 7, false, false, false, 211, sbView},  // 48 "ウィンドウサイズに合わせる"
        {vkF1 + 9, false, false, false, 217, sbView},  // 49 "左右反転表示"
        {'H', false, true, false, 221, sbView},  // 50 "グリッド表示"
        {vkF1 + 8, false, false, false, 222, sbView},  // 51 "アンチエイリアス表示"
        {vkOem1, false, true, false, 223, sbView},  // 52 "スナップ"
        {vkReturn, false, false, false, 225, sbView},  // 53 "イベント再生の一時停止"
        {vkReturn, false, true, false, 226, sbView},  // 54 "ステップ再生"
        {vkReturn, true, true, false, 237, sbView},  // 55 "イベント再生の中止"
        {'0', false, true, false, 261, sbWindow},  // 56 "ツール"
        {'1', false, true, false, 262, sbWindow},  // 57 "オプション"
        {'2', false, true, false, 263, sbWindow},  // 58 "ナビゲーター"
        {'3', false, true, false, 264, sbWindow},  // 59 "情報"
        {'4', false, true, false, 265, sbWindow},  // 60 "イベントログ"
        {'5', false, true, false, 266, sbWindow},  // 61 "カラー"
        {'6', false, true, false, 267, sbWindow},  // 62 "色見本"
        {'7', false, true, false, 268, sbWindow},  // 63 "ブラシリスト"
        {'8', false, true, false, 269, sbWindow},  // 64 "レイヤ"
        {'9', false, true, false, 270, sbWindow},  // 65 "マスク"
        {vkF1, false, false, false, 288, sbHelp},  // 66 "Webヘルプ"
        {'A', false, false, false, 512, sbPencil},  // 67 "鉛筆"
        {'A', false, false, false, 513, sbPencil},  // 68 "鉛筆-4互換"
        {'A', false, false, false, 514, sbPencil},  // 69 "鉛筆-3互換"
        {'S', false, false, false, 528, sbEraser},  // 70 "消しゴム"
        {'S', false, false, false, 531, sbEraser},  // 71 "マジック消しゴム"
        {'S', false, false, false, 529, sbEraser},  // 72 "消しゴム-4互換"
        {'S', false, false, false, 530, sbEraser},  // 73 "消しゴム-3互換"
        {'D', false, false, false, 544, sbWatorColor},  // 74 "透明水彩"
        {'D', false, false, false, 545, sbWatorColor},  // 75 "透明水彩-4互換"
        {'D', false, false, false, 547, sbWatorColor},  // 76 "透明水彩-3互換"
        {'F', false, false, false, 560, sbAirBrush},  // 77 "エアーブラシ"
        {'F', false, false, false, 561, sbAirBrush},  // 78 "エアーブラシ-4互換"
        {'F', false, false, false, 562, sbAirBrush},  // 79 "エアーブラシ-3互換"
        {'G', false, false, false, 576, sbBlur},  // 80 "ぼかし"
        {'G', false, false, false, 592, sbBlur},  // 81 "指先"
        {'G', false, false, false, 608, sbBlur},  // 82 "のばし"
        {'G', false, false, false, 577, sbBlur},  // 83 "ぼかし-3互換"
        {'G', false, false, false, 593, sbBlur},  // 84 "指先-3互換"
        {'H', false, false, false, 624, sbBurn},  // 85 "焼き込み"
        {'H', false, false, false, 640, sbBurn},  // 86 "覆い焼き"
        {'H', false, false, false, 625, sbBurn},  // 87 "焼き込み-3互換"
        {'H', false, false, false, 641, sbBurn},  // 88 "覆い焼き-3互換"
        {'P', false, false, false, 656, sbFillRect},  // 89 "矩形塗りつぶし"
        {'P', false, false, false, 657, sbFillRect},  // 90 "楕円塗りつぶし"
        {'P', false, false, false, 658, sbFillRect},  // 91 "多角形塗りつぶし"
        {'P', false, false, false, 659, sbFillRect},  // 92 "自由塗りつぶし"
        {'K', false, false, false, 672, sbFill},  // 93 "塗りつぶし"
        {'K', false, false, false, 673, sbFill},  // 94 "グラデーション"
        {'M', false, false, false, 688, sbSelectRect},  // 95 "矩形選択"
        {'M', false, false, false, 689, sbSelectRect},  // 96 "楕円選択"
        {'M', false, false, false, 690, sbSelectRect},  // 97 "多角形選択"
        {'M', false, false, false, 691, sbSelectRect},  // 98 "自由選択"
        {'W', false, false, false, 704, sbMagicWand},  // 99 "自動選択"
        {'V', false, false, false, 720, sbMoveLayer},  // 100 "レイヤ移動"
        {'V', false, false, false, 721, sbMoveLayer},  // 101 "レイヤ移動(選択範囲追随)"
        {'T', false, false, false, 736, sbType},  // 102 "文字描画"
        {'T', false, false, false, 737, sbType},  // 103 "文字選択"
        {'C', false, false, false, 752, sbCrop},  // 104 "切り抜き"
        {'I', false, false, false, 768, sbSpuit},  // 105 "スポイト"
        {'X', false, false, false, 816, sbExchange},  // 106 "前景色・背景色の切り替え"
        {'F', false, true, true, 1280, sbOther},  // 107 "フィルタの再実行(設定ダイアログ表示)"
        {vkF1 + 5, true, true, false, 1312, sbOther},  // 108 "次のドキュメントを選択"
        {vkF1 + 5, false, true, false, 1313, sbOther},  // 109 "前のドキュメントを選択"
        {vkAdd, false, true, true, 1328, sbOther},  // 110 "キャンバス表示の拡大"
        {vkOemPlus, false, true, true, 1328, sbOther},  // 111 "キャンバス表示の拡大"
        {vkSubtract, false, true, true, 1329, sbOther},  // 112 "キャンバス表示の縮小"
        {vkOemMinus, false, true, true, 1329, sbOther},  // 113 "キャンバス表示の縮小"
        {vkInsert, false, true, false, 1330, sbOther},  // 114 "キャンバスを背景色で塗りつぶし"
        {'1', false, false, false, 1344, sbOther},  // 115 "ツール濃度 - 10%"
        {'2', false, false, false, 1345, sbOther},  // 116 "ツール濃度 - 20%"
        {'3', false, false, false, 1346, sbOther},  // 117 "ツール濃度 - 30%"
        {'4', false, false, false, 1347, sbOther},  // 118 "ツール濃度 - 40%"
        {'5', false, false, false, 1348, sbOther},  // 119 "ツール濃度 - 50%"
        {'6', false, false, false, 1349, sbOther},  // 120 "ツール濃度 - 60%"
        {'7', false, false, false, 1350, sbOther},  // 121 "ツール濃度 - 70%"
        {'8', false, false, false, 1351, sbOther},  // 122 "ツール濃度 - 80%"
        {'9', false, false, false, 1352, sbOther},  // 123 "ツール濃度 - 90%"
        {'0', false, false, false, 1353, sbOther},  // 124 "ツール濃度 - 100%"
        {'E', false, false, false, 1354, sbOther},  // 125 "一つ前のブラシを選択"
        {'R', false, false, false, 1355, sbOther},  // 126 "一つ後のブラシを選択"
        {vkOem6, false, false, false, 1356, sbOther},  // 127 "ブラシ半径の拡大"
        {vkOem4, false, false, false, 1357, sbOther},  // 128 "ブラシ半径の縮小"
        {vkOem6, false, true, false, 1360, sbOther},  // 129 "アクティブレイヤを上へ移動"
        {vkOem4, false, true, false, 1361, sbOther},  // 130 "アクティブレイヤを下へ移動"
        {vkOem6, false, false, true, 1362, sbOther},  // 131 "一つ上のレイヤを選択"
        {vkOem4, false, false, true, 1363, sbOther},  // 132 "一つ下のレイヤを選択"
        {'N', true, true, true, 1364, sbOther},  // 133 "新規レイヤを作成(ダイアログ非表示)"
};

// The built-in rows of each main type follow one another.
constexpr int kDefaultMenuRows = 66;
// Indexes 0 to 65 are menu rows, 66 to 105 tool rows, and the remaining 27, from 106 to 132, are
// neither. The numbers at the ends of the table lines count from 1, so the last tool row, X for
// command 816, is marked 106 but has index 105. A row added to the menu or tool part needs its
// constant raised along with kShortCutDefaultCount, or the rows at the border get the wrong main
// type.
constexpr int kDefaultToolRows = 40;

}  // namespace

// Gives the id and the name of one table row, by reference to constant data that lives as long as
// the program. The table is not sorted by id (110 stands between 80 and 81), so a search by id or
// name has to walk the rows.
const SShortCutSet& ShortCutCommand(int row)
{
    // Both ends are tested before the index is used, so -1 and 255 alike yield the empty row with
    // id 0. No real command has that id, which lets callers read it as no command.
    return row >= 0 && row < kShortCutRows ? kCommands[row] : kCommands[0];
}

// Hands out a run as a start and a length through the two references, which are written on every
// path. With sbEdit they become 18 and 14, and a loop over row < first + count visits rows 18 to
// 31.
void SubTypeRows(TShortCutSubType sub, int& first, int& count)
{
    // The enum is unsigned, so only the upper end needs a test. A value cast from an integer can
    // lie above sbOther; it gets an empty run, in which a range test finds no row.
    if (sub >= kShortCutSubTypeCount) {
        first = count = 0;
        return;
    }
    first = kSubTypeRows[sub].first;
    count = kSubTypeRows[sub].count;
}

const char* MainTypeName(TShortCutMainType t)
{
    switch (t) {
        case smMenu: return "メニュー";
        case smTool: return "ツール";
        case smEtc: return "その他";
        // smOther lands here, the type a row has after loading until its command is looked up in
        // the table, and so does a value outside the enum. The result is an empty text and not
        // null, so callers may append it unchecked.
        default: return "";
    }
}

const char* SubTypeName(TShortCutSubType t)
{
    // One name per sub type in enum order: ten menu groups, then the tool groups from index 10,
    // sbPencil. A sub type inserted in the enum needs its name at the same place. The array's size
    // is fixed by kShortCutSubTypeCount, so a name left out would shift the later ones and leave a
    // null pointer at the end.
    static const char* const names[kShortCutSubTypeCount] = {
        "ファイル", "編集", "画像", "レイヤ", "選択範囲", "フィルタ", "表示", "定規", "ウィンドウ", "ヘルプ",
        "鉛筆グループ", "消しゴムグループ", "透明水彩グループ", "エアーブラシグループ", "ぼかしグループ",
        "焼き込みグループ", "図形塗りつぶしグループ", "塗りつぶしグループ", "選択グループ", "自動選択",
        "レイヤ移動グループ", "文字グループ", "定規編集", "切り抜き", "スポイト", "手のひら", "虫めがね",
        "前景色・背景色の切り替え", "",
    };
    return t < kShortCutSubTypeCount ? names[t] : "";
}

// Links the tool palette to the shortcut groups by arithmetic on the two enums. getNextTool uses
// the result to pick out the bindings that belong to the same group as the current tool.
TShortCutSubType ToolKindToSubType(TToolKind kind)
{
    // With sbPencil at 10, a kind of value 2 becomes 12, sbWatorColor. This is right only while
    // TToolKind runs from 0 to tkZoom in the order of sbPencil to sbZoom; a tool inserted in one
    // enum has to go into the other at the same place. Kinds past tkZoom give sbOther and do not
    // run on into sbExchange.
    return kind <= tkZoom ? TShortCutSubType(int(sbPencil) + int(kind)) : sbOther;
}

// Returns the first row without the length, so the caller bounds its own loop by
// kShortCutDefaultCount. The table is static and must not be freed.
const SShortCutDefault* ShortCutDefaults() { return kDefaults; }

// The rows of kDefaults carry a sub type but no main type; it is worked out from the position. The
// index is not checked: a negative one counts as menu and one past the end as smEtc, so the caller
// has to stay within 0 to 132, as initShortCutAll does.
TShortCutMainType ShortCutDefaultMainType(int i)
{
    if (i < kDefaultMenuRows) return smMenu;
    // The bound is 66 + 40 = 106, so index 105 is still a tool row and 106, the filter re-run with
    // its dialog, falls through to smEtc.
    if (i < kDefaultMenuRows + kDefaultToolRows) return smTool;
    return smEtc;
}
