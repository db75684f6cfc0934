// Sessions through the main window with the document menus: the clipboard shared with other
// programs (copies, cut, pastes, a picture of another program, hostile data), pictures saved at
// once after a change at a small zoom, the recent-file list, and a session whose recording renders
// to the picture the window saved.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMenu>

#include <fstream>

#include "document/clipboard_exchange.h"
#include "base/byte_fields.h"
#include "base/resource_strings.h"
#include "document/chunk_io.h"
#include "platform/clipboard.h"
#include "platform/registry.h"
#include "shell/memory_readout.h"
#include "tests/shell/document_menus_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace doc_menus;

std::vector<uint8_t> FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

std::vector<uint32_t> LayerPixels(TDrawWindow* w, int32_t idx)
{
    std::lock_guard lk(w->documentLock());
    const CBlockVMTC& img = *w->document()->getLayerData(idx)->Image();
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) px.push_back(img.getColor(x, y));
    return px;
}

TEST(DocumentSessions, CopyAndPasteThroughTheSharedClipboard)
{
    GuiSession s;
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();

    // Copy of the merged picture without a selection: opaque, the picture as shown.
    ASSERT_TRUE(w->doDeselectAll());
    ASSERT_TRUE(GuiSession::settle(w));
    std::vector<uint32_t> alphaBefore;
    for (uint32_t px : State(w, false).merged) alphaBefore.push_back(px >> 24);
    ASSERT_TRUE(w->copyVramToClipboard());
    std::unique_ptr<TMTC> got = GetClipboardImage();
    ASSERT_TRUE(got);
    std::vector<uint32_t> rgb;
    for (int32_t y = 0; y < got->Height(); ++y)
        for (int32_t x = 0; x < got->Width(); ++x) rgb.push_back(got->pixelAt(x, y)->all & 0xFFFFFF);
    EXPECT_EQ(rgb, MergedRGB(w));
    sBox box;
    EXPECT_FALSE(GetClipBoxFromClipboard(box));

    // With a selection: the clip box, transparency outside it, and merged level 0 keeps its alpha.
    {
        std::lock_guard lk(w->documentLock());
        ASSERT_TRUE(SetSelection(p, kSelection));
    }
    ASSERT_TRUE(w->copyVramToClipboard());
    ASSERT_TRUE(GetClipBoxFromClipboard(box));
    EXPECT_EQ(box, kSelection);
    const auto picture = platform::ClipboardDecodedImage(int64_t(1) << 30);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixels[0] >> 24, 0u);
    EXPECT_EQ(picture->pixels[size_t(15) * kW + 20] >> 24, 255u);
    std::vector<uint32_t> alphaAfter;
    for (uint32_t px : State(w, false).merged) alphaAfter.push_back(px >> 24);
    EXPECT_EQ(alphaAfter, alphaBefore);

    // Copy of the layer with its attributes, pasted as a new layer of another document: its
    // title, mode and opacity come along; only the selected part is copied.
    {
        std::lock_guard lk(w->documentLock());
        p.getLayerData(1)->setCaption("線画");
        p.getLayerData(1)->setTrans(200);
    }
    s.form->execute(51);
    TDrawWindow* other = PreparedWindow(s);
    ASSERT_NE(other, nullptr);
    const int32_t layers = other->document()->getLayerCount();
    s.form->execute(53);
    ASSERT_TRUE(GuiSession::settle(other));
    ASSERT_EQ(other->document()->getLayerCount(), layers + 1);
    const CLayerData& pasted = *other->document()->getActiveLayerData();
    EXPECT_EQ(pasted.Caption(), "線画");
    EXPECT_EQ(pasted.Trans(), 200);
    EXPECT_EQ(pasted.Image()->getColor(6, 5) >> 24, 0u);       // outside the selection
    EXPECT_EQ(pasted.Image()->getColor(12, 10), 0xC0E02010u);  // inside it
    EXPECT_TRUE(other->isModified());

    // Paste into the active layer: marked modified, and the merged picture follows at once.
    other->setModified(false);
    ASSERT_TRUE(other->pasteStd());
    EXPECT_TRUE(other->isModified());
    EXPECT_EQ(State(other, false).merged, State(other, true).merged);

    // Cut: the selected part leaves the layer, reaches the clipboard, and one undo brings it back.
    s.form->mdiArea()->setActiveSubWindow(w);
    const std::vector<uint32_t> layerBefore = LayerPixels(w, 1);
    s.form->updateActions();
    ASSERT_TRUE(s.form->action(50)->isEnabled());
    s.form->execute(50);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(p.getLayerData(1)->Image()->getColor(12, 10) >> 24, 0u);
    EXPECT_EQ(p.getLayerData(1)->Image()->getColor(6, 5), 0xFF20C040u);
    ASSERT_TRUE(GetClipboardImage());
    ASSERT_TRUE(w->Undo());
    EXPECT_EQ(LayerPixels(w, 1), layerBefore);

    // The working image stayed with the active layer through every copy.
    EXPECT_EQ(p.getActiveFlow().LayerID(), p.getActiveLayerData()->getUniqueID());
}

