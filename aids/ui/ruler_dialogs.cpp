#include "aids/ui/ruler_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <memory>

#include "aids/ruler_data.h"
#include "aids/ruler_lines.h"
#include "aids/ruler_options.h"
#include "aids/ruler_pers.h"
#include "aids/ui/num_row.h"
#include "controls/color_model.h"
#include "controls/ui/base_form.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/frame_focus.h"
#include "controls/ui/modal_record.h"

bool ShowRulerNameDialog(std::string& title, QWidget* parent)
{
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormRulerName"));
    dlg.setWindowTitle(QString::fromUtf8("定規名の変更"));
    dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // The caption over the field on the left, the dialog's buttons in their column on the right.
    dlg.setFixedSize(317, 69);
    auto* label = new QLabel(QString::fromUtf8("定規名(&N)"), &dlg);
    label->setObjectName(QStringLiteral("LabelRulerName"));
    label->setGeometry(8, 10, 200, 13);
    auto* edit = new QLineEdit(QString::fromStdString(title), &dlg);
    edit->setObjectName(QStringLiteral("EditRulerName"));
    edit->setGeometry(8, 28, 200, 20);
    label->setBuddy(edit);
    QWidget::setTabOrder(edit, dlg.ButtonOK());
    QWidget::setTabOrder(dlg.ButtonOK(), dlg.ButtonCancel());
    edit->selectAll();
    edit->setFocus();
    if (dlg.showModal() != kModalOk) return false;
    title = edit->text().toStdString();
    return true;
}

