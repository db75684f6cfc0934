/*
 * Runs the modal form for the JPEG settings around one model, which is filled from the profile.
 * Each control hands its change to the model, and the model's change hook runs show, which sets
 * the class box, tracks and check boxes from the model again. That loop is cut in two ways: signal
 * blockers for the Qt controls and a flag for the tracks, which report through a plain callback.
 * On OK the model goes to the profile and then to the caller's option.
 */
#include "shell/ui/jpeg_option_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/profile.h"
#include "controls/ui/base_form.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "shell/jpeg_option_model.h"
#include "shell/ui/dialog_widgets.h"

namespace {

constexpr int kTrackMinWidth = 160;

// A track with its captions under it, left, (middle,) right.
QWidget* TrackWithCaptions(TGraphicTrackbar* track, const char* left, const char* middle, const char* right)
{
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setVerticalSpacing(0);
    // The track spans all three columns, so that the captions below stand at its left end, middle
    // and right end; with a null middle that cell stays empty.
    g->addWidget(track, 0, 0, 1, 3);
    g->addWidget(new QLabel(Jp(left)), 1, 0, Qt::AlignLeft);
    if (middle) g->addWidget(new QLabel(Jp(middle)), 1, 1, Qt::AlignHCenter);
    g->addWidget(new QLabel(Jp(right)), 1, 2, Qt::AlignRight);
    return w;
}

}  // namespace

bool ShowJpegOptionDialog(TJpegSaveOption& option, QWidget* parent)
{
    using F = TJpegOptionModel::Field;
    CAppProfile& profile = AppProfile();
    // The form starts from the profile: option is written on OK, and what it holds on entry is not
    // read.
    TJpegOptionModel model(profile);
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormJpegOption"));
    dlg.setWindowTitle(Jp("JPEG 設定"));

    auto* body = new QWidget(&dlg);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    auto* grpQ = new QGroupBox(Jp("画質"));
    auto* qg = new QGridLayout(grpQ);
    auto* cmb = new QComboBox;
    cmb->setObjectName(QStringLiteral("CmbC"));
    // The order matters: an item's index goes to setClass and comes back from classIndex as it is.
    for (const char* c : {"最高", "高", "標準", "低"}) cmb->addItem(Jp(c));
    qg->addWidget(cmb, 0, 0);
    TNumEdit* numQ = MakeNumEdit(model.number(F::quality), "%1.0f", "EditQ");
    qg->addWidget(numQ, 0, 1);
    TGraphicTrackbar* trackQ = MakeTrackbar("TrackQ", kTrackMinWidth);
    qg->addWidget(TrackWithCaptions(trackQ, "最低", "標準", "最高"), 1, 0, 1, 2);
    col->addWidget(grpQ);

    auto* grpS = new QGroupBox(Jp("スムージング"));
    auto* sg = new QGridLayout(grpS);
    TNumEdit* numS = MakeNumEdit(model.number(F::smooth), "%1.0f", "EditS");
    sg->addWidget(numS, 0, 1);
    TGraphicTrackbar* trackS = MakeTrackbar("TrackS", kTrackMinWidth);
    sg->addWidget(TrackWithCaptions(trackS, "なし", nullptr, "最大"), 1, 0, 1, 2);
    col->addWidget(grpS);

    auto* chkG = new QCheckBox(Jp("モノクロ(&G)"));
    chkG->setObjectName(QStringLiteral("ChkG"));
    auto* chkP = new QCheckBox(Jp("プログレッシブ(&P)"));
    chkP->setObjectName(QStringLiteral("ChkP"));
    col->addWidget(chkG);
    col->addWidget(chkP);

    // The numbers follow their models by themselves; the class box, the tracks and the boxes follow
    // every change. A track moved by the model does not hand its position back.
    bool showing = false;
    const auto show = [&] {
        // Without the blockers, setting a control here would call the model again from within its
        // own change hook.
        const QSignalBlocker a(cmb), d(chkG), e(chkP);
        showing = true;
        cmb->setCurrentIndex(model.classIndex());
        trackQ->setPosition(float(model.qualityTrack()));
        trackS->setPosition(float(model.smoothTrack()));
        chkG->setChecked(model.grayscale());
        chkP->setChecked(model.progressive());
        showing = false;
    };
    model.OnChange = show;
    QObject::connect(cmb, &QComboBox::currentIndexChanged, &dlg, [&](int i) { model.setClass(i); });
    trackQ->OnChange = [&] {
        // A position set by show is not the user's choice; handed back, it could replace a quality
        // typed as a number with the one the track stands for.
        if (!showing) model.setNumber(F::qualityTrack, double(trackQ->Position()));
    };
    trackS->OnChange = [&] {
        if (!showing) model.setNumber(F::smoothTrack, double(trackS->Position()));
    };
    QObject::connect(chkG, &QCheckBox::toggled, &dlg, [&](bool on) { model.setCheck(F::grayscale, on); });
    QObject::connect(chkP, &QCheckBox::toggled, &dlg, [&](bool on) { model.setCheck(F::progressive, on); });
    show();
    dlg.placeBody(body);
    const int result = dlg.showModal();
    // The hooks refer to locals that are destroyed before the dialog and its tracks, so they are
    // cleared first.
    model.OnChange = nullptr;
    trackQ->OnChange = trackS->OnChange = nullptr;
    if (result != kModalOk) return false;
    model.storeToProfile(profile);
    option = model.value();
    return true;
}