TEST(DocumentSessions, PicturesOfOtherProgramsAndHostileData)
{
    GuiSession s;
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    // A PNG put by another program: pasted as a plain opaque layer.
    std::vector<uint32_t> px(size_t(20) * 10);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0x80000000u | uint32_t(i * 977);
    const std::string pngPath = s.dir + "/other.png";
    sablewick::PngOptions po;
    po.withAlpha = true;
    ASSERT_EQ(sablewick::EncodePNG(pngPath, px.data(), 20, 10, 20, po), 0);
    {
        platform::ClipboardContent c;
        c.setData(kMimePng, FileBytes(pngPath));
        ASSERT_TRUE(platform::ClipboardPut(std::move(c)));
    }
    s.form->updateActions();
    EXPECT_TRUE(s.form->action(53)->isEnabled());
    EXPECT_TRUE(s.form->action(17)->isEnabled());
    const int32_t layers = w->document()->getLayerCount();
    s.form->execute(53);
    ASSERT_EQ(w->document()->getLayerCount(), layers + 1);
    const CLayerData& pasted = *w->document()->getActiveLayerData();
    EXPECT_EQ(pasted.Image()->getColor(3, 2), (px[2 * 20 + 3] & 0xFFFFFFu) | 0xFF000000u);
    EXPECT_EQ(pasted.Mode(), LM_STD);

    // A new document from it.
    TDrawWindow* fresh = s.form->newFromClipboard();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->document()->PaperSize(), (sSize{20, 10}));
    EXPECT_TRUE(ReplaysAsLive(s, fresh, "from_clipboard"));

    // Hostile data: each is refused or brought into range, and nothing breaks.
    const auto put = [](const std::vector<std::pair<std::string, std::vector<uint8_t>>>& formats) {
        platform::ClipboardContent c;
        for (const auto& [m, b] : formats) c.setData(m, b);
        return platform::ClipboardPut(std::move(c));
    };
    std::vector<uint8_t> bmp = {'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
    bmp.resize(54, 0);
    bmp[18] = 4;                     // width 4
    bmp[22] = 0xFC, bmp[23] = 0xFF;  // height -4 (top-down)
    bmp[24] = 0xFF, bmp[25] = 0xFF;
    bmp[26] = 1;
    bmp[28] = 24;
    ASSERT_TRUE(put({{kMimeBmp, bmp}}));  // short: no rows at all
    EXPECT_FALSE(w->doPasteNew());
    EXPECT_FALSE(s.form->newFromClipboard());
    bmp[21] = 0x40;  // width 4 + 0x40000000
    ASSERT_TRUE(put({{kMimeBmp, bmp}}));
    EXPECT_FALSE(w->doPasteNew());
    s.warnings.clear();
    EXPECT_FALSE(w->pasteStd());
    EXPECT_EQ(s.warnings.size(), 1u);  // "no bitmap on the clipboard"

    // Layer attributes of another program: a title without its end, a canvas of 50000.
    SOlyHeader h;
    h.flags = kOlyVisible;
    h.mode = 3;
    h.trans = 255;
    h.imgSize = {20, 10};
    h.viewSize = {50000, 12};
    std::vector<uint8_t> attr(8 + kOlyHeaderBytes);
    EncodeOlyHeader(h, attr.data() + 8);
    const uint32_t size = kOlyHeaderBytes + 8;
    const uint8_t head[8] = {'K', 'L', 'Y', 'R', uint8_t(size), 0, 0, 0};
    std::copy(head, head + 8, attr.begin());
    for (char16_t c : std::u16string(u"abcdefgh")) {
        attr.push_back(uint8_t(c));
        attr.push_back(0);
    }
    ASSERT_TRUE(put({{kMimePng, FileBytes(pngPath)}, {kMimeLayerAttr, attr}, {kMimeClipBox, {1, 0, 0, 0, 2, 0, 0, 0}}}));
    TDrawWindow* clamped = s.form->newFromClipboard();
    ASSERT_NE(clamped, nullptr);
    EXPECT_EQ(clamped->document()->PaperSize(), (sSize{10000, 12}));
    EXPECT_EQ(clamped->document()->getActiveLayerData()->Caption(), "abcd");
    for (TDrawWindow* d : s.form->drawWindows()) d->setModified(false);
}

