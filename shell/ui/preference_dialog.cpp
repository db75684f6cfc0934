/*
 * Builds the modal settings form and moves the settings between it and the application's profile.
 * Values go from the profile into a TPreferenceValues and from there into the widgets, and come
 * back the same way after OK. While the form is open, the widgets are the working copy: there is
 * no second record of the edits, and cancelling simply drops them with the form. The list on the
 * left picks one of the stacked pages, and a few buttons enable or disable the controls that
 * depend on them. The browse buttons go through one chooser, which the caller can replace with a
 * function of its own.
 */
#include "shell/ui/preference_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>

#include "base/profile.h"
#include "controls/color_model.h"
#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/modal_record.h"
#include "controls/ui/num_edits.h"
#include "shell/preference_values.h"
#include "shell/ui/dialog_widgets.h"
#include "shell/ui/file_dialog.h"

namespace fs = std::filesystem;

namespace {

// Captions hold Japanese text, so they are decoded as UTF-8 whatever the system's locale is;
// object names are plain ASCII and go through fromLatin1 instead.
QString Utf8(const char* s) { return QString::fromUtf8(s); }

constexpr int kTrackMinWidth = 120;
constexpr int kColorCellWidth = 40, kColorCellHeight = 20;
constexpr int kButtonGap = 4;

// The form owns its number models as members, while its widgets are Qt children that the QWidget
// base deletes. Members die before the base does, and the destructor has to allow for that.
class TFormPreference : public TDialogBaseForm {
public:
    TFormPreference(QWidget* parent, PreferenceFileChooser choose);
    ~TFormPreference() override;
    void loadProfile(const CAppProfile& p);
    void saveProfile(CAppProfile& p) const;

private:
    QCheckBox* check(QWidget* parent, QBoxLayout* into, const char* name, const char* caption);
    // A number on its value model with its trackbar, kept in step: a change of either moves the other.
    void number(TNumMngr& num, float lo, float hi, float byDefault, const char* name, const char* trackName,
                const char* unit, QGridLayout* g, int row, const char* caption);
    // A start-up file's group: its caption over the path and the browse button.
    QLineEdit* fileRow(QVBoxLayout* into, const char* name, const char* caption, const char* browse,
                       TOpenFilterType kind, std::string CAppProfile::*folder, std::string CAppProfile::*file);
    // Sets what can be edited from the state of the controlling buttons. It changes no value, so
    // it can be run at any time once the widgets exist.
    void updateEnables();
    // toValues and fromValues mirror each other field by field; a new setting needs a line in
    // both.
    void toValues(TPreferenceValues& v) const;
    void fromValues(const TPreferenceValues& v);
    void browseCursor();
    // Returns true with the picked file in path; on false the callers leave their edit's text
    // alone.
    bool choose(std::string& path, TOpenFilterType kind, const std::string& name, const std::string& folder);

