// The clipboard shared with other programs. A copy puts one fresh set of formats at once, each a
// MIME type with its bytes, and a picture as image data that the window system hands to other
// programs in the form they ask for (PNG keeps the alpha). Reading gives the bytes of a format,
// or the picture when it came in a form only the window system decodes.
//
// Behind it is the window system's clipboard when the program runs with a display; without one
// (render mode, headless tests) a store of the process serves, so the same calls work everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Pixels as sBGRA words (blue in the low byte), rows top-down, no padding.
struct ClipboardImage {
    int32_t width = 0;
    int32_t height = 0;
    bool alpha = false;  // false: every pixel is opaque
    std::vector<uint32_t> pixels;
};

// What one copy puts on the clipboard.
class ClipboardContent {
public:
    void setImage(ClipboardImage image) { m_image = std::move(image); }
    void setData(const std::string& mime, std::vector<uint8_t> bytes);
    void setText(const std::string& utf8) { m_text = utf8; }

    const std::optional<ClipboardImage>& image() const { return m_image; }
    // The picture handed over (the clipboard keeps its pixels without copying them).
    std::optional<ClipboardImage> takeImage() { return std::exchange(m_image, std::nullopt); }
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& data() const { return m_data; }
    const std::optional<std::string>& text() const { return m_text; }
    bool empty() const { return !m_image && m_data.empty() && !m_text; }

private:
    std::optional<ClipboardImage> m_image;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_data;
    std::optional<std::string> m_text;
};

// Replaces everything on the clipboard by the content; false when no clipboard could take it.
bool ClipboardPut(ClipboardContent content);
// Removes everything.
void ClipboardClear();

bool ClipboardHasFormat(const std::string& mime);
// A picture in any form (a MIME type of an image, or image data).
bool ClipboardHasImage();
bool ClipboardHasText();
std::vector<std::string> ClipboardFormats();

// The bytes of a format as they are on the clipboard.
std::optional<std::vector<uint8_t>> ClipboardBytes(const std::string& mime);
// The picture as the window system decodes it, for forms that come with no bytes of their own
// (an image this program put, or one of a kind the caller does not read itself). Pictures beyond
// maxPixels are refused rather than converted.
std::optional<ClipboardImage> ClipboardDecodedImage(int64_t maxPixels);
// Plain text (UTF-8); empty when there is none.
std::string ClipboardText();

// Whether the content was put by this program and is still there.
bool ClipboardOwned();

}  // namespace platform
