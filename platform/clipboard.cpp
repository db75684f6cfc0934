/*
 * Puts pictures, text and raw formats on the clipboard and reads them back, through Qt when a GUI
 * application exists and through a store in memory otherwise. Each public call asks
 * SystemClipboard() first; a null answer sends it to Local(), whose mutex it then holds until it
 * returns. On the Qt side a copy becomes one QMimeData, with pictures going out through ToQImage
 * and coming in through FromQImage. Readers get copies of their own.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <mutex>

namespace platform {

namespace {

constexpr char kTextMime[] = "text/plain";

// The store of a process without a display.
struct LocalStore {
    std::mutex mutex;
    ClipboardContent content;
    bool owned = false;
};

// Made at the first call; callers lock its mutex before they touch content or owned.
LocalStore& Local()
{
    static LocalStore s;
    return s;
}

// Null without an application object or with a plain QCoreApplication. It is asked afresh each
// time, so content put in the local store before a GUI application exists does not move to the
// system clipboard afterwards.
QClipboard* SystemClipboard()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app ? QGuiApplication::clipboard() : nullptr;
}

// The picture as the window system's image, its pixels adopted rather than copied: non-premultiplied
// BGRA words are exactly the ARGB32 layout of a little-endian machine; an opaque picture is marked
// as such.
QImage ToQImage(ClipboardImage&& img)
{
    // QImage reads the adopted buffer without knowing its length, so the count must match exactly:
    // 3 by 2 needs 6 words.
    if (img.width <= 0 || img.height <= 0 || img.pixels.size() != size_t(img.width) * size_t(img.height))
        return {};
    // The vector moves to the heap because the image outlives this call; the clean-up function
    // below deletes it once the last QImage sharing the buffer is gone.
    auto* pixels = new std::vector<uint32_t>(std::move(img.pixels));
    return QImage(reinterpret_cast<uchar*>(pixels->data()), img.width, img.height, img.width * 4,
                  img.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                  [](void* p) { delete static_cast<std::vector<uint32_t>*>(p); }, pixels);
}

std::optional<ClipboardImage> FromQImage(const QImage& src, int64_t maxPixels)
{
    if (src.isNull() || src.width() <= 0 || src.height() <= 0) return std::nullopt;
    // Multiplied in 64 bits, as 65536 by 65536 would overflow an int, and tested before the
    // conversion allocates anything.
    if (int64_t(src.width()) * src.height() > maxPixels) return std::nullopt;
    const QImage q = src.convertToFormat(src.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (q.isNull()) return std::nullopt;
    ClipboardImage out;
    out.width = q.width();
    out.height = q.height();
    out.alpha = q.hasAlphaChannel();
    try {
        out.pixels.resize(size_t(out.width) * size_t(out.height));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    for (int32_t y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + size_t(y) * size_t(out.width), q.constScanLine(y), size_t(out.width) * 4);
    // With alpha false every pixel must be opaque, so the top byte is forced: 0x00112233 becomes
    // 0xFF112233.
    if (!out.alpha)
        for (uint32_t& p : out.pixels) p |= 0xFF000000u;
    return out;
}

}  // namespace

// Keeps one entry per MIME type: a second call with the same type replaces the bytes and leaves
// the entry's place in the order.
void ClipboardContent::setData(const std::string& mime, std::vector<uint8_t> bytes)
{
    for (auto& [m, b] : m_data)
        if (m == mime) {
            b = std::move(bytes);
            return;
        }
    m_data.emplace_back(mime, std::move(bytes));
}

bool ClipboardPut(ClipboardContent content)
{
    if (QClipboard* cb = SystemClipboard()) {
        auto* md = new QMimeData;
        if (std::optional<ClipboardImage> image = content.takeImage()) {
            const QImage q = ToQImage(std::move(*image));
            // A picture whose size and pixel count disagree fails the whole copy before the
            // clipboard is touched; md is still ours here, so it is deleted.
            if (q.isNull()) {
                delete md;
                return false;
            }
            md->setImageData(q);
        }
        for (const auto& [mime, bytes] : content.data())
            md->setData(QString::fromStdString(mime),
                        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
        // Text goes in after the raw formats, so it wins over a text/plain entry among them.
        if (content.text()) md->setText(QString::fromStdString(*content.text()));
        // The clipboard owns md from here on.
        cb->setMimeData(md);
        return true;
    }
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    s.content = std::move(content);
    s.owned = true;
    return true;
}

void ClipboardClear()
{
    if (QClipboard* cb = SystemClipboard()) {
        cb->clear();
        return;
    }
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    s.content = ClipboardContent();
    s.owned = false;
}

bool ClipboardHasFormat(const std::string& mime)
{
    if (QClipboard* cb = SystemClipboard()) {
        const QMimeData* md = cb->mimeData();
        return md && md->hasFormat(QString::fromStdString(mime));
    }
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    if (mime == kTextMime) return s.content.text().has_value();
    for (const auto& [m, b] : s.content.data())
        if (m == mime) return true;
    return false;
}

bool ClipboardHasImage()
{
    if (QClipboard* cb = SystemClipboard()) {
        const QMimeData* md = cb->mimeData();
        if (!md) return false;
        if (md->hasImage()) return true;
        // A picture offered only as bytes under an image type counts too, so a true answer does
        // not promise that ClipboardDecodedImage returns one.
        for (const QString& f : md->formats())
            if (f.startsWith(QStringLiteral("image/"))) return true;
        return false;
    }
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    if (s.content.image()) return true;
    for (const auto& [m, b] : s.content.data())
        if (m.rfind("image/", 0) == 0) return true;
    return false;
}

bool ClipboardHasText()
{
    if (QClipboard* cb = SystemClipboard()) {
        const QMimeData* md = cb->mimeData();
        return md && md->hasText();
    }
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    return s.content.text().has_value();
}

std::vector<std::string> ClipboardFormats()
{
    std::vector<std::string> out;
    if (QClipboard* cb = SystemClipboard()) {
        if (const QMimeData* md = cb->mimeData())
            for (const QString& f : md->formats()) out.push_back(f.toStdString());
        return out;
    }
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    for (const auto& [m, b] : s.content.data()) out.push_back(m);
    if (s.content.text()) out.push_back(kTextMime);
    return out;
}

std::optional<std::vector<uint8_t>> ClipboardBytes(const std::string& mime)
{
    if (QClipboard* cb = SystemClipboard()) {
        const QMimeData* md = cb->mimeData();
        const QString m = QString::fromStdString(mime);
        // Absence is told apart from emptiness: a missing format gives nullopt, one with no bytes
        // an empty vector.
        if (!md || !md->hasFormat(m)) return std::nullopt;
        const QByteArray b = md->data(m);
        return std::vector<uint8_t>(b.begin(), b.end());
    }
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    for (const auto& [m, b] : s.content.data())
        if (m == mime) return b;
    return std::nullopt;
}

std::optional<ClipboardImage> ClipboardDecodedImage(int64_t maxPixels)
{
    if (QClipboard* cb = SystemClipboard()) {
        const QMimeData* md = cb->mimeData();
        if (!md || !md->hasImage()) return std::nullopt;
        return FromQImage(qvariant_cast<QImage>(md->imageData()), maxPixels);
    }
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    const std::optional<ClipboardImage>& img = s.content.image();
    if (!img || int64_t(img->width) * img->height > maxPixels) return std::nullopt;
    return img;
}

std::string ClipboardText()
{
    if (QClipboard* cb = SystemClipboard()) {
        const QMimeData* md = cb->mimeData();
        return md && md->hasText() ? md->text().toStdString() : std::string();
    }
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    return s.content.text().value_or(std::string());
}

bool ClipboardOwned()
{
    // Qt's answer turns false once another program takes the clipboard; the local flag changes
    // only in ClipboardPut and ClipboardClear.
    if (QClipboard* cb = SystemClipboard()) return cb->ownsClipboard();
    LocalStore& s = Local();
    std::lock_guard lk(s.mutex);
    return s.owned;
}

}  // namespace platform