    // When empty, choose() opens the program's own file dialog.
    PreferenceFileChooser m_choose;
    QListWidget* m_pages;
    QStackedWidget* m_stack;
    QComboBox *m_middle, *m_saveAtQuit;
    QCheckBox *m_rightPicker, *m_grabCtrl, *m_findNext, *m_oldShortCut, *m_autoSave, *m_autoFreeHand, *m_exColour,
        *m_grabDbl, *m_zoomDbl, *m_vertPopup, *m_oldOption, *m_ghost, *m_ghostCenter, *m_scrollBars, *m_fullPath,
        *m_autoScroll, *m_forceDisp, *m_autoSize, *m_autoSizeEvent, *m_autoSizeZoomOut, *m_playAntiOff,
        *m_saveConfirm, *m_priorityPath, *m_otherPath, *m_useLastFile;
    // Each pair stands for one bool: the second button of a pair means true, and only that one is
    // read back.
    QRadioButton *m_otherStd, *m_otherFine, *m_drawStd, *m_drawFine;
    QLineEdit* m_cursorPath;
    QPushButton* m_cursorBrowse;
    // The edits and trackbars are tied to these objects by address, so they have to stay in place
    // for as long as the widgets can call on them.
    TNumMngr m_undo, m_gridX, m_gridY, m_opacity;
    // Not owned: the tracks are children of the form. They are collected here so that the
    // destructor can unhook each of them.
    std::vector<TGraphicTrackbar*> m_tracks;
    bool m_updateValue = false;
    TPickerColorCell* m_colour;
    QLineEdit *m_pmt, *m_psh, *m_opl, *m_ogs, *m_ots;
    // Holds the five path groups, so that one setEnabled call greys them together.
    QWidget* m_startFiles;
};

TFormPreference::TFormPreference(QWidget* parent, PreferenceFileChooser choose)
    : TDialogBaseForm(parent), m_choose(std::move(choose))
{
    setObjectName(QStringLiteral("FormPreference"));
    setWindowTitle(Utf8("環境設定"));
    m_pages = new QListWidget(this);
    m_pages->setObjectName(QStringLiteral("LstPage"));
    // The row number is used directly as the index into m_stack, so these names must keep the
    // order in which the pages are added below: tools 0, palette 1, cursors and grid 2, canvas 3,
    // start-up files 4.
    m_pages->addItems({Utf8("ツール"), Utf8("パレット"), Utf8("カーソル・グリッド"), Utf8("キャンバス"), Utf8("起動ファイル")});
    m_pages->setFixedWidth(128);
    auto* init = new QPushButton(Utf8("初期化(&I)"), this);
    init->setObjectName(QStringLiteral("BtnInitialize"));
    m_stack = new QStackedWidget(this);

    // ---- tools ----
    auto* tool = new QWidget;
    // A page is created without a parent; m_stack takes ownership of it at addWidget.
    auto* tv = new QVBoxLayout(tool);
    auto* tg = new QGridLayout;
    auto* middleLabel = new QLabel(Utf8("中ボタンの機能(&M)"));
    tg->addWidget(middleLabel, 0, 0);
    m_middle = new QComboBox;
    m_middle->setObjectName(QStringLiteral("CmbMButtonProc"));
    // The label's access letter moves the keyboard to its buddy, since a combo box has no caption
    // of its own.
    middleLabel->setBuddy(m_middle);
    // The position in this list is the setting's value: the first entry is 0 and the last 10.
    // Inserting or moving an entry changes what the numbers after it mean, so a new one belongs at
    // the end unless the values are converted too.
    m_middle->addItems({Utf8("表示移動"), Utf8("表示回転"), Utf8("ペンのサイズ変更"), Utf8("レイヤ移動"), Utf8("グラデーション"),
                        Utf8("矩形塗りつぶし"), Utf8("自由塗りつぶし"), Utf8("塗りつぶし"), Utf8("矩形選択"), Utf8("自由選択"),
                        Utf8("自動選択")});
    // Spans columns 1 to 3, so the box ends level with the trackbar that number() puts in column 3
    // of the next row.
    tg->addWidget(m_middle, 0, 1, 1, 3);
    number(m_undo, kUndoMin, kUndoMax, 10, "EdtUndo", "BoxUndo", "回", tg, 1, "アンドゥ回数(&N)");
    tv->addLayout(tg);
    m_rightPicker = check(tool, tv, "ChkRightButton", "右クリックで色を拾う(&U)");
    m_grabCtrl = check(tool, tv, "ChkUseGrabCtrl", "手のひらコントロールを使用する(&E)");
    m_findNext = check(tool, tv, "ChkToolFindNext", "グループ内のツールは Shift + ショートカットで切り替える(&H)");
    m_oldShortCut = check(tool, tv, "ChkShortCut", "旧バージョンのショートカットキーを設定する(&S)");
    m_autoSave = check(tool, tv, "ChkDrawToolAutoSave", "描画ツールの設定を自動的に保存する(&V)");
    m_autoFreeHand = check(tool, tv, "ChkAutoFreeHand", "描画ツールを変更したとき、フリーハンドに切り替える(&C)");
    m_exColour = check(tool, tv, "ChkExColor", "背景色を選択したとき、前景色と背景色を切り替える(&I)");
    m_grabDbl = check(tool, tv, "ChkGrabToolDblClk", "手のひらツールのダブルクリックで角度も変更(&G)");
    m_zoomDbl = check(tool, tv, "ChkZoomToolDblClk", "ズームツールのダブルクリックで角度も変更(&A)");
    tv->addStretch(1);
    m_stack->addWidget(tool);

    // ---- palette ----
    auto* pal = new QWidget;
    auto* pv = new QVBoxLayout(pal);
    m_vertPopup = check(pal, pv, "ChkVerticalPopup", "ポップアップスライダを縦表示(&O)");
    m_oldOption = check(pal, pv, "ChkUseOldOptionView", "旧バージョンのオプションウィンドウを使用する(&W)");
    pv->addStretch(1);
    m_stack->addWidget(pal);

    // ---- cursors and grid ----
    auto* cur = new QWidget;
    auto* cv = new QVBoxLayout(cur);
    // Builds one titled pair of radio buttons and hands them back through ra and rb. Radio buttons
    // exclude each other among those with the same parent, and the layout makes the group box that
    // parent. With both pairs directly on the page, choosing a drawing cursor would clear the
    // choice of the other cursor.
    auto radioGroup = [&](const char* title, const char* a, const char* an, const char* b, const char* bn,
                          QRadioButton*& ra, QRadioButton*& rb) {
        auto* g = new QGroupBox(Utf8(title));
        auto* h = new QHBoxLayout(g);
        ra = new QRadioButton(Utf8(a));
        ra->setObjectName(QString::fromLatin1(an));
        rb = new QRadioButton(Utf8(b));
        rb->setObjectName(QString::fromLatin1(bn));
        h->addWidget(ra);
        h->addWidget(rb);
        h->addStretch(1);
        cv->addWidget(g);
        return g;
    };
    radioGroup("その他のカーソル", "標準(&T)", "RadOtherCursorT", "精細(&E)", "RadOtherCursorE", m_otherStd, m_otherFine);
    radioGroup("描画カーソル", "標準(&S)", "RadDrawCursorS", "精細(&P)", "RadDrawCursorP", m_drawStd, m_drawFine);
    auto* pathRow = new QHBoxLayout;
    m_cursorPath = new QLineEdit;
    m_cursorPath->setObjectName(QStringLiteral("EdtCursorPath"));
    m_cursorBrowse = new QPushButton(Utf8("参照(&B)..."));
    m_cursorBrowse->setObjectName(QStringLiteral("BtnCursorPath"));
    pathRow->addWidget(m_cursorPath, 1);
    pathRow->addWidget(m_cursorBrowse);
    cv->addLayout(pathRow);
    m_ghost = check(cur, cv, "ChkBrushGhost", "ブラシサイズ(&R)");
    m_ghostCenter = check(cur, cv, "ChkGhostCenter", "中心にカーソルを表示(&C)");
    auto* grid = new QGroupBox(Utf8("グリッド"));
    auto* gg = new QGridLayout(grid);
    number(m_gridX, kGridMin, kGridMax, 10, "EdtGridX", "BoxGridX", "px", gg, 0, "幅(&W)");
    number(m_gridY, kGridMin, kGridMax, 10, "EdtGridY", "BoxGridY", "px", gg, 1, "高さ(&H)");
    gg->addWidget(new QLabel(Utf8("色")), 2, 0);
    // The program's colour cell: a click opens its own colour picker on the grid's colour.
    m_colour = new TPickerColorCell;
    m_colour->setObjectName(QStringLiteral("BoxGridColor"));
    m_colour->setFixedSize(kColorCellWidth, kColorCellHeight);
    m_colour->CallPickerDialog = true;
    gg->addWidget(m_colour, 2, 1);
    number(m_opacity, kOpacityMin, kOpacityMax, 100, "EdtGridOpaque", "BoxGridOpaque", "%", gg, 3, "不透明度(&O)");
    cv->addWidget(grid);
    cv->addStretch(1);
    m_stack->addWidget(cur);

    // ---- canvas and saving ----
    auto* can = new QWidget;
    auto* av = new QVBoxLayout(can);
    auto* canvas = new QGroupBox(Utf8("キャンバス"));
    auto* cav = new QVBoxLayout(canvas);
    m_scrollBars = check(canvas, cav, "ChkDispScrollBar", "スクロールバーを表示する(&H)");
    m_fullPath = check(canvas, cav, "ChkDispFullPath", "タイトルバーにフルパスを表示する(&S)");
    m_autoScroll = check(canvas, cav, "ChkUseAutoScroll", "オートスクロールを有効にする(&U)");
    m_forceDisp = check(canvas, cav, "ChkForceDisp", "表示の回転・拡大縮小をアジャストする(&C)");
    m_autoSize = check(canvas, cav, "ChkAutoSize", "画像サイズの変更後に表示をウィンドウに合わせる(&F)");
    m_autoSizeEvent = check(canvas, cav, "ChkAutoSizeOnlyEvent", "イベント再生時のみ(&N)");
    m_autoSizeZoomOut = check(canvas, cav, "ChkAutoSizeOnlyZoomOut", "縮小方向のみ(&O)");
    m_autoSizeEvent->setContentsMargins(20, 0, 0, 0);
    m_autoSizeZoomOut->setContentsMargins(20, 0, 0, 0);
    m_playAntiOff = check(canvas, cav, "ChkPlayAntiOff", "再生開始時にアンチエイリアスを切る(&D)");
    av->addWidget(canvas);
    auto* save = new QGroupBox(Utf8("保存"));
    auto* sv = new QVBoxLayout(save);
    m_saveConfirm = check(save, sv, "ChkSaveConfirm", "ファイル保存時に確認ダイアログを表示する(&W)");
    m_priorityPath = check(save, sv, "ChkPriorityFilePath", "「名前を付けて保存」ではファイルのパスを優先する(&E)");
    m_otherPath = check(save, sv, "ChkImageIOOtherPath", "「開く」「名前を付けて保存」で別々のパスを使用する(&I)");
    av->addWidget(save);
    av->addStretch(1);
    m_stack->addWidget(can);

    // ---- start-up files ----
    auto* start = new QWidget;
    auto* stv = new QVBoxLayout(start);
    // Only the path groups go into this inner widget. The check box that disables it is added to
    // the page itself, as otherwise it would be greyed along with them and could not be cleared
    // again.
    m_startFiles = new QWidget;
    auto* fg = new QVBoxLayout(m_startFiles);
    fg->setContentsMargins(0, 0, 0, 0);
    m_pmt = fileRow(fg, "EdtPMT", "ブラシ設定(&B)", "参照(&R)...", ofPenMethodsR, &CAppProfile::penPath, &CAppProfile::brushFile);
    m_psh = fileRow(fg, "EdtPSH", "ペン先設定(&P)", "参照(&O)...", ofPenShapesR, &CAppProfile::penPath, &CAppProfile::nibFile);
    m_opl = fileRow(fg, "EdtOPL", "色見本(&A)", "参照(&W)...", ofColorPalettesR, &CAppProfile::palPath, &CAppProfile::palFile);
    m_ogs = fileRow(fg, "EdtOGS", "グラデーション(&G)", "参照(&S)...", ofGradientsR, &CAppProfile::gradPath, &CAppProfile::gradFile);
    m_ots = fileRow(fg, "EdtOTS", "トーン(&T)", "参照(&E)...", ofScreenTonesR, &CAppProfile::tonePath, &CAppProfile::toneFile);
    stv->addWidget(m_startFiles);
    m_useLastFile = check(start, stv, "ChkUseLastFile", "終了時に使用しているファイルを起動ファイルにする(&F)");
    auto* quit = new QHBoxLayout;
    auto* quitLabel = new QLabel(Utf8("終了時ファイルに変更があった場合(&I)"));
    quit->addWidget(quitLabel);
    m_saveAtQuit = new QComboBox;
    m_saveAtQuit->setObjectName(QStringLiteral("CmbSaveAsQuit"));
    quitLabel->setBuddy(m_saveAtQuit);
    // As with the middle button, the index is the value: 0 asks, 1 overwrites, 2 does nothing.
    m_saveAtQuit->addItems({Utf8("確認を表示"), Utf8("上書き保存する"), Utf8("何もしない")});
    quit->addWidget(m_saveAtQuit);
    quit->addStretch(1);
    stv->addLayout(quit);
    stv->addStretch(1);
    m_stack->addWidget(start);

    auto* left = new QVBoxLayout;
    left->addWidget(m_pages, 1);
    left->addWidget(init);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(m_stack, 1);
    // Cancel ends where the pages do, OK 4 pixels left of it.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonGap);
    buttons->addStretch(1);
    buttons->addWidget(ButtonOK());
    buttons->addWidget(ButtonCancel());
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top, 1);
    outer->addLayout(buttons);

