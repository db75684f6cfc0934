#include "palette/ui/event_pane.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "base/profile.h"
#include "controls/ui/base_form.h"
#include "controls/ui/event_list_view.h"

bool ShowLogCountDialog(int32_t& count, QWidget* parent)
{
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormLogCount"));
    dlg.setWindowTitle(QString::fromUtf8("ログの表示数"));
    auto* body = new QWidget(&dlg);
    auto* g = new QGridLayout(body);
    g->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QString::fromUtf8("表示数(&L)"));
    auto* edit = new QSpinBox;
    edit->setObjectName(QStringLiteral("EdtValue"));
    edit->setRange(0, TEventListView::kMaxCapacity);
    edit->setAlignment(Qt::AlignRight);
    caption->setBuddy(edit);
    auto* track = new QSlider(Qt::Horizontal);
    track->setObjectName(QStringLiteral("TrackValue"));
    track->setRange(0, TEventListView::kMaxCapacity);
    g->addWidget(caption, 0, 0);
    g->addWidget(edit, 0, 1);
    g->addWidget(new QLabel(QString::fromUtf8("行")), 0, 2);
    g->addWidget(track, 1, 0, 1, 3);
    QObject::connect(edit, &QSpinBox::valueChanged, track, [track](int v) {
        const QSignalBlocker quiet(track);
        track->setValue(v);
    });
    QObject::connect(track, &QSlider::valueChanged, edit, [edit](int v) { edit->setValue(v); });
    edit->setValue(std::clamp(count, 0, TEventListView::kMaxCapacity));
    track->setValue(edit->value());
    dlg.placeBody(body);
    edit->setFocus();
    edit->selectAll();
    if (dlg.showModal() != kModalOk) return false;
    count = edit->value();
    return true;
}

TEventPane::TEventPane(QWidget* parent) : TCustomDockView(parent)
{
    setCaption("イベント");
    setViewHeight(80);
    FList = new TEventListView(this);
    FList->setGeometry(0, 0, 210, 80);
    // A negative stored length (none stored yet) is the log's default of five rows, which the
    // profile then keeps: playback logs only while the profile's length is positive.
    int32_t& stored = AppProfile().EventCapacity;
    if (stored < 0) stored = 5;
    FList->setCapacity(stored);
    FList->setCanAppend(true);

    auto* menu = new QMenu(this);
    FMenuClearLog = menu->addAction(QString::fromUtf8("ログを消去(&D)"));
    QObject::connect(FMenuClearLog, &QAction::triggered, this, [this] { FList->Clear(); });
    FMenuLogCapacity = menu->addAction(QString::fromUtf8("ログの表示数(&C)..."));
    QObject::connect(FMenuLogCapacity, &QAction::triggered, this, [this] { LogCapacity(); });
    QObject::connect(menu, &QMenu::aboutToShow, this,
                     [this] { FMenuClearLog->setEnabled(FList->GetItemCount() > 0); });
    SetPopupMenu(menu);
}

void TEventPane::AppendEvent(TEventCode code) { FList->AppendItem(code); }

void TEventPane::LogCapacity()
{
    int32_t n = FList->Capacity();
    const bool ok = askCount ? askCount(n) : ShowLogCountDialog(n, window());
    if (!ok) return;
    FList->setCapacity(n);
    AppProfile().EventCapacity = FList->Capacity();
}

void TEventPane::resizeEvent(QResizeEvent* e)
{
    TCustomDockView::resizeEvent(e);
    FList->setGeometry(0, 0, width(), height());
}
