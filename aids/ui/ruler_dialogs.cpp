#include "aids/ui/ruler_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
    auto* label = new QLabel(QString::fromUtf8("定規名(&N)"), &dlg);
    auto* edit = new QLineEdit(QString::fromStdString(title), &dlg);
    edit->setObjectName(QStringLiteral("EditRulerName"));
    edit->setMinimumWidth(200);
    label->setBuddy(edit);
    auto* grid = new QGridLayout(&dlg);
    grid->addWidget(label, 0, 0);
    grid->addWidget(edit, 1, 0);
    grid->addWidget(dlg.ButtonOK(), 0, 1);
    grid->addWidget(dlg.ButtonCancel(), 1, 1);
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
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(6, 6, 6, 6);
        grid->addWidget(new QLabel(QString::fromUtf8("不透明度 ："), this), 0, 0);
        grid->addWidget(FOpacity.Bar, 0, 1);
        grid->addWidget(FOpacity.Edit, 0, 2);
        grid->addWidget(FColorCell, 0, 3);
        grid->addWidget(new QLabel(QString::fromUtf8("間隔 ："), this), 1, 0);
        grid->addWidget(FSpace.Bar, 1, 1);
        grid->addWidget(FSpace.Edit, 1, 2);
        if (FRadiant) grid->addWidget(new QLabel(QString::fromUtf8("°"), this), 1, 3);
        FOpacity.Bar->setMinimumSize(120, 18);
        FSpace.Bar->setMinimumSize(120, 18);
        FOpacity.Edit->setFixedWidth(44);
        FSpace.Edit->setFixedWidth(44);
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
    // Enter in a number field leaves the keyboard here; a group box without a focus policy of its own
    // would hand it on to its first field or check box, where Space would then toggle the box.
    display->setFocusPolicy(Qt::ClickFocus);
    auto* general = new QGroupBox(QString::fromUtf8("一般"), &dlg);
    auto* displayLayout = new QVBoxLayout(display);
    TFrameOptPers* pers = nullptr;
    TFrameOptLine* line = nullptr;
    const int kind = obj.rulerType();
    if (IsPerspectiveRuler(kind)) {
        pers = new TFrameOptPers(static_cast<TPerspectiveData&>(obj), display);
        displayLayout->addWidget(pers);
    } else if (kind == typeRulerParallel || kind == typeRulerRadiation) {
        line = new TFrameOptLine(obj, display);
        displayLayout->addWidget(line);
    }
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
    auto* edtName = new QLineEdit(QString::fromStdString(obj.title()), general);
    edtName->setObjectName(QStringLiteral("edtName"));
    auto* generalLayout = new QHBoxLayout(general);
    generalLayout->addWidget(nameLabel);
    generalLayout->addWidget(edtName, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dlg);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), &dlg);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(ok, &QPushButton::clicked, &dlg, [&] {
        ok->setFocus();
        dlg.done(kModalOk);
    });
    QObject::connect(cancel, &QPushButton::clicked, &dlg, [&] { dlg.done(kModalCancel); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(display);
    left->addWidget(general);
    auto* top = new QHBoxLayout(&dlg);
    top->addLayout(left, 1);
    top->addLayout(buttons);
    if (DoShowModal(dlg) != kModalOk) return false;
    if (pers) pers->getRulerOption(static_cast<TPerspectiveData&>(obj), modify);
    if (line) line->getRulerOption(obj, modify);
    title = edtName->text().toStdString();
    return true;
}
