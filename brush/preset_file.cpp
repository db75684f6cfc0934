/*
 * Reads and writes preset set files: a fixed-size header chunk followed by one or more chunks per
 * item. Saving encodes the header, then has a callback write each item into a fresh file that
 * replaces the old one only when complete. Loading checks the header, walks the item chunks
 * through a callback and then updates the manager's path and modified flag. The list-specific work
 * stays in those callbacks, and results are passed on as codes.
 */
#include "brush/preset_file.h"

#include <algorithm>
#include <system_error>
#include <filesystem>

#include "base/byte_fields.h"
#include "base/text_encoding.h"
#include "platform/atomic_output.h"

int OpenPresetFile(const std::string& path, std::unique_ptr<TStream>& out)
{
    std::error_code ec;
    // Tells a missing file from one that exists but cannot be opened. An error during the check
    // itself also counts as missing.
    if (!std::filesystem::exists(path, ec)) return kKviFileMissing;
    out = TryCreateFileStream(path, fmOpenRead | fmShareDenyWrite);
    return out ? kKviOk : kKviCannotOpen;
}

int CreatePresetFile(const std::string& path, std::unique_ptr<TStream>& out)
{
    out = TryCreateFileStream(path, fmCreate | fmShareExclusive);
    return out ? kKviOk : kKviCannotCreate;
}

int ReadSetHeader(TStream& s, uint32_t tag, uint8_t body[kSetHeaderSize])
{
    SChunkHeader h;
    // The body is read before the tag is checked, so a truncated file reports a short read even
    // when its tag is wrong too.
    if (ReadChunkHeader(s, h) != kKviOk) return kKviShortRead;
    if (!s.ReadBuffer(body, kSetHeaderSize)) return kKviShortRead;
    return CheckChunkHeader(h, tag, kSetHeaderSize);
}

int WriteSetHeader(TStream& s, uint32_t tag, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(tag);
    w.u32(kSetHeaderSize);
    // A longer body is cut and a shorter one padded with zeros, so the items start at the same
    // offset in each file.
    w.bytes(body.data(), std::min<size_t>(body.size(), kSetHeaderSize));
    w.zeros(kSetHeaderBytes - b.size());
    return s.WriteBuffer(b.data(), kSetHeaderBytes) ? kKviOk : kKviShortWrite;
}

int ReadSetChunks(TStream& s, uint32_t tag, int expected, const PresetItemReader& readItem, int& read)
{
    read = 0;
    // The loop counts items read successfully, not chunks seen. Chunks with another tag and items
    // that fail are stepped over, and reaching the end of the file early is no error; the caller
    // compares read with expected.
    while (read < expected && s.BytesLeft() > 0) {
        SChunkHeader h;
        if (ReadChunkHeader(s, h) != kKviOk) return kKviShortRead;
        const int64_t body = s.Position();
        if (int64_t(h.size) > s.BytesLeft()) return kKviSeekFailed;
        int64_t following = 0;
        if (h.tag == tag) {
            const int rc = RunChunkStep([&] { return readItem(h, following); });
            if (rc == kKviOk) ++read;
        }
        // The chunks an item read past its own always lie inside the file, so the next chunk
        // starts within it or exactly at its end.
        if (!s.SetPosition(body + int64_t(h.size) + std::max<int64_t>(following, 0))) return kKviSeekFailed;
    }
    return kKviOk;
}

int SavePresetSet(const std::string& path, CPresetMngrBase& mngr, int count, uint32_t headerTag,
                  const std::vector<uint8_t>& header, const std::function<int(TStream&, int)>& writeItem)
{
    if (count == 0) return kPresetNothing;
    // The header stores the count in 16 bits.
    if (count > 0xFFFF) return kKviBadContent;
    // A set saved into a full disk leaves the set saved before, not half of this one.
    int rc = kKviCannotCreate;
    const bool placed = platform::WriteAtomically(path, [&](const std::string& fresh) {
        std::unique_ptr<TStream> s;
        rc = CreatePresetFile(fresh, s);
        if (rc != kKviOk) return false;
        rc = WriteSetHeader(*s, headerTag, header);
        for (int i = 0; rc == kKviOk && i < count; ++i) rc = writeItem(*s, i);
        return rc == kKviOk;
    });
    // An error from the callback is more exact than the failed placement it causes, so it goes
    // first. The path and modified flag change only once the file is in place.
    if (rc != kKviOk) return rc;
    if (!placed) return kKviShortWrite;
    mngr.setLastPath(path);
    mngr.setModified(false);
    return kKviOk;
}

int LoadPresetSetItems(TStream& s, const std::string& path, bool append, CPresetMngrBase& mngr,
                       const SPresetSetLoad& how)
{
    // An empty set returns before reset(), so the current list is kept.
    if (how.count == 0) return kPresetNothing;
    if (!append) how.reset();
    int read = 0;
    const int loop = ReadSetChunks(s, how.itemTag, how.count, how.readItem, read);
    if (read == 0) return kPresetNothing;
    if (!append) {
        how.select();
        mngr.setLastPath(path);
    }
    if (how.loaded) how.loaded();
    // An appended list differs from its file and counts as modified, while a replaced one matches
    // the file just read. If the walk broke off after some items, those are kept and its error
    // code is still returned.
    mngr.setModified(append);
    ReportItemsNotLoaded(how.setName, how.count - read);
    return loop;
}

SSetHeaderV1 DecodeSetHeaderV1(const uint8_t body[kSetHeaderSize])
{
    EvReader r(body, kSetHeaderSize);
    SSetHeaderV1 h;
    h.version = r.u16();
    r.skip(2);
    h.count = r.u16();
    h.curIndex = r.i16();
    return h;
}

std::vector<uint8_t> EncodeSetHeaderV1(uint16_t version, int count, int curIndex)
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u16(version);
    w.u16(0);
    // The cast would wrap a count above 65535, but SavePresetSet refuses such a set before
    // anything is written.
    w.u16(uint16_t(count));
    w.i16(int16_t(curIndex));
    return b;
}

SPresetName EncodePresetName(const std::string& utf8)
{
    SPresetName n;
    n.bytes = Utf8ToUtf16LE(utf8);
    // The largest multiple of 4 that fits the 16-bit length, so padding never goes beyond it.
    constexpr size_t kMaxBytes = 65532;
    if (n.bytes.size() > kMaxBytes) {
        n.bytes.resize(kMaxBytes);
        // Never end on the first half of a surrogate pair.
        const uint16_t last = uint16_t(n.bytes[kMaxBytes - 2] | (n.bytes[kMaxBytes - 1] << 8));
        if (last >= 0xD800 && last <= 0xDBFF) n.bytes.resize(kMaxBytes - 2);
    }
    // The length is taken before padding: a three-letter name has length 6 and occupies 8 bytes.
    n.length = uint16_t(n.bytes.size());
    n.bytes.resize((n.bytes.size() + 3) & ~size_t(3), 0);
    return n;
}

int ReadPresetName(TStream& s, uint32_t n, bool wide, std::string& out)
{
    // n is the length without padding; any padding is left unread in the stream.
    std::vector<uint8_t> b(n);
    if (n != 0 && !s.ReadBuffer(b.data(), n)) return kKviShortRead;
    out = wide ? Utf16LEToUtf8(b.data(), b.size()) : Cp932ToUtf8(b.data(), b.size());
    return kKviOk;
}
