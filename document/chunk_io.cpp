/*
 * Shared helpers for reading and writing document chunks: text conversion, the true end of a
 * chunk, progress steps and the error handling of saved items. Titles are stored by EncodeTitle as
 * UTF-16LE and come back through DecodeTitle, which picks the encoding from a file version. That
 * version is one value shared by the whole process, so a load has to set it before its layer
 * titles are read.
 */
#include "document/chunk_io.h"

#include "base/progress.h"

#include <atomic>
#include <new>

#include "aids/text_data.h"
#include "base/byte_fields.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

// No title, text or name of this file comes near this; a larger count is damage.
constexpr uint32_t kMaxTextBytes = 1u << 20;

int ReadTextBytes(TStream& s, uint32_t n, std::vector<uint8_t>& buf)
{
    // The count comes from the file, so it is bounded before any memory is taken for it.
    if (n > kMaxTextBytes) return kKviNoMemory;
    try {
        buf.assign(size_t(n), 0);
    } catch (const std::bad_alloc&) {
        return kKviNoMemory;
    }
    return s.ReadBuffer(buf.data(), n) ? kKviOk : kKviShortRead;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Until a load sets it, titles count as UTF-16. Relaxed access is enough for the number itself,
// but it orders no other data between threads.
std::atomic<int32_t> g_fileVersion{2};

}  // namespace

std::string DecodeTitle(const uint8_t* p, size_t n, int32_t fileVersion)
{
    std::string out;
    if (fileVersion <= 1) {
        // Each byte is taken as a code point: 0xE9 becomes the two bytes C3 A9.
        for (size_t i = 0; i < n && p[i]; ++i) AppendUtf8(out, p[i]);
        return out;
    }
    std::u16string w;
    // Steps by whole pairs, so an odd last byte, such as the single zero counted in a stored title
    // length, is ignored.
    for (size_t i = 0; i + 1 < n; i += 2) {
        const char16_t c = char16_t(p[i] | (p[i + 1] << 8));
        if (c == 0) break;
        w += c;
    }
    return Utf16ToUtf8(w);
}

int ReadAnsiText(TStream& s, uint32_t n, std::string& out)
{
    std::vector<uint8_t> buf;
    const int rc = ReadTextBytes(s, n, buf);
    // The fixed version 1 forces the ANSI branch whatever the document's version; out stays
    // untouched on failure.
    if (rc == kKviOk) out = DecodeTitle(buf.data(), buf.size(), 1);
    return rc;
}

int ReadWideText(TStream& s, uint32_t n, std::string& out)
{
    std::vector<uint8_t> buf;
    const int rc = ReadTextBytes(s, n, buf);
    if (rc == kKviOk) out = DecodeTitle(buf.data(), buf.size(), 2);
    return rc;
}

std::u16string Utf8ToUtf16(const std::string& s)
{
    std::u16string out;
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const uint8_t c = uint8_t(s[i]);
        // Stands for anything undecodable. A bad sequence consumes one byte only, so decoding
        // resumes at the next byte and no valid text after it is lost.
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > n) {
                len = 1;
            } else {
                // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths
                // 2, 3 and 4. E3 81 82 gives 3, then 0xC1, then 0x3042.
                cp = c & (0x7F >> len);
                bool good = true;
                for (size_t k = 1; k < len; ++k) {
                    const uint8_t cc = uint8_t(s[i + k]);
                    if ((cc & 0xC0) != 0x80) good = false;
                    cp = (cp << 6) | (cc & 0x3F);
                }
                if (!good || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) {
                    cp = 0xFFFD;
                    len = 1;
                }
            }
        }
        if (cp >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, which gives D83D
            // and DE00.
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += len;
    }
    return out;
}

SStoredTitle EncodeTitle(const std::string& utf8)
{
    const std::u16string w = Utf8ToUtf16(utf8);
    SStoredTitle t;
    t.byteLength = uint32_t(w.size() * 2);
    // Adding 4 rather than 3 guarantees a terminating zero even when the text already fills a
    // multiple of 4: 4 bytes become 8, 6 become 8, and an empty title takes 4.
    const size_t padded = (size_t(t.byteLength) + 4) & ~size_t(3);
    t.bytes.assign(padded, 0);
    for (size_t i = 0; i < w.size(); ++i) {
        t.bytes[2 * i] = uint8_t(w[i]);
        t.bytes[2 * i + 1] = uint8_t(w[i] >> 8);
    }
    return t;
}

int ChunkEnd(TStream& s, const SChunkHeader& h, int64_t start, int64_t& end)
{
    end = start + kChunkHeaderBytes + int64_t(h.size);
    // Stays -1 for chunks without outside data, and for ruler or character chunks too small to
    // hold the length field; these end at their plain size. A character chunk at 1000 with size
    // 232 and 48 outline bytes ends at 1288.
    int64_t fieldAt = -1;
    if (h.tag == kTagKRLR && h.size >= 26) fieldAt = start + 24;  // body length
    if (h.tag == kTagKLCC && h.size >= 232) fieldAt = start + 233;  // outline byte length
    if (fieldAt < 0) return kKviOk;
    uint8_t b[2];
    if (!s.SetPosition(fieldAt) || !s.ReadBuffer(b, 2)) return kKviShortRead;
    end += int64_t(b[0] | (b[1] << 8));
    return kKviOk;
}

int ReadChunkCounted(TProgressDlg* progress, const std::function<int()>& body)
{
    const int rc = RunChunkStep(body);
    if (progress) progress->incStep(1);
    return rc;
}

bool WriteListedItem(TStream& s, TProgressDlg* progress, TResString kind, const std::string& title,
                     const std::function<int()>& write, int* firstError)
{
    if (progress) progress->setMsg2(FormatResString(rsSavingFmt, title.c_str()));
    const int rc = WriteCutBack(s, write);
    if (progress) progress->incStep(1);
    // A failed write replaces an error kept from an earlier item, since it ends the whole save.
    if (rc == kKviShortWrite) {
        if (firstError) *firstError = rc;
        return false;
    }
    if (rc != kKviOk) {
        ShowWarningMessage(FormatResString(rsItemSaveFailedFmt, LoadResString(kind), title.c_str(), rc));
        // Only the first item error is kept, so the caller must start firstError at kKviOk.
        if (firstError && *firstError == kKviOk) *firstError = rc;
    }
    return true;
}

int32_t DocumentFileVersion()
{
    return g_fileVersion.load(std::memory_order_relaxed);
}

void SetDocumentFileVersion(int32_t v)
{
    g_fileVersion.store(v, std::memory_order_relaxed);
}