TEST(DocumentSessions, APictureSavedAtOnceAfterALayerFlipShowsIt)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(400, 300);
    ASSERT_NE(w, nullptr);
    {
        std::lock_guard lk(w->documentLock());
        TPaper& p = *w->document();
        ASSERT_TRUE(p.eventLayerAdd(p.getActiveFlow(), 1, 400, 300, LM_STD, 255, true, true));
        FillBox(*p.getLayerData(1), {10, 20, 60, 200}, 0xFF2040C0u);
        p.EventLayerActive(&p.getActiveFlow(), 1);
        p.makeMergedImage();
    }
    w->ChangeZoom(9000, true);  // 25 %: the view reads level 2
    ASSERT_TRUE(GuiSession::settle(w));
    s.form->execute(96);  // flip the layer
    const std::string png = s.dir + "/flipped.png";
    ASSERT_TRUE(w->savePaper(png, false));
    sablewick::DecodedImage img;
    ASSERT_EQ(sablewick::DecodePNG(png, img), 0);
    const auto at = [&](int32_t x, int32_t y) { return img.pixels[size_t(y) * 400 + size_t(x)] & 0xFFFFFFu; };
    EXPECT_EQ(at(400 - 1 - 10, 20), 0x2040C0u);
    EXPECT_EQ(at(10, 20), 0xFFFFFFu);
}

