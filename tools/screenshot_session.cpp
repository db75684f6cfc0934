// A short session in the real main window and its tool palette for looking at them: a new
// document is painted with mouse strokes and pen strokes of changing pressure in colours chosen
// on the palette, the view is zoomed to 150 % and turned by 30 degrees, and the whole screen is
// written to a PNG file. The program's own dialogs are photographed beside it: the new-document
// dialog, the open dialog, the save question of a changed document and a warning; a selection with
// a rubber band over it and the grabber control; the Layer menu and the layer properties dialog; a three-point ruler with a transform frame, and vertical Japanese
// text with the input method's composition. scripts/screenshot runs it on a virtual X screen.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QComboBox>
#include <QFileSystemModel>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTextCharFormat>
#include <QMenu>
#include <QMenuBar>
#include <QTreeView>
#include <QPixmap>
#include <QTimer>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>
#include <QTest>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <string>

#include "aids/select_transform.h"
#include "aids/ui/font_window.h"
#include "base/profile.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "palette/tool_selection.h"
#include "controls/appearance.h"
#include "controls/ui/etched_group_box_style.h"
#include "palette/ui/brush_editor.h"
#include "palette/ui/gradient_editor.h"
#include "palette/ui/tone_editor.h"
#include "controls/ui/tab_strip.h"
#include "shell/command_table.h"
#include "palette/ui/tool_form.h"
#include "shell/ui/main_form.h"
#include "base/message_boxes.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "shell/ui/message_boxes_ui.h"
#include "shell/ui/new_document_dialog.h"
#include "shell/ui/program_icon.h"
#include "window/grabber_control.h"
#include "window/ui/draw_canvas.h"
#include "window/ui/draw_window.h"

namespace {

void Stroke(TDrawWindow* w, QPoint from, QPoint to, int steps, double wave)
{
    QWidget* c = w->canvas();
    QTest::mousePress(c, Qt::LeftButton, {}, from);
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        const QPoint p(int(from.x() + (to.x() - from.x()) * t),
                       int(from.y() + (to.y() - from.y()) * t + wave * std::sin(t * 6.28318)));
        QTest::mouseMove(c, p);
        QTest::qWait(30);
    }
    QTest::mouseRelease(c, Qt::LeftButton, {}, to);
}

