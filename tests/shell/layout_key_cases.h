// The keys of a keyboard layout pressed on a document through the main window, and what each did:
// the menu commands it ran, the tool's opacity, the canvas's zoom, the tool chosen.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "brush/tool_model.h"
#include "palette/tool_selection.h"
#include "platform/virtual_keys.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/layout_keys.h"

enum : int32_t {
    kFileNew = 16, kFileClose = 20, kFileQuit = 32, kUndo = 48, kRedo = 49, kSelectAll = 128, kZoomIn = 208,
    kZoomOut = 209, kGrid = 221, kSnap = 223, kNavigator = 263, kInfoPane = 264, kEventLog = 265, kSwatches = 267,
};

struct SKeyCase {
    const char* what;
    uint32_t code;
    int key;  // the key code of what the key types
    Qt::KeyboardModifiers mods;
    std::vector<int32_t> commands;  // the menu commands it runs
    int32_t density;                // the tool's opacity after it, -1 for as it was
    bool zooms;                     // the canvas zooms in (a key the document window serves)
    int tool = -1;                  // the tool kind chosen after it, -1 for as it was
};

constexpr Qt::KeyboardModifiers kNone{}, kCtrl = Qt::ControlModifier, kCtrlAlt = Qt::ControlModifier | Qt::AltModifier,
                                  kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Presses each key, in group, on the canvas of a document with the layout in force and sees what
// it did. The grid is bound to Ctrl with VK_OEM_5 (the Japanese yen key) besides, and the menu
// commands are seen, not run, so that each key starts from the same document. The menus name the
// snap's key and the grid's as snapKey and gridKey.
inline void RunKeys(const std::vector<SKeyCase>& cases, const char* snapKey, const char* gridKey, uint32_t group = 0)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    CShortCutMngr& table = s.form->ShortCutMngr();
    for (int i = 0; i < table.count(); ++i)
        if (table.getCommand(i) == kGrid) table.setKey(i, platform::vkOem5, false, true, false);
    s.form->setShortCutKey();
    // The menu names the keys of this keyboard, and the toolkit's own matching finds them there.
    for (const auto& [command, key] : {std::pair(kSnap, snapKey), std::pair(kGrid, gridKey)})
        EXPECT_TRUE(s.form->action(command)->text().endsWith(QStringLiteral("\t") + QString::fromUtf8(key)))
            << s.form->action(command)->text().toStdString();
    std::vector<int32_t> ran;
    s.form->setCommandObserver([&](int32_t id) {
        ran.push_back(id);
        return false;
    });
    s.form->activateWindow();
    w->canvas()->setFocus();
    QApplication::processEvents();
    for (const SKeyCase& c : cases) {
        ran.clear();
        const TToolKind kind = ToolKindOfDetail(TToolDetail(s.form->tool().FToolMode));
        const int32_t density = s.form->toolSelection().toolDensity(kind);
        const int32_t scale = w->view().FViewScale;
        PressKey(s.form->windowHandle(), c.code, c.key, c.mods, group);
        EXPECT_EQ(ran, c.commands) << c.what;
        EXPECT_EQ(s.form->toolSelection().toolDensity(kind), c.density < 0 ? density : c.density) << c.what;
        EXPECT_EQ(w->view().FViewScale > scale, c.zooms) << c.what;
        EXPECT_EQ(int(ToolKindOfDetail(TToolDetail(s.form->tool().FToolMode))), c.tool < 0 ? int(kind) : c.tool)
            << c.what;
    }
}