TEST(DocumentSessions, RecentFilesKeepTheLastNineInOrder)
{
    std::vector<std::string> paths;
    {
        GuiSession s;
        for (int i = 0; i < 11; ++i) {
            const std::string path = s.dir + "/pic & " + std::to_string(i) + ".png";
            std::vector<uint32_t> px(16, 0xFF000000u | uint32_t(i));
            ASSERT_EQ(sablewick::EncodePNG(path, px.data(), 4, 4, 4, sablewick::PngOptions()), 0);
            ASSERT_NE(s.form->openFile(path), nullptr);
            paths.push_back(path);
        }
        const std::vector<std::string> expect(paths.rbegin(), paths.rbegin() + 9);
        EXPECT_EQ(s.form->recentFiles().Items(), expect);
        // Stored by number, read back in that order.
        TMRUFileList back;
        back.AutoSaveName = kProfileKey;
        back.AutoSaveKey = "fileMRU";
        ASSERT_TRUE(back.Load());
        EXPECT_EQ(back.Items(), expect);
        auto key = platform::RegistryKey::Open(std::string(kProfileKey) + "\\fileMRU", false);
        ASSERT_TRUE(key);
        EXPECT_EQ(key->ReadString("path0"), paths[10]);
        EXPECT_EQ(key->ReadString("path8"), paths[2]);
        EXPECT_FALSE(key->ValueExists("path9"));
        // The menu shows them numbered, the "&" of a path shown as it is.
        QMenu* menu = s.form->findChild<QMenu*>(QStringLiteral("fileMRUList"));
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 9);
        EXPECT_TRUE(menu->actions()[0]->text().startsWith(QStringLiteral("&1 ")));
        EXPECT_TRUE(menu->actions()[0]->text().contains(QStringLiteral("pic && 10")));
        // Choosing the entry of a file that went opens nothing and drops it.
        for (TDrawWindow* w : s.form->drawWindows()) w->close();
        QApplication::processEvents();
        fs::remove(paths[5]);
        menu->actions()[5]->trigger();
        QApplication::processEvents();
        EXPECT_EQ(s.form->recentFiles().Items().size(), 8u);
        EXPECT_TRUE(s.form->drawWindows().empty());
        s.warnings.clear();
        // An existing one opens and moves to the top.
        menu->actions()[3]->trigger();
        QApplication::processEvents();
        ASSERT_EQ(s.form->drawWindows().size(), 1u);
        EXPECT_EQ(s.form->recentFiles().Items().front(), paths[7]);
    }
}

TEST(DocumentSessions, ASessionOfMenuCommandsRendersAsTheWindowShowsIt)
{
    GuiSession s;
    ScriptedDialogs dialogs;
    s.form->setDocumentDialogs(&dialogs);
    TDrawWindow* w = s.newDocument(120, 90);
    ASSERT_NE(w, nullptr);
    s.form->tool().SetForegroundColor(0x00C04020u);
    // Three layers from the Layer menu, the middle one multiplied at half opacity.
    for (const char* name : {"一", "二", "三"}) {
        dialogs.newLayer = TNewLayerValue{name, LM_STD, 255, 0x00FFFFFFu};
        s.form->execute(80);
    }
    ASSERT_EQ(w->document()->getLayerCount(), 4);
    dialogs.props = [](TLayerOptionValue& v) {
        v.LayerMode = LM_MUL;
        v.Opaque = 128;
    };
    {
        std::lock_guard lk(w->documentLock());
        w->document()->EventLayerActive(&w->document()->getActiveFlow(), 2);
    }
    s.form->execute(109);
    // Something on each: a fill of a selection each, in its own colour.
    for (int32_t i = 1; i <= 3; ++i) {
        {
            std::lock_guard lk(w->documentLock());
            TPaper& p = *w->document();
            p.EventLayerActive(&p.getActiveFlow(), i);
            ASSERT_TRUE(p.eventSelectRect(p.getActiveFlow(), i, {float(10 * i), float(8 * i)},
                                          {float(10 * i + 50), float(8 * i + 40)}, matNew, true));
        }
        s.form->tool().SetForegroundColor(0x00301000u * uint32_t(i) + 0x40);
        s.form->execute(54);
    }
    s.form->execute(68);  // flip the image
    dialogs.size = TImageSizeValue{150, 100, ispCenterMiddle};
    s.form->execute(64);  // canvas size
    s.form->execute(51);  // copy the selected part of the layer
    s.form->execute(53);  // paste as a layer
    s.form->execute(129);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(w->document()->PaperSize(), (sSize{150, 100}));
    EXPECT_EQ(w->document()->getLayerCount(), 5);
    EXPECT_TRUE(ReplaysAsLive(s, w, "menus"));
    // And as JPEG with its dialog, and as PSD.
    dialogs.jpeg = TJpegSaveOption{0, 95, 0, false, false};
    const std::string jpg = s.dir + "/menus.jpg", psd = s.dir + "/menus.psd";
    ASSERT_TRUE(w->savePaper(jpg, true));
    sablewick::DecodedImage img;
    ASSERT_EQ(sablewick::DecodeJPEG(jpg, img), 0);
    ASSERT_EQ(img.width, 150);
    ASSERT_EQ(img.height, 100);
    // The picture as shown, within what the compression changes, top row first.
    const std::vector<uint32_t> shown = MergedRGB(w);
    double diff = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        for (int c = 0; c < 24; c += 8) diff += std::abs(int(shown[i] >> c & 0xFF) - int(img.pixels[i] >> c & 0xFF));
    EXPECT_LT(diff / double(shown.size() * 3), 4.0);
    ASSERT_TRUE(w->savePaper(psd, true));
    // Recording is on: the PSD does not hold everything, the document stays modified.
    EXPECT_TRUE(w->isModified());
    dialogs.jpeg.reset();
    s.infos.clear();
    EXPECT_FALSE(w->savePaper(s.dir + "/cancelled.jpg", true));
    EXPECT_TRUE(s.infos.empty());
    EXPECT_FALSE(fs::exists(s.dir + "/cancelled.jpg"));
}