    // Relies on the list and the stack having the same order; there is no other mapping between
    // them.
    QObject::connect(m_pages, &QListWidget::currentRowChanged, m_stack, &QStackedWidget::setCurrentIndex);
    // These are the buttons whose state decides what updateEnables allows. A button that starts to
    // control others has to be added here as well as there, or the change shows only at the next
    // load. Switching between the two drawing cursors toggles both buttons and so runs it twice,
    // with the second run seeing the final state.
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{m_drawStd, m_drawFine, m_ghost, m_useLastFile, m_autoSize})
        QObject::connect(b, &QAbstractButton::toggled, this, [this] { updateEnables(); });
    QObject::connect(m_cursorBrowse, &QPushButton::clicked, this, [this] { browseCursor(); });
    // Resets what the form shows and not the profile, so Cancel still undoes it. The widgets are
    // read first so that any field initialize() leaves alone keeps what the user has entered,
    // rather than falling back to that of a fresh TPreferenceValues.
    QObject::connect(init, &QPushButton::clicked, this, [this] {
        TPreferenceValues v;
        toValues(v);
        v.initialize();
        fromValues(v);
    });
    // A new list has no current row. Selecting one after the connection is made highlights the
    // first name and brings the stack to the same page.
    m_pages->setCurrentRow(0);
    resize(640, 480);
}

