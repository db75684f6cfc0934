// A main window on the offscreen platform with every dialog and message box answered by the
// test: new documents get the size asked, file dialogs the path given, confirmations the answers
// queued, and warnings are collected.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>

#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "base/warning.h"
#include "platform/key_state.h"
#include "platform/registry.h"
#include "shell/command_table.h"
#include "shell/ui/main_form.h"
#include "palette/ui/palette_panes.h"
#include "window/ui/draw_canvas.h"
#include "tests/qt_app.h"

// How long a test waits at most for what a timer or another thread does: ample on a machine busy
// with other work, and a wait whose condition holds ends at once.
constexpr int kWaitMs = 10000;

// Runs the event loop until done() holds, for kWaitMs at most; whether it held.
template <typename Done>
bool WaitUntil(Done done)
{
    return QTest::qWaitFor(done, kWaitMs);
}

// How the program starts: the files named on its command line, and the window maximised as the
// stored profile may ask (at the size it had before, until the platform maximises it).
struct SProgramStart {
    std::vector<std::string> files;
    bool maximised = false;
};

struct GuiSession {
    std::unique_ptr<TMainForm> form;
    std::vector<std::string> warnings, infos, questions;
    std::deque<int> answers;     // confirmation answers, in order
    std::string nextPath;        // what the next file dialog returns ("" cancels)
    TNewDocumentValue newDoc;
    uint32_t clock = 1000;
    std::string dir;

    GuiSession()
    {
        TestApp();
        CAppProfile& p = AppProfile();
        p.showScrollBar = true;
        p.useZoomAntialias = true;
        p.EnbAutoSize = 0;
        p.childWinMax = false;
        p.silentFileIO = true;
        // The font window remembers the last text's face and styles; every session starts from
        // the defaults, as a first run does.
        const CAppProfile defaults;
        p.fontFace = defaults.fontFace;
        p.fontPoint = defaults.fontPoint;
        p.fontItalic = defaults.fontItalic;
        p.fontBold = defaults.fontBold;
        p.fontVertical = defaults.fontVertical;
        SetWarningMode(eWarningMode::wmInteractive);
        SetWarningBox([this](std::string_view t) { warnings.emplace_back(t); });
        SetInfoBox([this](std::string_view t) { infos.emplace_back(t); });
        SetConfirmBox([this](std::string_view t, eConfirmButtons) {
            questions.emplace_back(t);
            if (answers.empty()) return int(mrCancel);
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        dir = (std::filesystem::temp_directory_path() /
               ("kestrova_gui_" + std::to_string(getpid()) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this))))
                  .string();
        std::filesystem::create_directories(dir);
        // The shortcut file and the other presets live in the session's own folder.
        p.presetPath = dir;
        // The settings the window keeps (the recent files) stay in the session's folder.
        platform::SetRegistryFile(dir + "/settings.ini");
        start();
    }

    // The program starts again over the session's folder and its stored profile, as after a quit:
    // the main window is made afresh, with the dialogs answered as before.
    void restart(const SProgramStart& how = {})
    {
        form.reset();
        platform::SetRegistryFile(dir + "/settings.ini");
        EXPECT_TRUE(SaveAppProfile(AppProfile()));
        EXPECT_TRUE(LoadAppProfile(AppProfile()));
        start(how);
    }

    void start(const SProgramStart& how = {})
    {
        form = std::make_unique<TMainForm>();
        form->setNewDocumentDialog([this](TNewDocumentValue& v) {
            const std::string name = v.Name;
            v = newDoc;
            if (v.Name.empty()) v.Name = name;
            return true;
        });
        form->setFileDialog([this](std::string& path, eFileDialogKind, const std::string&, const std::string&) {
            if (nextPath.empty()) return false;
            path = nextPath;
            nextPath.clear();
            return true;
        });
        form->setCommandLineFiles(how.files);
        if (how.maximised) {
            form->showMaximized();
        } else {
            form->resize(1000, 760);
            form->show();
        }
        (void)QTest::qWaitForWindowExposed(form.get());
        releaseHeldKeys();
    }

    // A session starts with no key held, as a person's hands are off the keyboard when the program
    // starts: the modifiers an earlier test's last input left the application holding are let go,
    // through the main window as the window system would report each release.
    void releaseHeldKeys()
    {
        const std::pair<Qt::KeyboardModifier, Qt::Key> keys[] = {
            {Qt::ShiftModifier, Qt::Key_Shift}, {Qt::ControlModifier, Qt::Key_Control}, {Qt::AltModifier, Qt::Key_Alt},
            {Qt::MetaModifier, Qt::Key_Meta}};
        for (const auto& [m, k] : keys) {
            const Qt::KeyboardModifiers held = QGuiApplication::keyboardModifiers();
            if (held & m) QTest::keyRelease(form->windowHandle(), k, held & ~m);
        }
        platform::ReleaseTrackedKeys();
    }