TEST(DocumentSessions, LayerExportAndDatedBmp)
{
    GuiSession s;
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    {
        std::lock_guard lk(w->documentLock());
        w->document()->getLayerData(1)->setCaption("a/b");
    }
    std::string proposed;
    s.form->setFileDialog([&](std::string& path, eFileDialogKind, const std::string& name, const std::string&) {
        proposed = name;
        path = s.dir + "/layer.png";
        return true;
    });
    ASSERT_TRUE(w->saveLayer(1));
    // A "/" of the title leads nowhere.
    EXPECT_EQ(proposed.find('/'), std::string::npos);
    EXPECT_NE(proposed.find("a_b"), std::string::npos);
    sablewick::DecodedImage img;
    ASSERT_EQ(sablewick::DecodePNG(s.dir + "/layer.png", img), 0);
    EXPECT_TRUE(img.hasAlpha);
    EXPECT_EQ(img.pixels[size_t(5) * kW + 6], 0xFF20C040u);
    EXPECT_EQ(img.pixels[0] >> 24, 0u);
    EXPECT_EQ(w->document()->getActiveFlow().LayerID(), w->document()->getActiveLayerData()->getUniqueID());

    std::tm day{};
    day.tm_year = 2024 - 1900;
    day.tm_mon = 4;
    day.tm_mday = 3;
    std::ofstream(s.dir + "/2024-05-03.bmp") << "x";
    std::ofstream(s.dir + "/2024-05-03(2).bmp") << "x";
    EXPECT_EQ(MakeDatedBmpPath(s.dir, day), s.dir + "/2024-05-03(3).bmp");
}