// The caption's "&" marks the access letter. The layout passed in must belong to the given parent,
// or adding the box would move it to another widget.
QCheckBox* TFormPreference::check(QWidget* parent, QBoxLayout* into, const char* name, const char* caption)
{
    auto* c = new QCheckBox(Utf8(caption), parent);
    c->setObjectName(QString::fromLatin1(name));
    into->addWidget(c);
    return c;
}

TFormPreference::~TFormPreference()
{
    // The tracks are the form's children and go after its value models: unhook them first.
    for (TNumMngr* n : {&m_undo, &m_gridX, &m_gridY, &m_opacity}) n->setOnChange(nullptr);
    for (TGraphicTrackbar* t : m_tracks) t->OnChange = nullptr;
}

// Sets up the range and default before any widget is attached, so the edit and the track are made
// for a model that is already complete. The undo row, for example, starts at 10 within kUndoMin to
// kUndoMax, until fromValues puts in the profile's value.
void TFormPreference::number(TNumMngr& num, float lo, float hi, float byDefault, const char* name,
                             const char* trackName, const char* unit, QGridLayout* g, int row, const char* caption)
{
    num.SetValues(nullptr, byDefault, lo, hi);
    num.setValueDefault(byDefault);
    // The format shows no decimals, so a value of 10 reads "10".
    TNumEdit* edit = MakeNumEdit(&num, "%1.0f", name);
    edit->setFixedWidth(edit->minimumWidth());
    AddNumberRow(g, row, caption, edit, Utf8(unit));
    TGraphicTrackbar* track = MakeTrackbar(trackName, kTrackMinWidth);
    g->addWidget(track, row, 3);
    // Only the track's column takes up extra width; the edit is fixed at its minimum, and the
    // track starts from at least kTrackMinWidth.
    g->setColumnStretch(3, 1);
    m_tracks.push_back(track);
    // All four rows pass the same m_updateValue flag, so it belongs to the form and not to a
    // single number.
    LinkTrackbarToModel(track, num, m_updateValue, nullptr);
}

