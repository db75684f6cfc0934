/*
 * Keeps registry-like keys in one INI file through QSettings. Open checks the file first, then
 * gives the key its own QSettings and group; reads and writes go through Impl, which joins group
 * and name. The write methods put a tag before each value, and the readers decide by that tag
 * whether the value is theirs. Changes reach the file at the latest when the key is destroyed.
 */
#include "platform/registry.h"

#include <QSettings>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/atomic_output.h"

namespace platform {

namespace {

// Guards g_file, which is copied out under the lock. A key already open keeps the file it was
// opened with.
std::mutex g_fileMutex;
std::string g_file;

std::string DefaultRegistryFile()
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/Fernquill/Kestrova.ini";
}

// Registry paths use backslashes; settings groups use slashes.
QString GroupOf(const std::string& path)
{
    // "Software\A\" becomes "Software/A"; the trailing slash goes because Key adds its own.
    QString g = QString::fromStdString(path);
    g.replace('\\', '/');
    while (g.endsWith('/'))
        g.chop(1);
    return g;
}

constexpr char kDWordTag[] = "dword:";
constexpr char kHexTag[] = "hex:";
constexpr char kSzTag[] = "sz:";

}  // namespace

void SetRegistryFile(const std::string& path)
{
    std::lock_guard lock(g_fileMutex);
    g_file = path;
}

std::string RegistryFile()
{
    std::lock_guard lock(g_fileMutex);
    return g_file.empty() ? DefaultRegistryFile() : g_file;
}

std::string RegistryFileRefusal(NotAFileWording words)
{
    const std::string file = RegistryFile();
    struct stat st {};
    // A file not there yet is no refusal, as the first write creates it; other failures of stat
    // are.
    if (::stat(file.c_str(), &st) != 0) return errno == ENOENT ? std::string() : std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : words(st.st_mode);
    return ::access(file.c_str(), R_OK) == 0 ? std::string() : std::strerror(errno);
}

struct RegistryKey::Impl {
    QSettings settings;
    QString group;

    Impl(const QString& file, QString g) : settings(file, QSettings::IniFormat), group(std::move(g)) {}

    QString Key(const std::string& name) const { return group + '/' + QString::fromStdString(name); }

    std::optional<QString> Raw(const std::string& name) const
    {
        const QVariant v = settings.value(Key(name));
        if (!v.isValid())
            return std::nullopt;
        return v.toString();
    }

    bool Put(const std::string& name, const QString& encoded)
    {
        settings.setValue(Key(name), encoded);
        return settings.status() == QSettings::NoError && settings.isWritable();
    }
};

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RegistryKey::~RegistryKey()
{
    if (impl_)
        impl_->settings.sync();
}

std::unique_ptr<RegistryKey> RegistryKey::Open(const std::string& path, bool create)
{
    // Must come before Impl is built, since QSettings opens the file.
    if (!RegistryFileRefusal().empty()) return nullptr;
    auto impl = std::make_unique<Impl>(QString::fromStdString(RegistryFile()), GroupOf(path));
    if (impl->settings.status() != QSettings::NoError)
        return nullptr;
    if (!create) {
        impl->settings.beginGroup(impl->group);
        // allKeys also lists the values of subkeys, so a key that holds only subkeys with values
        // counts as present.
        const bool empty = impl->settings.allKeys().isEmpty();
        impl->settings.endGroup();
        if (empty)
            return nullptr;
    } else if (!impl->settings.isWritable()) {
        return nullptr;
    }
    // The constructor is private, out of reach of make_unique.
    return std::unique_ptr<RegistryKey>(new RegistryKey(std::move(impl)));
}

RegKind RegistryKey::ValueKind(const std::string& name) const
{
    const auto raw = impl_->Raw(name);
    if (!raw)
        return RegKind::None;
    if (raw->startsWith(kDWordTag))
        return RegKind::DWord;
    if (raw->startsWith(kHexTag))
        return RegKind::Binary;
    // Text written by hand without a tag is still text.
    return RegKind::String;
}

std::optional<int32_t> RegistryKey::ReadInt(const std::string& name) const
{
    const auto raw = impl_->Raw(name);
    if (!raw || !raw->startsWith(kDWordTag))
        return std::nullopt;
    bool ok = false;
    const QString digits = raw->mid(int(sizeof(kDWordTag) - 1)).trimmed();
    const qulonglong v = digits.toULongLong(&ok, 16);
    // Eight hex digits are at most 0xFFFFFFFF, so the cast below loses nothing; "ffffffff" comes
    // back as -1.
    if (!ok || digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    return int32_t(uint32_t(v));
}

std::optional<std::vector<uint8_t>> RegistryKey::ReadBinary(const std::string& name) const
{
    const auto raw = impl_->Raw(name);
    if (!raw || !raw->startsWith(kHexTag))
        return std::nullopt;
    std::vector<uint8_t> bytes;
    const QString body = raw->mid(int(sizeof(kHexTag) - 1)).trimmed();
    // An empty array is a valid value. Splitting the empty text would give one empty part, which
    // fails as a number.
    if (body.isEmpty())
        return bytes;
    for (const QString& part : body.split(',')) {
        bool ok = false;
        const uint v = part.trimmed().toUInt(&ok, 16);
        // One bad part rejects the whole value, so a caller never gets a shortened array.
        if (!ok || v > 0xFF)
            return std::nullopt;
        bytes.push_back(uint8_t(v));
    }
    return bytes;
}

std::optional<std::string> RegistryKey::ReadString(const std::string& name) const
{
    const auto raw = impl_->Raw(name);
    if (!raw || raw->startsWith(kDWordTag) || raw->startsWith(kHexTag))
        return std::nullopt;
    if (raw->startsWith(kSzTag))
        return raw->mid(int(sizeof(kSzTag) - 1)).toStdString();
    return raw->toStdString();
}

bool RegistryKey::WriteInt(const std::string& name, int32_t value)
{
    // Going through uint32_t writes -1 as "ffffffff" instead of a minus sign, and 42 as
    // "0000002a".
    return impl_->Put(name, QString(kDWordTag) + QString::number(uint32_t(value), 16).rightJustified(8, '0'));
}

bool RegistryKey::WriteBinary(const std::string& name, const std::vector<uint8_t>& bytes)
{
    QString s(kHexTag);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i)
            s += ',';
        s += QString::number(bytes[i], 16).rightJustified(2, '0');
    }
    return impl_->Put(name, s);
}

bool RegistryKey::WriteString(const std::string& name, const std::string& text)
{
    // The tag also protects a text that looks like another kind: "dword:1" is stored as
    // "sz:dword:1" and read back as text.
    return impl_->Put(name, QString(kSzTag) + QString::fromStdString(text));
}

bool RegistryKey::DeleteValue(const std::string& name)
{
    // Removing a name that is not there is no error; QSettings also removes whatever is stored
    // below that name.
    impl_->settings.remove(impl_->Key(name));
    return impl_->settings.status() == QSettings::NoError;
}

bool RegistryKey::Flush()
{
    // setValue changes only the copy in memory; sync writes it out and takes in changes others
    // made to the file.
    impl_->settings.sync();
    return impl_->settings.status() == QSettings::NoError;
}

}  // namespace platform