namespace {

TPickerColorCell* ColorCell(QWidget* parent, uint8_t r, uint8_t g, uint8_t b)
{
    auto* cell = new TPickerColorCell(parent);
    cell->setFixedSize(36, 20);
    cell->CallPickerDialog = true;
    TColorPickerValue v;
    RGBToPickerValue({r / 255.0f, g / 255.0f, b / 255.0f}, v);
    cell->setSelectColor(v);
    return cell;
}

void ReadCell(const TPickerColorCell& cell, uint8_t& r, uint8_t& g, uint8_t& b)
{
    const TRGBSingle c = cell.SelectColor().rgb;
    r = UnitToByte(c.r);
    g = UnitToByte(c.g);
    b = UnitToByte(c.b);
}

constexpr int kLineFrameWidth = 258, kLineFrameHeight = 61;
// The properties dialog: its width with the perspective frame, its buttons' width and distance
// from the right edge, the height of the name's group box, and how far under the display group
// box's top the line frame starts (below its caption).
constexpr int kOptionFormW = 475, kOptionButtonW = 75, kOptionButtonRight = 9, kGeneralHeight = 39;
constexpr int kLineFrameTop = 20;

// A press on a frame's background or on one of its labels takes the keyboard to the frame, off the
// field or box that had it.
void FocusFrameOnPress(QWidget* frame)
{
    MoveFocusOnPress(frame, [frame] { frame->setFocus(); });
}

// The frame of the parallel and the radiating ruler: opacity with colour, and spacing.
class TFrameOptLine : public QWidget {
public:
    TFrameOptLine(const TRulerData& obj, QWidget* parent)
        : QWidget(parent),
          FRadiant(obj.rulerType() == typeRulerRadiation),
          FOpacity(this, 1, 100, 50),
          FSpace(this, 1, FRadiant ? 180 : 500, FRadiant ? 10 : 50)
    {
        setObjectName(FRadiant ? QStringLiteral("FrameOptRadiant") : QStringLiteral("FrameOptParallel"));
        FSpace.Mngr.setUseCenter(true);
        FSpace.Mngr.setValueCenter(FRadiant ? 50 : 100);
        InitLineRulerOptions(obj, FValues);
        FColorCell = ColorCell(this, FValues.r, FValues.g, FValues.b);
        // Two rows in the frame's 258 x 61: caption, slider, field, and the colour or the unit.
        setFixedSize(kLineFrameWidth, kLineFrameHeight);
        auto row = [this](const char* caption, TNumRow& num, int y) {
            auto* l = new QLabel(QString::fromUtf8(caption), this);
            l->setGeometry(8, y + 4, 66, 13);
            num.Bar->setGeometry(76, y + 2, 92, 16);
            num.Edit->setGeometry(172, y, 36, 20);
        };
        row("不透明度 ：", FOpacity, 8);
        row("間隔 ：", FSpace, 34);
        FColorCell->setGeometry(214, 8, 36, 20);
        FColorCell->setObjectName(QStringLiteral("FColorCell"));
        if (FRadiant) {
            auto* deg = new QLabel(QString::fromUtf8("°"), this);
            deg->setObjectName(QStringLiteral("lblDeg"));
            deg->setGeometry(212, 38, 16, 13);
        }
        FOpacity.Bar->setObjectName(QStringLiteral("tbrOpacity"));
        FSpace.Bar->setObjectName(QStringLiteral("tbrSpace"));
        FOpacity.Edit->setObjectName(QStringLiteral("edtOpacity"));
        FSpace.Edit->setObjectName(QStringLiteral("edtSpace"));
        FOpacity.show(FValues.opacity);
        FSpace.show(FValues.space);
        FOpacity.OnChange = [this](QObject*) { changed(); };
        FSpace.OnChange = [this](QObject*) { changed(); };
        FColorCell->OnChange = [this] { changed(); };
        FocusFrameOnPress(this);
    }
    bool getRulerOption(TRulerData& obj, bool& modify)
    {
        FValues.opacity = FOpacity.value();
        FValues.space = FSpace.value();
        ReadCell(*FColorCell, FValues.r, FValues.g, FValues.b);
        return GetLineRulerOption(FValues, obj, modify);
    }
    std::function<void()> OnChange;

private:
    void changed()
    {
        if (OnChange) OnChange();
    }
    bool FRadiant;
    SLineRulerOptions FValues;
    TNumRow FOpacity, FSpace;
    TPickerColorCell* FColorCell;
};

// The frame of the perspective rulers: a row of visibility, opacity and colour for the eye level,
// each vanishing point, the floor and the walls.
class TFrameOptPers : public QWidget {
public:
    TFrameOptPers(const TPerspectiveData& obj, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("FrameOptPers"));
        InitPersRulerOptions(obj, FValues);
        static const char* const kCaptions[kPersRowCount] = {"アイレベル ：", "消失点1 ：", "消失点2 ：", "消失点3 ：",
                                                             "床 ：", "壁1 ：", "壁2 ："};
        static const char* const kNames[kPersRowCount] = {"EyeLevel", "Vanish1", "Vanish2", "Vanish3",
                                                          "Floor",    "Wall1",   "Wall2"};
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(6, 6, 6, 6);
        int line = 0;
        for (int row = 0; row < kPersRowCount; ++row) {
            if (!FValues.rowUsed(row)) continue;
            SRow& r = FRows[size_t(row)];
            const SPersRowOptions& o = FValues.rows[size_t(row)];
            r.num = std::make_unique<TNumRow>(this, 1, 100, 80);
            r.check = new QCheckBox(QString::fromUtf8("表示"), this);
            r.check->setChecked(o.visible);
            r.cell = ColorCell(this, o.r, o.g, o.b);
            r.num->Bar->setMinimumSize(110, 18);
            r.num->Edit->setFixedWidth(40);
            r.num->show(o.opacity);
            r.num->Edit->setObjectName(QStringLiteral("edt%1Opacity").arg(QLatin1String(kNames[row])));
            r.check->setObjectName(QStringLiteral("chk%1").arg(QLatin1String(kNames[row])));
            grid->addWidget(new QLabel(QString::fromUtf8(kCaptions[row]), this), line, 0);
            grid->addWidget(r.check, line, 1);
            grid->addWidget(new QLabel(QString::fromUtf8("不透明度"), this), line, 2);
            grid->addWidget(r.num->Bar, line, 3);
            grid->addWidget(r.num->Edit, line, 4);
            grid->addWidget(r.cell, line, 5);
            ++line;
            r.num->OnChange = [this](QObject*) { changed(); };
            QObject::connect(r.check, &QCheckBox::toggled, this, [this] { changed(); });
            r.cell->OnChange = [this] { changed(); };
        }
        FocusFrameOnPress(this);
    }
    bool getRulerOption(TPerspectiveData& obj, bool& modify)
    {
        for (int row = 0; row < kPersRowCount; ++row) {
            const SRow& r = FRows[size_t(row)];
            if (!r.num) continue;
            SPersRowOptions& o = FValues.rows[size_t(row)];
            o.visible = r.check->isChecked();
            o.opacity = r.num->value();
            ReadCell(*r.cell, o.r, o.g, o.b);
        }
        return GetPersRulerOption(FValues, obj, modify);
    }
    std::function<void()> OnChange;

private:
    void changed()
    {
        if (OnChange) OnChange();
    }
    struct SRow {
        std::unique_ptr<TNumRow> num;
        QCheckBox* check = nullptr;
        TPickerColorCell* cell = nullptr;
    };
    SPersRulerOptions FValues;
    std::array<SRow, kPersRowCount> FRows;
};

}  // namespace

