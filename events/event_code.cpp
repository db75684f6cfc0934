#include "events/event_code.h"

namespace {

const char* const kEventCodeNames[kEventCodeCount] = {
    "",  // ecNop
    "イベント記録の開始",  // ecEvent_Begin
    "イベント記録の終了",  // ecEvent_End
    "アンドゥ",  // ecEvent_Undo
    "新規作成",  // ecImage_Create_New
    "開く",  // ecImage_Create_Open
    "画像サイズ",  // ecImage_Property_Size
    "画像の切り抜き",  // ecImage_Property_Size_Crop
    "画像背景色",  // ecImage_Property_Color
    "画像解像度",  // ecImage_Transform_Scale
    "画像解像度",  // ecImage_Transform_Scale2
    "画像の 90°回転(時計回り)",  // ecImage_Transform_Rotate_90
    "画像の 180° 回転",  // ecImage_Transform_Rotate_180
    "画像の 90°回転(反時計回り)",  // ecImage_Transform_Rotate_270
    "画像の左右反転",  // ecImage_Transform_Flip_Horizontal
    "画像の上下反転",  // ecImage_Transform_Flip_Vertical
    "画像の色調反転",  // ecImage_Adjustment_Invert
    "表示レイヤーの色調反転",  // ecVisibleLayer_Adjustment_Invert
    "表示レイヤーの 180°回転",  // ecVisibleLayer_Transform_Rotate_180
    "表示レイヤーの左右反転",  // ecVisibleLayer_Transform_Flip_Horizontal
    "表示レイヤーの上下反転",  // ecVisibleLayer_Transform_Flip_Vertical
    "新規レイヤー",  // ecLayer_Create_New
    "貼り付け",  // ecLayer_Create_Paste
    "レイヤーを複製",  // ecLayer_Create_Duplicate
    "レイヤーの分離",  // ecLayer_Create_Split
    "レイヤーを削除",  // ecLayer_Delete
    "リンクグループの削除",  // ecLayer_Delete_Link
    "下のレイヤーと結合",  // ecLayer_Merge_Down
    "下のレイヤーと結合",  // ecLayer_Merge_Link
    "表示レイヤーの結合",  // ecLayer_Merge_Visible
    "選択",  // ecLayer_Property_Activate
    "レイヤー移動",  // ecLayer_Property_Offset
    "レイヤーの表示範囲外を削除",  // ecLayer_Property_Crop
    "レイヤーの順序",  // ecLayer_Property_Order
    "レイヤーの表示",  // ecLayer_Property_Visibility
    "下のレイヤーでクリッピング",  // ecLayer_Property_Clipping_On
    "クリッピング解除",  // ecLayer_Property_Clipping_Off
    "クリッピンググループの解除",  // ecLayer_Property_Clipping_GroupRelease
    "クリッピンググループの結合",  // ecLayer_Property_Clipping_Groupbind
    "レイヤーの名前",  // ecLayer_Property_Name
    "レイヤーの演算",  // ecLayer_Property_Blend_Mode
    "レイヤーの不透明度",  // ecLayer_Property_Blend_Opacity
    "透明部分を保護",  // ecLayer_Property_Protect_Alpha
    "下のレイヤーとリンク",  // ecLayer_Property_LinkLevel_Down
    "リンク解除",  // ecLayer_Property_LinkLevel_Up
    "レイヤーのリンク",  // ecLayer_Property_Link
    "リンク解除",  // ecLayer_Property_Unlink
    "テキスト描画",  // ecLayer_Property_Draw_Text
    "テキスト移動",  // ecLayer_Property_Move_Text
    "テキストレイヤのラスタライズ",  // ecLayer_Property_Rasterize_Text
    "レイヤーの拡大縮小",  // ecLayer_Transform_Scale_Layer
    "拡大縮小",  // ecLayer_Transform_Scale_Filter
    "レイヤーの回転",  // ecLayer_Transform_Rotate_Layer
    "回転",  // ecLayer_Transform_Rotate_Filter
    "",  // ecLayer_Transform_Scale_Layer2
    "拡大縮小",  // ecLayer_Transform_Scale_Filter2
    "レイヤーの回転",  // ecLayer_Transform_Rotate_Layer2
    "回転",  // ecLayer_Transform_Rotate_Filter2
    "レイヤーの 90°回転(時計回り)",  // ecLayer_Transform_Rotate_90_Layer
    "180°回転",  // ecLayer_Transform_Rotate_180
    "レイヤーの 180°回転",  // ecLayer_Transform_Rotate_180_Layer
    "180°回転",  // ecLayer_Transform_Rotate_180_Filter
    "レイヤーの 90°回転(反時計回り)",  // ecLayer_Transform_Rotate_270_Layer
    "左右反転",  // ecLayer_Transform_Flip_Horizontal
    "レイヤーの左右反転",  // ecLayer_Transform_Flip_Horizontal_Layer
    "左右反転",  // ecLayer_Transform_Flip_Horizontal_Filter
    "上下反転",  // ecLayer_Transform_Flip_Vertical
    "レイヤーの上下反転",  // ecLayer_Transform_Flip_Vertical_Layer
    "上下反転",  // ecLayer_Transform_Flip_Vertical_Filter
    "極座標",  // ecLayer_Transform_PolarCoordinates
    "極座標",  // ecLayer_Transform_PolarCoordinates2
    "ねじる",  // ecLayer_Transform_Twist
    "渦巻き",  // ecLayer_Transform_Twirl
    "波",  // ecLayer_Transform_Wave
    "床",  // ecLayer_Transform_Floor
    "床",  // ecLayer_Transform_Floor2
    "画像の自由変形",  // ecLayer_Transform_Free
    "画像と選択範囲の自由変形",  // ecLayer_Transform_BothFree
    "塗りつぶし",  // ecLayer_Fill_Color
    "グラデーション",  // ecLayer_Fill_Gradient
    "塗りつぶし",  // ecLayer_Fill_Seed
    "塗りつぶし",  // ecLayer_Fill_Flood
    "レイヤーの切り取り",  // ecLayer_Erase_Cut
    "削除",  // ecLayer_Erase_Clear
    "マジック消しゴム",  // ecLayer_Erase_Seed
    "マジック消しゴム",  // ecLayer_Erase_Flood
    "矩形塗りつぶし",  // ecLayer_Figure_Rectangle
    "楕円塗りつぶし",  // ecLayer_Figure_Ellipse
    "多角形塗りつぶし",  // ecLayer_Figure_Polygon
    "文字描画",  // ecLayer_Figure_Text
    "ストローク",  // ecLayer_Draw_Stroke
    "タイル",  // ecLayer_Draw_Tiles
    "雲模様",  // ecLayer_Draw_Clouds
    "雲模様・岩模様",  // ecLayer_Draw_CloudsRocks
    "プラズマ",  // ecLayer_Draw_Plasma
    "色調反転",  // ecLayer_Adjustment_Invert_Layer
    "色調反転",  // ecLayer_Adjustment_Invert_Filter
    "レベル補正",  // ecLayer_Adjustment_Levels
    "ガンマ補正",  // ecLayer_Adjustment_ColorBalance_Gamma
    "カラーバランス",  // ecLayer_Adjustment_ColorBalance_Color
    "明るさ・コントラスト",  // ecLayer_Adjustment_BrightnessContrast
    "ソラリゼーション",  // ecLayer_Adjustment_Solarize
    "ポスタリゼーション",  // ecLayer_Adjustment_Posterize
    "色相・彩度",  // ecLayer_Adjustment_HueSaturation
    "グラデーションマップ",  // ecLayer_Adjustment_GradientMap
    "グレースケール",  // ecLayer_Adjustment_Grayscale
    "モノクロ2階調",  // ecLayer_Adjustment_Binarize
    "ぼかし",  // ecLayer_Filter_Blur
    "ぼかし(強)",  // ecLayer_Filter_Blur_More
    "ぼかし(移動)",  // ecLayer_Filter_Blur_MotionBlur
    "ぼかし(ズーム)",  // ecLayer_Filter_Blur_RadialBlur
    "ぼかし(ガウス)",  // ecLayer_Filter_Blur_GaussianBlur
    "シャープ",  // ecLayer_Filter_Sharpen
    "シャープ(強)",  // ecLayer_Filter_Sharpen_More
    "シャープ(カスタム)",  // ecLayer_Filter_Sharpen_Custom
    "カスタム",  // ecLayer_Filter_Custom
    "輪郭検出",  // ecLayer_Filter_FindEdges
    "ノイズ",  // ecLayer_Filter_Noise
    "エンボス",  // ecLayer_Filter_Emboss
    "拡散",  // ecLayer_Filter_Diffuse
    "モザイク",  // ecLayer_Filter_Mosaic
    "明るさの中間値",  // ecLayer_Filter_Median
    "照明",  // ecLayer_Filter_Lighting
    "カラーハーフトーン",  // ecLayer_Filter_ColorHalftone
    "透明部分の塗りつぶし",  // ecLayer_Alpha_Fill
    "透明部分を反転",  // ecLayer_Alpha_Invert
    "透明部分を選択範囲で置き換え",  // ecLayer_Alpha_ViaSelection
    "輝度 -> 透明度",  // ecLayer_Alpha_ViaDensity
    "新規レイヤーセット",  // ecLayerset_Create
    "レイヤーセットを複製",  // ecLayerset_Duplicate
    "レイヤーセットを削除",  // ecLayerset_Delete
    "レイヤーセットを結合",  // ecLayerset_Merge
    "レイヤーの順序",  // ecLayerset_Order
    "新規マスク",  // ecMask_Create_New
    "レイヤーからマスクを作成",  // ecMask_Create_ViaLayer
    "マスクの複製",  // ecMask_Create_Duplicate
    "マスクの削除",  // ecMask_Delete
    "マスクの合成",  // ecMask_Merge
    "マスクの移動",  // ecMask_Property_Offset
    "マスクの表示範囲外を削除",  // ecMask_Property_Crop
    "マスクの順序",  // ecMask_Property_Order
    "マスクの名前",  // ecMask_Property_Name
    "選択",  // ecMask_Property_Activate
    "選択範囲を使用",  // ecMask_Property_Enabled
    "すべて選択",  // ecMask_Fill_All
    "選択解除",  // ecMask_Fill_None
    "自動選択",  // ecMask_Fill_Seed
    "自動選択",  // ecMask_Fill_Flood
    "色域指定",  // ecMask_Fill_ColorRange
    "矩形選択",  // ecMask_Figure_Rectangle
    "楕円選択",  // ecMask_Figure_Ellipse
    "多角形選択",  // ecMask_Figure_Polygon
    "文字選択",  // ecMask_Figure_Text
    "選択範囲の拡張",  // ecMask_Filter_Inflate
    "選択範囲の縮小",  // ecMask_Filter_Deflate
    "選択範囲の反転",  // ecMask_Adjustment_Invert
    "選択範囲の自由変形",  // ecMask_Transform_Free
    "定規の作成",  // ecRuler_Create_New
    "定規の削除",  // ecRuler_Remove
    "定規の移動",  // ecRuler_Move
    "定規の選択",  // ecRuler_Activate
    "定規名の変更",  // ecRuler_Change_Title
    "定規の不透明度変更",  // ecRuler_Dens
    "定規の表示切り替え",  // ecRuler_Visible
    "パース定規の編集",  // ecRuler_Edit_Pers
    "パース定規の編集",  // ecRuler_Edit_Pers_Floor
    "パース定規の編集",  // ecRuler_Rot_Pers
    "パース線のオプション変更",  // ecRuler_Option_Pers
    "平行定規の編集",  // ecRuler_Edit_Parallel
    "平行定規のオプション変更",  // ecRuler_Opt_Parallel
    "放射線定規の移動",  // ecRuler_Move_Radiant
    "放射線定規のオプション変更",  // ecRuler_Optiton_Radiant
    "すべてのレイヤーの表示",  // ecVisibility_Layer_All
    "指定したレイヤーのみ表示",  // ecVisibility_Layer_Only
    "レイヤーの表示状態の反転",  // ecVisibility_Layer_Flip
    "選択範囲の境界線",  // ecVisibility_Selection_Walkants
};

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

TEventCode DocumentEventCode(uint8_t code) {
  switch (code) {
    case 0: case 8: return ecImage_Create_New;
    case 1: return ecImage_Property_Color;
    case 2: return ecImage_Property_Size;
    case 3: case 9: return ecImage_Transform_Scale;
    case 12: return ecImage_Transform_Scale2;
    case 4: return ecImage_Transform_Rotate_90;
    case 5: return ecImage_Transform_Rotate_270;
    case 6: case 11: return ecImage_Property_Size_Crop;
    case 7: case 10: return ecLayer_Merge_Visible;
    case 16: return ecVisibleLayer_Transform_Flip_Horizontal;
    case 17: return ecVisibleLayer_Transform_Flip_Vertical;
    case 18: return ecVisibleLayer_Transform_Rotate_180;
    case 19: return ecVisibleLayer_Adjustment_Invert;
    case 24: return ecVisibility_Layer_All;
    case 25: return ecVisibility_Layer_Only;
    case 26: return ecVisibility_Layer_Flip;
    case 32: return ecImage_Transform_Flip_Horizontal;
    case 33: return ecImage_Transform_Flip_Vertical;
    case 34: return ecImage_Transform_Rotate_180;
    case 35: return ecImage_Adjustment_Invert;
    case 254: return ecEvent_Begin;
    case 255: return ecEvent_End;
    default: return ecNop;
  }
}

TEventCode LayerEventCode(uint8_t code) {
  switch (code) {
    case 0: case 11: case 14: return ecLayer_Create_New;
    case 1: return ecLayer_Delete;
    case 2: return ecLayer_Erase_Clear;
    case 3: return ecLayer_Create_Duplicate;
    case 4: return ecLayer_Property_Order;
    case 5: case 10: case 85: return ecLayer_Merge_Down;
    case 8: return ecLayer_Property_Crop;
    case 9: return ecLayer_Erase_Cut;
    case 24: return ecLayer_Alpha_Fill;
    case 25: return ecLayer_Alpha_Invert;
    case 32: return ecLayer_Transform_Flip_Horizontal_Layer;
    case 33: return ecLayer_Transform_Flip_Vertical_Layer;
    case 34: return ecLayer_Transform_Rotate_180_Layer;
    case 35: return ecLayer_Adjustment_Invert_Layer;
    case 36: return ecLayer_Transform_Rotate_90_Layer;
    case 37: return ecLayer_Transform_Rotate_270_Layer;
    case 6: case 7: case 12: case 13: case 66: case 67: return ecLayer_Property_Offset;
    case 38: return ecLayer_Transform_Rotate_Layer;
    case 40: return ecLayer_Transform_Rotate_Layer2;
    case 39: return ecLayer_Transform_Scale_Layer;
    case 41: return ecLayer_Transform_Scale_Layer2;
    case 48: return ecLayer_Transform_Flip_Horizontal;
    case 49: return ecLayer_Transform_Flip_Vertical;
    case 50: return ecLayer_Transform_Rotate_180;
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
    case 56: case 80: return ecLayer_Transform_Free;
    case 57: return ecLayer_Transform_BothFree;
    case 64: return ecLayer_Property_Link;
    case 65: return ecLayer_Property_Unlink;
    case 68: return ecLayer_Property_Draw_Text;
    case 69: return ecLayer_Property_Move_Text;
    default: return ecNop;  // 73, 81, 86 and unknown codes
  }
}

TEventCode LayerGroupEventCode(uint8_t code) {
  switch (code) {
    case 0: return ecLayer_Property_LinkLevel_Down;
    case 1: return ecLayer_Property_LinkLevel_Up;
    case 8: return ecLayer_Delete;
    case 9: case 10: return ecLayer_Property_Offset;
    case 11: return ecLayer_Property_Order;
    case 12: return ecLayer_Merge_Link;
    case 13: return ecLayer_Delete_Link;
    case 16: return ecLayer_Property_Visibility;
    default: return ecNop;
  }
}

TEventCode FillEventCode(uint8_t code) {
  switch (code) {
    case 0: case 5: return ecLayer_Fill_Color;
    case 1: return ecLayer_Figure_Rectangle;
    case 2: return ecLayer_Fill_Gradient;
    case 3: case 6: return ecLayer_Figure_Ellipse;
    case 4: return ecLayer_Figure_Polygon;
    case 7: return ecLayer_Fill_Flood;
    case 8: return ecLayer_Erase_Flood;
    case 9: return ecMask_Fill_Flood;
    default: return ecNop;
  }
}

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

TEventCode SelectEventCode(uint8_t code) {
  switch (code) {
    case 0: return ecMask_Create_New;
    case 1: return ecMask_Fill_None;
    case 2: return ecMask_Delete;
    case 3: return ecMask_Adjustment_Invert;
    case 4: return ecMask_Create_Duplicate;
    case 5: return ecMask_Property_Activate;
    case 6: return ecMask_Property_Crop;
    case 11: case 24: return ecLayer_Create_Split;
    case 20: return ecMask_Fill_All;
    case 21: return ecLayer_Alpha_ViaSelection;
    case 7: return ecMask_Property_Order;
    case 8: return ecMask_Property_Offset;
    case 9: return ecMask_Merge;
    case 10: case 25: return ecMask_Filter_Inflate;
    case 26: return ecMask_Filter_Deflate;
    case 13: return ecVisibility_Selection_Walkants;
    case 14: return ecMask_Property_Enabled;
    case 22: return ecMask_Create_ViaLayer;
    case 12: case 15: return ecMask_Property_Name;
    case 16: return ecMask_Figure_Rectangle;
    case 17: case 19: return ecMask_Figure_Ellipse;
    case 18: return ecMask_Figure_Polygon;
    case 32: case 33: return ecMask_Transform_Free;
    default: return ecNop;  // 34 and unknown codes
  }
}

TEventCode AlphaEventCode(uint8_t code) {
  switch (code) {
    case 0: case 2: return ecLayer_Fill_Seed;
    case 4: case 5: return ecLayer_Erase_Seed;
    case 1: case 3: return ecMask_Fill_Seed;
    case 16: return ecLayer_Figure_Text;
    case 17: return ecMask_Figure_Text;
    case 32: return ecMask_Fill_ColorRange;
    default: return ecNop;
  }
}

TEventCode RulerEventCode(uint8_t code) {
  switch (code) {
    case 0: return ecRuler_Create_New;
    case 2: return ecRuler_Remove;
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

TEventCode GetFilterEventCode(uint8_t code) {
  switch (code) {
    case 0: case 64: return ecLayer_Filter_Blur;
    case 1: case 65: return ecLayer_Filter_Blur_More;
    case 2: case 4: return ecLayer_Filter_Blur_MotionBlur;
    case 3: case 66: return ecLayer_Filter_Blur_RadialBlur;
    case 8: case 12: return ecLayer_Filter_Sharpen;
    case 9: case 13: return ecLayer_Filter_Sharpen_More;
    case 10: case 14: return ecLayer_Filter_Sharpen_Custom;
    case 16: case 60: return ecLayer_Adjustment_Levels;
    case 17: return ecLayer_Adjustment_ColorBalance_Gamma;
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
    case 81: return ecLayer_Adjustment_Invert_Filter;
    case 82: return ecLayer_Transform_Flip_Horizontal_Filter;
    case 83: return ecLayer_Transform_Flip_Vertical_Filter;
    case 84: return ecLayer_Transform_Rotate_180_Filter;
    case 86: return ecLayer_Filter_Median;
    case 96: return ecLayer_Transform_Scale_Filter2;
    case 97: return ecLayer_Transform_Rotate_Filter2;
    case 98: return ecLayer_Transform_PolarCoordinates2;
    case 99: return ecLayer_Transform_Floor2;
    default: return ecNop;
  }
}

TEventCode GetEventCode(uint8_t group, uint8_t code) {
  switch (group) {
    case 2: return DocumentEventCode(code);
    case 4: return LayerEventCode(code);
    case 5: return LayerGroupEventCode(code);
    case 6: return FillEventCode(code);
    case 7: return LayersetEventCode(code);
    case 10: return SelectEventCode(code);
    case 12:
      if (code == 2 || code == 5) return ecImage_Create_Open;
      if (code <= 4) return ecLayer_Create_Paste;
      return ecNop;
    case 13: return AlphaEventCode(code);
    case 14: return RulerEventCode(code);
    case 17: case 18: return ecLayer_Draw_Stroke;
    case 32: case 33: case 34: case 35: case 38: return GetFilterEventCode(code);
    default: return ecNop;  // status, information, stroke begins and unknown groups
  }
}

const char* GetEventCodeName(TEventCode kind) {
  return kind < kEventCodeCount ? kEventCodeNames[kind] : "";
}

TkVGlyphType GetEventCodeGlyph(TEventCode kind) {
  return kind < kEventCodeCount ? kEventCodeGlyphs[kind] : kgMenu;
}

TEventCode ConvertOldEventCode(int16_t code) {
  switch (code) {
    case 0: case 1: case 2: case 3: case 4: case 305: return ecLayer_Draw_Stroke;
    case 256: return ecLayer_Create_New;
    case 257: return ecLayer_Delete;
    case 258: return ecLayer_Merge_Visible;
    case 259: return ecLayer_Create_Duplicate;
    case 260: return ecLayer_Property_Order;
    case 261: return ecLayer_Merge_Down;
    case 272: return ecEvent_Undo;
    case 273: return ecLayer_Property_Activate;
    case 274: case 277: return ecLayer_Property_Visibility;
    case 275: return ecLayer_Property_Blend_Opacity;
    case 276: return ecLayer_Property_Blend_Mode;
    case 288: return ecLayer_Transform_Flip_Vertical_Layer;
    case 289: return ecLayer_Transform_Flip_Horizontal_Layer;
    case 290: return ecLayer_Transform_Rotate_180_Layer;
    case 291: return ecLayer_Adjustment_Invert_Layer;
    case 292: return ecLayer_Erase_Clear;
    case 293: return ecLayer_Fill_Color;
    case 294: return ecLayer_Property_Offset;
    case 295: case 296: return ecLayer_Figure_Rectangle;
    case 297: case 304: return ecLayer_Figure_Polygon;
    case 512: case 520: return ecImage_Create_New;
    case 513: return ecImage_Property_Color;
    case 514: return ecImage_Property_Size;
    case 515: return ecImage_Transform_Scale;
    case 516: return ecImage_Transform_Rotate_90;
    case 517: return ecImage_Transform_Rotate_270;
    case 528: return ecVisibleLayer_Transform_Flip_Vertical;
    case 529: return ecVisibleLayer_Transform_Flip_Horizontal;
    case 530: return ecVisibleLayer_Transform_Rotate_180;
    case 531: return ecVisibleLayer_Adjustment_Invert;
    case -1: return ecEvent_End;
    default: return ecNop;
  }
}