// The two member pointers say which profile fields the browse button starts from, so one function
// serves all five rows. Brushes and nibs share penPath and differ only in their file field.
QLineEdit* TFormPreference::fileRow(QVBoxLayout* into, const char* name, const char* caption, const char* browse,
                                    TOpenFilterType kind, std::string CAppProfile::*folder,
                                    std::string CAppProfile::*file)
{
    // The group's access letter puts the keyboard in its path.
    auto* group = new QGroupBox(Utf8(caption));
    auto* row = new QHBoxLayout(group);
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    auto* b = new QPushButton(Utf8(browse));
    row->addWidget(edit, 1);
    row->addWidget(b);
    into->addWidget(group);
    // Everything but the form is captured by value, because the parameters are gone by the time of
    // a click. The profile is read at the click, and it is the stored file that is offered, not
    // text typed into the edit since. Of a stored "a/b/c" only "c" is passed as the name; the
    // folder comes from its own field.
    QObject::connect(b, &QPushButton::clicked, this, [this, edit, kind, folder, file] {
        const CAppProfile& p = AppProfile();
        std::string path;
        if (choose(path, kind, fs::path(p.*file).filename().string(), p.*folder)) edit->setText(QString::fromStdString(path));
    });
    return edit;
}

bool TFormPreference::choose(std::string& path, TOpenFilterType kind, const std::string& name, const std::string& folder)
{
    if (m_choose) return m_choose(path, kind, name, folder);
    // The dialog gets a pointer to the folder, so it works on a copy: whatever it writes there is
    // dropped, and the caller's string stays as it was.
    std::string f = folder;
    return ExecuteFileDialog(this, path, kind, name, &f, nullptr);
}