bool ShowRulerOptionDialog(TRulerData& obj, std::string& title, bool& modify, const std::function<void()>& preview,
                           QWidget* parent)
{
    modify = false;
    TBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormRulerOption"));
    dlg.setWindowTitle(QString::fromUtf8("定規のプロパティ"));
    dlg.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    auto* display = new QGroupBox(QString::fromUtf8("表示"), &dlg);
    display->setObjectName(QStringLiteral("GroupBoxDisplay"));
    display->setGeometry(3, 8, 380, 297);
    // Enter in a number field leaves the keyboard here; a group box without a focus policy of its own
    // would hand it on to its first field or check box, where Space would then toggle the box.
    display->setFocusPolicy(Qt::ClickFocus);
    auto* general = new QGroupBox(QString::fromUtf8("一般"), &dlg);
    general->setObjectName(QStringLiteral("GroupBoxGeneral"));
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), &dlg);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    TFrameOptPers* pers = nullptr;
    TFrameOptLine* line = nullptr;
    const int kind = obj.rulerType();
    if (IsPerspectiveRuler(kind)) {
        // Its rows from 10 down, the group box 10 below the last.
        pers = new TFrameOptPers(static_cast<TPerspectiveData&>(obj), display);
        const int h = pers->sizeHint().height();
        pers->setGeometry(2, 10, display->width() - 4, h);
        display->resize(display->width(), 10 + h + 10);
    } else if (kind == typeRulerParallel || kind == typeRulerRadiation) {
        // The group box takes the frame's width and holds it under its caption.
        line = new TFrameOptLine(obj, display);
        line->move(0, kLineFrameTop);
        display->resize(line->width(), line->height() + kLineFrameTop);
    }
    general->setGeometry(display->x(), display->geometry().bottom() + 1 + 6, display->width(), kGeneralHeight);
    // The buttons keep their distance from the right edge, beside the group boxes.
    const int formW = kind == typeRulerParallel || kind == typeRulerRadiation
                          ? display->width() + kOptionButtonW + 26
                          : kOptionFormW;
    dlg.setFixedSize(formW, general->geometry().bottom() + 1 + 35);
    ok->setGeometry(formW - kOptionButtonRight - kOptionButtonW, 8, kOptionButtonW, 25);
    cancel->setGeometry(ok->x(), 39, kOptionButtonW, 25);
    // Each change shows on the canvas through the ruler's working records.
    const auto previewChange = [&] {
        bool ignored = false;
        if (pers) pers->getRulerOption(static_cast<TPerspectiveData&>(obj), ignored);
        if (line) line->getRulerOption(obj, ignored);
        if (preview) preview();
    };
    if (pers) pers->OnChange = previewChange;
    if (line) line->OnChange = previewChange;
    auto* nameLabel = new QLabel(QString::fromUtf8("定規名 ："), general);
    nameLabel->setObjectName(QStringLiteral("lblName"));
    nameLabel->setGeometry(8, 18, 56, 13);
    auto* edtName = new QLineEdit(QString::fromStdString(obj.title()), general);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtName->setGeometry(64, 14, general->width() - 72, 20);
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        ok->setFocus();
        dlg.done(kModalOk);
    });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, [&] { dlg.done(kModalCancel); });
    // The fields in the order they are read, then the buttons.
    QWidget::setTabOrder(edtName, ok);
    QWidget::setTabOrder(ok, cancel);
    if (DoShowModal(dlg) != kModalOk) return false;
    if (pers) pers->getRulerOption(static_cast<TPerspectiveData&>(obj), modify);
    if (line) line->getRulerOption(obj, modify);
    title = edtName->text().toStdString();
    return true;
}