void PenStroke(TDrawWindow* w, QPointF from, QPointF to, int steps)
{
    static QPointingDevice* pen = new QPointingDevice(
        QStringLiteral("pen"), 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    QWidget* c = w->canvas();
    auto send = [&](QEvent::Type type, QPointF p, double prs) {
        QTabletEvent e(type, pen, p, c->mapToGlobal(p), prs, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                       type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(c, &e);
    };
    send(QEvent::TabletPress, from, 0.1);
    for (int i = 1; i <= steps; ++i) {
        const double t = double(i) / steps;
        send(QEvent::TabletMove, from + (to - from) * t, 0.1 + 0.9 * std::sin(t * 3.14159));
        QTest::qWait(30);
    }
    send(QEvent::TabletRelease, to, 0.0);
}

bool Grab(const std::string& path)
{
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool ok = shot.save(QString::fromStdString(path), "PNG");
    std::printf("%s: %dx%d %s\n", path.c_str(), shot.width(), shot.height(), ok ? "written" : "NOT written");
    return ok;
}

// Photographs the modal window that the next call opens, once it is shown, and closes it with
// Esc as a person would.
void GrabNextModal(const std::string& path, bool& ok, std::function<void(QWidget*)> prepare = {})
{
    QTimer::singleShot(400, [path, &ok, prepare] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) {
            std::fprintf(stderr, "screenshot: no dialog for %s\n", path.c_str());
            ok = false;
            return;
        }
        (void)QTest::qWaitForWindowExposed(modal);
        QTest::qWait(200);
        if (prepare) prepare(modal);
        ok = Grab(path) && ok;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
}

// "out.png" gives "out-name.png" beside it.
std::string Beside(const std::string& out, const char* name)
{
    const size_t dot = out.rfind('.');
    const std::string stem = dot == std::string::npos ? out : out.substr(0, dot);
    return stem + "-" + name + ".png";
}

}  // namespace

int main(int argc, char** argv)
{
    // "--grab out.png": only photograph the screen, for sessions driven from outside.
    if (argc > 2 && std::string(argv[1]) == "--grab") {
        QApplication app(argc, argv);
        return Grab(argv[2]) ? 0 : 1;
    }
    const std::string out = argc > 1 ? argv[1] : "screenshot.png";
    UseJapaneseDatesWhenUnset();
    QApplication app(argc, argv);
    InstallToolkitTranslations();
    InstallEtchedGroupBoxes();
    LoadAppProfile(AppProfile());
    AppProfile().showScrollBar = true;
    AppProfile().useZoomAntialias = true;
    SetSysColor32();
    TMainForm form;
    InstallMessageBoxes(&form);
    // Room at the left for the tool palette and its colour pane.
    form.move(232, 0);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) std::fprintf(stderr, "screenshot: the window did not show\n");
    bool ok = true;

    // The new-document dialog as File > New shows it, photographed and then confirmed with a size.
    form.setNewDocumentDialog([&](TNewDocumentValue& v) {
        return ShowNewDocumentDialog(v, &form, [&](QDialog& dlg) {
            QTimer::singleShot(400, [&] {
                (void)QTest::qWaitForWindowExposed(&dlg);
                QTest::qWait(200);
                ok = Grab(Beside(out, "new_document")) && ok;
                dlg.done(1);
            });
        });
    });
    form.execute(cmdFileNew);
    TDrawWindow* w = form.AC();
    if (w == nullptr) return 1;
    form.resize(1040, 800);
    w->resize(900, 680);
    QTest::qWait(100);
    TToolFormModel& tool = form.tool();
    const struct { uint32_t colour; float radius; QPoint a, b; double wave; } strokes[] = {
        {0x00D03020, 8.0f, {120, 120}, {600, 160}, 40},
        {0x002060D0, 14.0f, {140, 300}, {620, 260}, -50},
        {0x0030A040, 4.0f, {200, 420}, {560, 380}, 30},
    };
    // The colours are chosen on the palette, as a person does.
    auto colour = [&](uint32_t c) {
        if (TToolForm* p = form.toolForm())
            p->setForegroundColor(c);
        else
            tool.SetForegroundColor(c);
    };
    for (const auto& s : strokes) {
        colour(s.colour);
        tool.SetPenRadius(s.radius);
        Stroke(w, s.a, s.b, 40, s.wave);
    }
    colour(0x00202020);
    tool.SetPenRadius(10.0f);
    PenStroke(w, QPointF(150, 500), QPointF(650, 520), 40);
    w->ChangeZoom(54000, false);
    w->dispatchRotate(true, 30.0f);
    QTest::qWait(500);
    QApplication::processEvents();
    ok = Grab(out) && ok;
    ok = ProgramIcon().pixmap(128, 128).save(QString::fromStdString(Beside(out, "icon")), "PNG") && ok;

    // An elliptic selection with its moving outline and a rectangle being drawn over it as a rubber
    // band (let go with Esc), then the grabber control over the view with its zoom-in button under
    // the pointer.
    {
        QWidget* c = w->canvas();
        form.toolSelection().setToolMode(tdSelectEllipse);
        Stroke(w, QPoint(330, 180), QPoint(560, 380), 10, 0);
        form.toolSelection().setToolMode(tdFillRectangle);
        QTest::mousePress(c, Qt::LeftButton, {}, QPoint(160, 140));
        for (int i = 1; i <= 10; ++i) QTest::mouseMove(c, QPoint(160 + 30 * i, 140 + 22 * i));
        QTest::qWait(300);
        ok = Grab(Beside(out, "rubber_band")) && ok;
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Escape);
        QTest::mouseRelease(c, Qt::LeftButton, {}, QPoint(460, 360));
        form.toolSelection().setToolMode(tdGrabberPosition);
        QTest::qWait(100);
        const QRect g = w->grabberRect();
        const TRect zoomIn = w->grabber().ButtonRect(gcButtonZoomIn);
        QTest::mouseMove(c, g.topLeft() + QPoint((zoomIn.Left + zoomIn.Right) / 2, (zoomIn.Top + zoomIn.Bottom) / 2));
        QTest::qWait(300);
        ok = Grab(Beside(out, "grabber")) && ok;
        form.toolSelection().setToolMode(tdPencil5);
        w->doDeselectAll();
    }

    // The Layer menu as it drops down, and the properties dialog of the active layer.
    for (QAction* a : form.menuBar()->actions())
        if (a->menu() && a->text() == QString::fromUtf8("レイヤー(&L)")) {
            form.menuBar()->setActiveAction(a);
            QTest::qWait(500);
            ok = Grab(Beside(out, "layer_menu")) && ok;
            a->menu()->close();
            QTest::qWait(100);
        }
    GrabNextModal(Beside(out, "layer_properties"), ok);
    form.execute(109);

    // A three-point perspective ruler over the picture with the layer's transform frame dragged by
    // a corner and turned from outside it; then a vertical Japanese text on a new point with the
    // input method's composition still open, its clauses underlined.
    w->dispatchRotate(true, 0.0f);
    w->ChangeZoom(36000, false);
    QTest::qWait(200);
    form.execute(FindAction("actRlrThreePointPers")->id);
    form.execute(FindAction("ActLyrTrans")->id);
    if (TSelectTransform* t = w->document()->getSelectTransform()) {
        auto at = [&](int32_t marker) {
            const sFPos v = t->getViewMarkerPoint(marker);
            return QPoint(int(v.x), int(v.y));
        };
        const QPoint corner = at(kMarkerBottomRight);
        Stroke(w, corner, corner - QPoint(90, 60), 10, 0);
        const QPoint outside = at(kMarkerTopRight) + QPoint(40, -10);
        Stroke(w, outside, outside + QPoint(40, 50), 10, 0);
    }
    QTest::qWait(1500);
    w->canvas()->update();
    QTest::qWait(200);
    ok = Grab(Beside(out, "ruler_transform")) && ok;
    w->transformEnd(true);
    form.toolSelection().setToolMode(tdFillText);
    QTest::mouseClick(w->canvas(), Qt::LeftButton, {}, QPoint(520, 120));
    QApplication::processEvents();
    if (TFontWindow2* f = w->fontWindow()) {
        f->sizeMngr().setValue(48);
        const int ipa = f->faceBox()->findText(QStringLiteral("IPAGothic"));
        if (ipa >= 0) f->faceBox()->setCurrentIndex(ipa);
        QTest::mouseClick(f->vertButton(), Qt::LeftButton);
        QInputMethodEvent typed;
        typed.setCommitString(QString::fromUtf8("日本語"));
        QApplication::sendEvent(w->canvas(), &typed);
        QTextCharFormat clause, target;
        clause.setFontUnderline(true);
        target.setFontUnderline(true);
        target.setBackground(QColor(0, 0, 128));
        QInputMethodEvent composing(QString::fromUtf8("入力中"),
                                    {QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 0, 2, target),
                                     QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, 2, 1, clause)});
        QApplication::sendEvent(w->canvas(), &composing);
    }
    QTest::qWait(400);
    ok = Grab(Beside(out, "vertical_text")) && ok;
    if (TFontWindow2* f = w->fontWindow()) {
        QInputMethodEvent drop(QString(), {});
        QApplication::sendEvent(w->canvas(), &drop);
        QTest::mouseClick(f->okButton(), Qt::LeftButton);
    }
    form.toolSelection().setToolMode(tdPencil5);
    // The levels, lighting and Gaussian blur dialogs over their previews, and the colour-range
    // dialog with its selection preview, on the painted layer (the text has a layer of its own).
    {
        std::lock_guard lk(w->documentLock());
        TPaper& p = *w->document();
        for (int32_t i = 0; i < p.getLayerCount(); ++i)
            if (p.getLayerData(i)->LayerType() == ltRaster) {
                p.EventLayerActive(&p.getActiveFlow(), i);
                break;
            }
    }
    form.updateActions();
    const std::pair<const char*, int32_t> dialogs[] = {
        {"levels", 161}, {"lighting", 185}, {"gaussian_blur", 175}, {"color_range", 131}};
    for (const auto& [name, id] : dialogs) {
        GrabNextModal(Beside(out, name), ok);
        form.execute(id);
    }
    // The gradient editor on the palette's gradients, and two preset files side by side.
    GrabNextModal(Beside(out, "gradient_editor"), ok);
    EditGradientItem();
    // The brush editor on its nib page, and the tone editor.
    GrabNextModal(Beside(out, "brush_editor"), ok, [](QWidget* modal) {
        if (auto* ed = dynamic_cast<TFormBrushEditor*>(modal)) {
            ed->Tab()->setActiveIndex(1);
            QTest::qWait(100);
        }
    });
    EditPenMethodItem();
    GrabNextModal(Beside(out, "tone_editor"), ok);
    EditToneItem();
    GrabNextModal(Beside(out, "preset_files"), ok);
    form.execute(cmdEditPresetFile);

    // The open dialog with the picture just painted selected in it and shown in its preview, the
    // save question of the changed document (closed with Esc: cancel keeps it) and a warning.
    const std::string folder = (std::filesystem::temp_directory_path() / "kestrova_screenshot").string();
    std::filesystem::create_directories(folder);
    const std::string picture = folder + "/painting.png";
    w->savePaper(picture, false);
    AppProfile().loadPath = folder;
    AppProfile().pictLoadExtIdx = 7;  // all pictures
    GrabNextModal(Beside(out, "open_dialog"), ok, [&](QWidget* modal) {
        // The folder lists its files a moment after the dialog shows; the picture is chosen then
        // and its preview decoded.
        QTest::qWait(500);
        // Clicked in the list, as a person chooses it.
        auto* list = modal->findChild<QTreeView*>();
        auto* files = modal->findChild<QFileSystemModel*>();
        if (list && files) {
            const QModelIndex at = files->index(QString::fromStdString(picture));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(at).center());
        }
        QTest::qWait(800);
    });
    form.execute(cmdFileOpen);
    GrabNextModal(Beside(out, "question"), ok);
    form.execute(cmdFileClose);
    GrabNextModal(Beside(out, "warning"), ok);
    ShowWarningMessage(FormatResString(rsPathMessageFmt, LoadResString(rsFileNotFound), "/tmp/missing.kvi"));

    // The sample recording played slowly, photographed half-way, then played on to its report.
    for (TDrawWindow* d : form.drawWindows()) d->setModified(false);
    form.closeDocument();
    AppProfile().eventWait = 16;
    TDrawWindow* played = form.openFile(std::string(KESTROVA_SAMPLES_DIR) + "/first_strokes.ke5");
    if (played == nullptr) {
        std::fprintf(stderr, "screenshot: the sample recording did not open\n");
        return 1;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (played->isEventPlaying() && played->getEventPlayProgress() < 50.0f &&
           std::chrono::steady_clock::now() < until)
        QTest::qWait(5);
    form.execute(cmdEventPause);
    QTest::qWait(300);
    ok = Grab(Beside(out, "playback")) && ok;
    // The report opens when the playback ends, inside the step that ends it: it is watched for.
    auto* watch = new QTimer(&form);
    watch->setInterval(50);
    QObject::connect(watch, &QTimer::timeout, [&, watch] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        watch->stop();
        (void)QTest::qWaitForWindowExposed(modal);
        QTest::qWait(300);
        ok = Grab(Beside(out, "report")) && ok;
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    watch->start();
    form.execute(cmdEventPause);
    while (played->isEventPlaying() && std::chrono::steady_clock::now() < until) QTest::qWait(5);
    QTest::qWait(100);

    for (TDrawWindow* d : form.drawWindows()) d->setModified(false);
    return ok ? 0 : 1;
}
