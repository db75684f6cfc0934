/*
 * Turns one scan into a document window in a fixed order: find the devices, choose one, scan, copy
 * the pixels, and only then create the window. A failure before that last step therefore leaves no
 * window to remove. The window belongs to this code until attachFile succeeds; afterwards it is
 * activated and returned to the caller.
 */
#include "shell/ui/scanner_acquire.h"

#include <QApplication>
#include <QInputDialog>

#include <cstring>

#include "base/resource_strings.h"
#include "base/warning.h"
#include "image/tmtc.h"
#include "window/ui/draw_window.h"

namespace {

// The resolution a scan takes when its device tells none.
constexpr int32_t kDefaultScanDpi = 72;

// Shows the devices as text and finds the chosen one by its position, since items is filled in the
// order of devices. Should two entries read exactly alike, indexOf gives the first. name is
// written only on success.
bool ChooseInList(QWidget* parent, const std::vector<platform::SScanDevice>& devices, std::string& name)
{
    QStringList items;
    for (const platform::SScanDevice& d : devices)
        items << QString::fromStdString(d.vendor + " " + d.model + " (" + d.name + ")");
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, QString::fromUtf8("ソースの選択"), QString::fromUtf8("スキャナ(&S)"),
                                                 items, 0, false, &ok);
    if (!ok) return false;
    const qsizetype i = items.indexOf(chosen);
    if (i < 0) return false;
    name = devices[size_t(i)].name;
    return true;
}

}  // namespace

TDrawWindow* NewDocumentFromScanner(QWidget* parent, const std::function<TDrawWindow*()>& createWindow,
                                    ScanSourceChooser choose, const std::map<std::string, std::string>& options)
{
    std::string error;
    const std::vector<platform::SScanDevice> devices = platform::ScanDevices(&error);
    if (devices.empty()) {
        ShowWarningMessage("スキャナやカメラが見つかりませんでした");
        return nullptr;
    }
    std::string device;
    const bool chosen = choose ? choose(devices, device) : ChooseInList(parent, devices, device);
    // A chooser that says yes but leaves the name empty counts as cancelled.
    if (!chosen || device.empty()) return nullptr;

    std::map<std::string, std::string> settings = {{"mode", "Color"}};
    // The options are laid over the default, so a caller's own "mode" replaces "Color".
    for (const auto& [k, v] : options) settings[k] = v;
    platform::SScanImage scan;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool scanned = platform::AcquireScan(device, settings, scan, error);
    // Override cursors stack up, so this one is taken off before any return and before a message
    // can appear.
    QApplication::restoreOverrideCursor();
    if (!scanned) {
        if (!error.empty()) ShowWarningMessage(error);
        return nullptr;
    }
    TMTC img(scan.width, scan.height);
    // The copy below writes scan.width pixels into each row, so an image of another width is given
    // up first.
    if (img.Width() != scan.width) return nullptr;
    // Row y starts at entry y * width of the scan: with a width of 100, row 2 starts at entry 200
    // and takes 400 bytes. The factors are widened to size_t so that the product of a large scan
    // does not overflow 32 bits.
    for (int32_t y = 0; y < scan.height; ++y)
        std::memcpy(img.pixelAt(0, y), scan.pixels.data() + size_t(y) * size_t(scan.width), size_t(scan.width) * 4);
    TDrawWindow* w = createWindow ? createWindow() : nullptr;
    if (!w) return nullptr;
    // A resolution of zero or less is replaced by the default.
    if (!w->attachFile("", img, scan.dpi > 0 ? scan.dpi : kDefaultScanDpi)) {
        delete w;
        return nullptr;
    }
    w->activate();
    return w;
}