void TFormPreference::browseCursor()
{
    // The dialog starts where the chosen cursor lies; the profile's folders stay as they are.
    const fs::path current(m_cursorPath->text().toStdString());
    // With an error code the check does not throw on an unreadable path, it just gives false. A
    // path whose file is gone then offers no name, but the dialog still starts in its folder; an
    // empty edit gives an empty name and folder.
    std::error_code ec;
    const std::string name = fs::is_regular_file(current, ec) ? current.filename().string() : std::string();
    std::string path;
    if (choose(path, ofCursorR, name, current.parent_path().string())) m_cursorPath->setText(QString::fromStdString(path));
}

void TFormPreference::updateEnables()
{
    // The cursor file can be edited only with the standard drawing cursor chosen. Disabled
    // controls keep their contents, and toValues reads them all the same, so a path survives a
    // switch to the other cursor and back.
    m_cursorPath->setEnabled(m_drawStd->isChecked());
    m_cursorBrowse->setEnabled(m_drawStd->isChecked());
    m_ghostCenter->setEnabled(m_ghost->isChecked());
    // The reverse of the others: the paths are open to editing only while the box is clear, since
    // otherwise the files in use at exit become the start-up files.
    m_startFiles->setEnabled(!m_useLastFile->isChecked());
    m_autoSizeEvent->setEnabled(m_autoSize->isChecked());
    m_autoSizeZoomOut->setEnabled(m_autoSize->isChecked());
}

// Fills the widgets from v. Setting them fires the same signals as the user's clicks, so
// updateEnables may run on a half-filled form; the call at the end settles it.
void TFormPreference::fromValues(const TPreferenceValues& v)
{
    m_middle->setCurrentIndex(v.middleButton);
    m_rightPicker->setChecked(v.rightButtonPicker);
    m_undo.setValue(v.undo);
    m_grabCtrl->setChecked(v.grabControl);
    m_findNext->setChecked(v.toolFindNextBox);
    m_oldShortCut->setChecked(v.oldShortCut);
    m_autoSave->setChecked(v.drawToolAutoSave);
    m_autoFreeHand->setChecked(v.autoFreeHand);
    m_exColour->setChecked(v.exchangeColours);
    m_grabDbl->setChecked(v.grabToolDblClk);
    m_zoomDbl->setChecked(v.zoomToolDblClk);
    m_vertPopup->setChecked(v.verticalPopup);
    m_oldOption->setChecked(v.oldOptionView);
    (v.otherCursorDetail ? m_otherFine : m_otherStd)->setChecked(true);
    (v.drawCursorDetail ? m_drawFine : m_drawStd)->setChecked(true);
    m_cursorPath->setText(QString::fromStdString(v.cursorFile));
    m_ghost->setChecked(v.brushGhost);
    m_ghostCenter->setChecked(v.ghostCenter);
    m_gridX.setValue(v.gridX);
    m_gridY.setValue(v.gridY);
    // The setting is one packed BGRA number while the cell works with a picker value, so it is
    // converted here and back in toValues. The grid's opacity is a separate setting with its own
    // number row.
    TColor32 colour;
    colour.bgra = v.gridColour;
    TColorPickerValue picked;
    Color32ToPickerValue(colour, picked);
    m_colour->setSelectColor(picked);
    m_opacity.setValue(v.gridOpacity);
    m_scrollBars->setChecked(v.scrollBars);
    m_fullPath->setChecked(v.fullPath);
    m_autoScroll->setChecked(v.autoScroll);
    m_forceDisp->setChecked(v.adjustDisplay);
    m_autoSize->setChecked(v.autoSize);
    m_autoSizeEvent->setChecked(v.autoSizeOnlyEvent);
    m_autoSizeZoomOut->setChecked(v.autoSizeOnlyZoomOut);
    m_playAntiOff->setChecked(v.playAntiOff);
    m_saveConfirm->setChecked(v.saveConfirm);
    m_priorityPath->setChecked(v.priorityFilePath);
    m_otherPath->setChecked(v.separatePaths);
    m_pmt->setText(QString::fromStdString(v.brushFile));
    m_psh->setText(QString::fromStdString(v.nibFile));
    m_opl->setText(QString::fromStdString(v.paletteFile));
    m_ogs->setText(QString::fromStdString(v.gradientFile));
    m_ots->setText(QString::fromStdString(v.toneFile));
    m_useLastFile->setChecked(v.useLastFile);
    m_saveAtQuit->setCurrentIndex(v.saveAtQuit);
    // Needed even though the buttons are connected: toggled fires only on a change, so a box that
    // already had the loaded state would leave its dependants as they were.
    updateEnables();
}