    ~GuiSession()
    {
        // Nothing may ask while the windows go.
        for (TDrawWindow* w : form->drawWindows()) w->setModified(false);
        form.reset();
        SetWarningBox(nullptr);
        SetInfoBox(nullptr);
        SetConfirmBox(nullptr);
        platform::SetRegistryFile("");
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // The tool palette, once the main window has made it.
    TToolForm* palette()
    {
        WaitUntil([this] { return form->toolForm() != nullptr; });
        return form->toolForm();
    }

    TDrawWindow* newDocument(int32_t w, int32_t h)
    {
        newDoc.Width = w;
        newDoc.Height = h;
        form->execute(cmdFileNew);
        TDrawWindow* win = form->AC();
        if (win) {
            win->setClock([this] { return clock += 30; });
            QApplication::processEvents();
        }
        return win;
    }

    // Waits until the window's merge thread has every level current.
    static bool settle(TDrawWindow* w)
    {
        const bool settled = WaitUntil([w] {
            QApplication::processEvents();
            bool done = w->mergeThread().threadUpdateEvent().isSet();
            for (int k = 0; k < kMergeLevels; ++k) done = done && w->mergeThread().isDoneMerge(k);
            return done;
        });
        if (settled) QApplication::processEvents();
        return settled;
    }

    // A mouse drag through the points (view coordinates of the canvas).
    static void drag(TDrawWindow* w, const std::vector<QPoint>& pts, Qt::KeyboardModifiers mods = {})
    {
        QWidget* c = w->canvas();
        QTest::mousePress(c, Qt::LeftButton, mods, pts.front());
        for (size_t i = 1; i < pts.size(); ++i) QTest::mouseMove(c, pts[i]);
        QTest::mouseRelease(c, Qt::LeftButton, mods, pts.back());
    }

    static QPointingDevice* pen()
    {
        static QPointingDevice* d = new QPointingDevice(
            QStringLiteral("test pen"), 4242, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
            QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
                QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt,
            1, 3);
        return d;
    }

    static bool sendTablet(TDrawWindow* w, QEvent::Type type, QPointF local, qreal pressure)
    {
        QWidget* c = w->canvas();
        const QPointF global = c->mapToGlobal(local);
        const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
        QTabletEvent e(type, pen(), local, global, pressure, 10.0f, -5.0f, 0.0f, 0.0, 0.0f, Qt::NoModifier,
                       Qt::LeftButton, buttons);
        QApplication::sendEvent(c, &e);
        return e.isAccepted();
    }
};

// The palette's panes, once the main window has made them (they follow its first show).
inline TPalettePanes* WaitForPanes(TMainForm& f)
{
    WaitUntil([&f] { return f.palettePanes() != nullptr; });
    return f.palettePanes();
}

// Until the palette's panes are bound to w, as they are a moment after it has become the active
// document window; whether they are.
inline bool PanesBoundTo(TMainForm& f, TDrawWindow* w)
{
    return WaitUntil([&f, w] { return f.palettePanes() != nullptr && f.palettePanes()->Window() == static_cast<IPaneWindow*>(w); });
}

// Opens the recording at path paused, through the playback menu's open command; the window it
// plays in (null when none opened).
inline TDrawWindow* OpenRecordingPaused(TMainForm& f, const std::string& path)
{
    f.setEventDialog([path](std::string& chosen, bool& paused, bool save) {
        EXPECT_FALSE(save);
        chosen = path;
        paused = true;
        return true;
    });
    f.execute(cmdEventOpen);
    return f.AC();
}

// Answers the next modal window from inside its loop, as a person would. It waits for the window
// to be shown: a zero timer can fire in an event loop run before the dialog's own, find no
// window, and leave the dialog waiting for ever.
inline void WhenModalShows(std::function<void(QWidget*)> fn)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, fn, tries = 0]() mutable {
        QWidget* d = QApplication::activeModalWidget();
        if (d == nullptr && ++tries < 2000) return;
        poll->stop();
        poll->deleteLater();
        if (d == nullptr) {
            ADD_FAILURE() << "no dialog was shown";
            return;
        }
        fn(d);
    });
    poll->start();
}

// Runs run(); when it shows a modal window, that window is handed to onShown from inside its loop
// and then cancelled. Whether a modal window showed.
inline bool ShowsModal(const std::function<void()>& run, const std::function<void(QWidget*)>& onShown = {})
{
    bool shown = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* d = QApplication::activeModalWidget();
        if (d == nullptr) return;
        poll.stop();
        shown = true;
        if (onShown) onShown(d);
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    });
    poll.start();
    run();
    poll.stop();
    return shown;
}
