// The settings store of the current user: keys with named values of three kinds (32-bit number,
// binary, text), as the profile and the recent-file lists expect of a registry. Everything lives
// in one INI file, by default $XDG_CONFIG_HOME/Fernquill/Kestrova.ini (~/.config when unset).
// Each value keeps its kind in the file ("dword:0000002a", "hex:00,01,...", "sz:text"), so a
// value of another kind than a reader asks for is recognised instead of being misread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/atomic_output.h"

namespace platform {

enum class RegKind : uint8_t { None, DWord, Binary, String };

// Point the store at another file (tests use a temporary folder). An empty path restores the
// default location.
void SetRegistryFile(const std::string& path);
std::string RegistryFile();

// Why the store's file cannot be used, in the words of a line that reports it ("Is a directory",
// "not a regular file (a named pipe)", "Permission denied"); empty when it is a regular file the
// user may read or not there yet. Such a file is never opened: reading a pipe waits for a writer
// that may never come. Every key of the store is then missing, and nothing is written. words names
// what is no file.
std::string RegistryFileRefusal(NotAFileWording words = NotARegularFileText);

class RegistryKey {
public:
    // Opens a key such as "Software\Fernquill\Kestrova5.5\config". With create, a missing key is
    // made (empty); without, nullptr when it has no values. Nullptr too when the store's file is
    // refused (RegistryFileRefusal) or, with create, cannot be written.
    static std::unique_ptr<RegistryKey> Open(const std::string& path, bool create);
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    RegKind ValueKind(const std::string& name) const;
    bool ValueExists(const std::string& name) const { return ValueKind(name) != RegKind::None; }

    // Each read gives nothing when the value is missing or of another kind.
    std::optional<int32_t> ReadInt(const std::string& name) const;
    std::optional<std::vector<uint8_t>> ReadBinary(const std::string& name) const;
    std::optional<std::string> ReadString(const std::string& name) const;

    // Writes report false when the store could not be written.
    bool WriteInt(const std::string& name, int32_t value);
    bool WriteBinary(const std::string& name, const std::vector<uint8_t>& bytes);
    bool WriteString(const std::string& name, const std::string& text);
    bool DeleteValue(const std::string& name);

    // Flushes to the file; also done when the key is destroyed.
    bool Flush();

private:
    struct Impl;
    explicit RegistryKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