// Reads the whole form, including disabled controls and pages that were never opened, so settings
// the user did not look at come back as fromValues set them.
void TFormPreference::toValues(TPreferenceValues& v) const
{
    v.middleButton = m_middle->currentIndex();
    v.rightButtonPicker = m_rightPicker->isChecked();
    v.undo = m_undo.Value();
    v.grabControl = m_grabCtrl->isChecked();
    v.toolFindNextBox = m_findNext->isChecked();
    v.oldShortCut = m_oldShortCut->isChecked();
    v.drawToolAutoSave = m_autoSave->isChecked();
    v.autoFreeHand = m_autoFreeHand->isChecked();
    v.exchangeColours = m_exColour->isChecked();
    v.grabToolDblClk = m_grabDbl->isChecked();
    v.zoomToolDblClk = m_zoomDbl->isChecked();
    v.verticalPopup = m_vertPopup->isChecked();
    v.oldOptionView = m_oldOption->isChecked();
    // The standard button needs no reading: fromValues checks one of each pair, and from then on
    // exactly one is on.
    v.otherCursorDetail = m_otherFine->isChecked();
    v.drawCursorDetail = m_drawFine->isChecked();
    v.cursorFile = m_cursorPath->text().toStdString();
    v.brushGhost = m_ghost->isChecked();
    v.ghostCenter = m_ghostCenter->isChecked();
    v.gridX = m_gridX.Value();
    v.gridY = m_gridY.Value();
    v.gridColour = PickerValueToColor32(m_colour->SelectColor(), 0).bgra;
    v.gridOpacity = m_opacity.Value();
    v.scrollBars = m_scrollBars->isChecked();
    v.fullPath = m_fullPath->isChecked();
    v.autoScroll = m_autoScroll->isChecked();
    v.adjustDisplay = m_forceDisp->isChecked();
    v.autoSize = m_autoSize->isChecked();
    v.autoSizeOnlyEvent = m_autoSizeEvent->isChecked();
    v.autoSizeOnlyZoomOut = m_autoSizeZoomOut->isChecked();
    v.playAntiOff = m_playAntiOff->isChecked();
    v.saveConfirm = m_saveConfirm->isChecked();
    v.priorityFilePath = m_priorityPath->isChecked();
    v.separatePaths = m_otherPath->isChecked();
    v.brushFile = m_pmt->text().toStdString();
    v.nibFile = m_psh->text().toStdString();
    v.paletteFile = m_opl->text().toStdString();
    v.gradientFile = m_ogs->text().toStdString();
    v.toneFile = m_ots->text().toStdString();
    v.useLastFile = m_useLastFile->isChecked();
    v.saveAtQuit = m_saveAtQuit->currentIndex();
}

// Has to run before the form is shown: the constructor leaves the radio buttons unchecked and the
// paths empty, and makes no call to updateEnables itself.
void TFormPreference::loadProfile(const CAppProfile& p)
{
    TPreferenceValues v;
    v.load(p);
    fromValues(v);
}

// The values start out fresh here and not from the profile, so a setting that save() writes but
// toValues misses would be stored with its initial value and not the user's.
void TFormPreference::saveProfile(CAppProfile& p) const
{
    TPreferenceValues v;
    toValues(v);
    v.save(p);
}

}  // namespace

// Runs the form to its end and tells the caller whether the profile was written: kModalOk comes
// back only after saveProfile. The form lives on the stack, so it and its widgets are gone on
// return.
int ShowPreferenceDialog(QWidget* parent, PreferenceFileChooser choose)
{
    TFormPreference form(parent, std::move(choose));
    form.loadProfile(AppProfile());
    // Any result other than OK counts as a cancel, and the profile is left untouched.
    if (DoShowModal(form) != kModalOk) return kModalCancel;
    form.saveProfile(AppProfile());
    return kModalOk;
}
