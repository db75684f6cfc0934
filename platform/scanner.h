// Scanners and cameras through SANE: the devices to choose from, and one acquisition into a
// 32-bit opaque image with the resolution the device scanned at. Frames that a device sends one
// colour at a time are put together; a scan taller or wider than a document may be is cut to
// 10000 lines and columns while it is read, so an endless hand scanner cannot exhaust memory.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

struct SScanDevice {
    std::string name;    // what SANE opens ("test:0")
    std::string vendor, model, type;
};

struct SScanImage {
    int32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // B, G, R, A from the low byte, rows top-down, A 255
    int32_t dpi = 0;               // 0 when the device did not tell
};

// The devices SANE finds (local and networked). error receives SANE's word when it fails.
std::vector<SScanDevice> ScanDevices(std::string* error = nullptr);

// Ends SANE, its backends unloaded; the next call starts it again and reads its configuration
// (SANE_CONFIG_DIR and the files there) afresh. No device may be open.
void EndScanning();

// Opens the device, sets the named options (their values as text: a number, or one of the
// words the option offers; an option the device lacks or a value it refuses is passed over),
// scans one image and closes the device. False with SANE's word in error, or with an empty
// error when the scan gave nothing: the device called it off (as its cancel button does), at any
// point, or sent no line.
bool AcquireScan(const std::string& device, const std::map<std::string, std::string>& options, SScanImage& out,
                 std::string& error);

// Empty when the program could keep the drivers' threads from asynchronous cancellation (the look-up
// it needs is made as the program loads); else what is missing, for the start to report.
std::string ScannerStartProblem();

}  // namespace platform