TEST(DocumentSessions, OlderFilesOpenWithoutAPathAndGroupsDissolve)
{
    GuiSession s;
    // An older layered file: 2 x 1, one layer of two grey pixels. It opens with the warning about
    // its events and with no path to save back to.
    std::vector<uint8_t> wpb;
    EvWriter wr(wpb);
    wr.bytes("WPB2", 4);
    wr.u32(0), wr.i32(2), wr.i32(1), wr.u32(0xFFFFFF);
    wr.u8(0), wr.u8(0), wr.u8(0), wr.u8(0), wr.u32(0), wr.u32(0);
    wr.u8(0), wr.u8(255), wr.u8(1), wr.zeros(5), wr.u32(4), wr.u8(2), wr.u8(90), wr.u8(90), wr.u8(90);
    const std::string old = s.dir + "/old.wpb";
    std::ofstream(old, std::ios::binary).write(reinterpret_cast<const char*>(wpb.data()), std::streamsize(wpb.size()));
    s.warnings.clear();
    TDrawWindow* o = s.form->openFile(old);
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->hasFileName());
    EXPECT_EQ(o->document()->Filename(), old);
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0], LoadResString(rsWpbEventsIgnored));
    EXPECT_FALSE(o->document()->__getEventMngr()->isRecording());
    // Another kind under the name: said so; too short to tell: nothing at all.
    std::ofstream(s.dir + "/other.wpb", std::ios::binary) << "WPX3....";
    std::ofstream(s.dir + "/short.wpb", std::ios::binary) << "WP";
    s.warnings.clear();
    EXPECT_EQ(s.form->openFile(s.dir + "/other.wpb"), nullptr);
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0], LoadResString(rsUnknownFormat));
    s.warnings.clear();
    EXPECT_EQ(s.form->openFile(s.dir + "/short.wpb"), nullptr);
    EXPECT_TRUE(s.warnings.empty());

    // A document of grouped layers of the older model opens with the groups dissolved, looking the
    // same, with nothing to undo.
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    {
        std::lock_guard lk(w->documentLock());
        TPaper& p = *w->document();
        p.getLayerData(2)->setGroupLevel(1);
        p.__getLayerMngr()->initGroupAry(true);
        p.makeMergedImage();
    }
    const std::vector<uint32_t> look = State(w, true).merged;
    const std::string kvi = s.dir + "/grouped.kvi";
    ASSERT_TRUE(w->savePaper(kvi, false));
    TDrawWindow* back = s.form->openFile(kvi);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(back, w);
    ASSERT_TRUE(GuiSession::settle(back));
    for (int32_t i = 0; i < back->document()->getLayerCount(); ++i)
        EXPECT_EQ(back->document()->getLayerData(i)->getGroupLevel(), 0) << i;
    EXPECT_EQ(State(back, true).merged, look);
    EXPECT_FALSE(back->canUndo());
}

TEST(DocumentSessions, StatusBarPanelsOpenTheirMenus)
{
    GuiSession s;
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    QMenu* zoom = s.form->statusMenu(stiZoom);
    ASSERT_EQ(zoom->actions().size(), 23);
    int checked = 0;
    for (QAction* a : zoom->actions()) checked += a->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(zoom->actions()[11]->isChecked());  // 100 %
    zoom->actions()[14]->trigger();                 // 200 %
    EXPECT_EQ(w->view().FViewScale, 72000);
    delete zoom;
    QMenu* rot = s.form->statusMenu(stiRot);
    ASSERT_EQ(rot->actions().size(), 4);
    rot->actions()[1]->trigger();
    EXPECT_EQ(w->view().FViewDegree, -90.0f);
    delete rot;
    rot = s.form->statusMenu(stiRot);
    EXPECT_TRUE(rot->actions()[1]->isChecked());
    delete rot;
    // The size panel shows the memory of the layers when asked.
    QMenu* kinds = s.form->statusMenu(stiReso);
    ASSERT_EQ(kinds->actions().size(), 4);
    EXPECT_TRUE(kinds->actions()[0]->isChecked());
    kinds->actions()[2]->trigger();
    uint64_t layers = 0, undo = 0;
    const uint64_t all = w->document()->UsedMemory(layers, undo);
    EXPECT_EQ(s.form->statusText(stiReso).toStdString(), FormatMemoryReadout("レイヤー", layers));
    delete kinds;
    kinds = s.form->statusMenu(stiReso);
    kinds->actions()[1]->trigger();
    EXPECT_EQ(s.form->statusText(stiReso).toStdString(), FormatMemoryReadout("使用メモリ", all));
    delete kinds;
    // Without a tablet both of its menus are disabled.
    QMenu* type = s.form->statusMenu(stiTabletType);
    for (QAction* a : type->actions()) EXPECT_EQ(a->isEnabled(), s.form->tablet().isOpened());
    delete type;
}

}  // namespace
