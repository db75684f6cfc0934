/*
 * Drives in-memory and file-backed byte streams with known data and checks the results, marks and
 * sizes they report. Two behaviours recur: an exact read reports false when bytes are lacking,
 * while a typed read returns a value padded with zero bytes. The block stream keeps separate read
 * and write marks, so its tests write first and read back without rewinding. File tests draw their
 * paths from a scratch-folder fixture, which deletes whatever it handed out. The last test joins
 * both families by cutting one record at every length and feeding each cut to five readers.
 */
#include "image/streams.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "image/streams_my_file.h"
#include "image/streams_my_memory.h"

namespace {

// A scratch folder per test, removed with its files afterwards.
class TempFiles : public testing::Test {
protected:
    // The folder name is made by mkdtemp, which overwrites the six X characters in place and
    // therefore needs the writable string. m_dir is set only once the folder exists.
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "streams_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    // Files go first because rmdir removes only an empty folder. The unlink results are ignored,
    // since some listed paths, such as missing.bin, are never created.
    void TearDown() override
    {
        for (const std::string& f : m_files)
            ::unlink(f.c_str());
        ::rmdir(m_dir.c_str());
    }
    // Creates nothing on disk; it only builds the path and records it for TearDown. A test that
    // creates a file under m_dir without going through here leaves the folder non-empty, and it
    // then survives the test.
    std::string Path(const std::string& name)
    {
        m_files.push_back(m_dir + "/" + name);
        return m_files.back();
    }
    // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
    // that returns a string. A failed write is thus reported while the caller still gets the path.
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = Path(name);
        auto f = TryCreateFileStream(path, fmCreate);
        EXPECT_TRUE(f && f->WriteBuffer(bytes.data(), int64_t(bytes.size())));
        return path;
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

// Takes everything from the start of the block up to the write mark, whatever the read mark is.
std::vector<uint8_t> Bytes(TMyMemory& m)
{
    return std::vector<uint8_t>(m.BeginBuffer(), m.BeginBuffer() + m.WritedSize());
}

// --- TMyMemory -------------------------------------------------------------------------------

TEST(MyMemory, IndexedWritesRewriteWhatIsWritten)
{
    TMyMemory m(16);
    m.WriteWORD(0x1111);
    m.WriteWORD(0x2222);
    // The index counts from the write mark: 4 - 4 = 0, so the first word is replaced and the
    // written size stays 4.
    m.WriteWORD(0x3333, -4);
    EXPECT_EQ(m.WritedSize(), 4);
    EXPECT_EQ(Bytes(m), (std::vector<uint8_t>{0x33, 0x33, 0x22, 0x22}));

    // Stores that would fall outside the block are dropped and leave the marks alone.
    m.WriteDWORD(0xDEADBEEF, -5);
    // The write mark is 4, so -5 would start at offset -1 and 1 << 20 far beyond the 16-byte
    // block.
    m.WriteDWORD(0xDEADBEEF, 1 << 20);
    // The smallest int64_t has no positive counterpart, so a bounds check that negated the index
    // would overflow here.
    m.WriteBYTE(0xAB, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Bytes(m), (std::vector<uint8_t>{0x33, 0x33, 0x22, 0x22}));
}

TEST(MyMemory, TypedValuesRoundTripWithTheirSigns)
{
    TMyMemory m(3);  // a tiny step makes every write grow the block
    m.WriteBYTE(0xFE);
    m.WriteShort(-2);
    m.WriteWORD(0xFFFE);
    m.WriteSmall(-300);
    m.WriteDWORD(0x80000001u);
    m.WriteInteger(-123456789);
    const uint8_t tail[] = {9, 8, 7};
    m.WriteFromBuffer(tail, 3);
    EXPECT_EQ(m.WritedSize(), 1 + 1 + 2 + 2 + 4 + 4 + 3);
    EXPECT_LE(m.WritedSize(), m.AllocatedSize());

    // The byte and the one-byte Short occupy offsets 0 and 1, so index 2 from the read mark at 0
    // lands on the WORD.
    EXPECT_EQ(m.ReadWORD(2), 0xFFFE);  // a peek: the read mark stays
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(m.ReadBYTE(), 0xFE);
    EXPECT_EQ(m.ReadShort(), -2);
    EXPECT_EQ(m.ReadWORD(), 0xFFFE);
    EXPECT_EQ(m.ReadSmall(), -300);
    EXPECT_EQ(m.ReadDWORD(), 0x80000001u);
    EXPECT_EQ(m.ReadInteger(), -123456789);
    // The read mark is at 1 + 1 + 2 + 2 + 4 + 4 = 14, and 14 - 10 = 4 is where the Small was
    // stored. The mark stays at 14, so the three tail bytes follow next.
    EXPECT_EQ(m.ReadSmall(-10), -300);
    uint8_t got[3] = {};
    EXPECT_TRUE(m.ReadToBuffer(got, 3));
    EXPECT_EQ(std::vector<uint8_t>(got, got + 3), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(m.ReadRemain(), 0);
}

TEST(MyMemory, ReadsStopAtTheWrittenBytes)
{
    TMyMemory m(64);
    m.WriteBYTE(0x41);
    m.WriteBYTE(0x42);
    m.WriteBYTE(0x43);

    uint8_t buf[4] = {1, 2, 3, 4};
    // All or nothing: with three bytes written, a request for four moves no mark and leaves the
    // buffer as it was.
    EXPECT_FALSE(m.ReadToBuffer(buf, 4));
    EXPECT_EQ(m.Position(), 0);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 4), (std::vector<uint8_t>{1, 2, 3, 4}));

    EXPECT_EQ(m.ReadBYTE(), 0x41);
    EXPECT_EQ(m.ReadDWORD(), 0x4342u);  // two bytes left: the rest reads as 0
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(m.ReadRemain(), 0);
    EXPECT_EQ(m.ReadInteger(), 0);
    // An indexed read outside the written bytes yields 0 in either direction, and the mark stays
    // put.
    EXPECT_EQ(m.ReadBYTE(100), 0);
    EXPECT_EQ(m.ReadBYTE(-100), 0);
    EXPECT_EQ(m.Position(), 3);

    // From 3 back to 1, the offset of 0x42. The next seek would go below zero and is held at 0.
    m.Seek(-2);
    EXPECT_EQ(m.ReadBYTE(), 0x42);
    m.Seek(-100);
    EXPECT_EQ(m.Position(), 0);
    const int64_t allocated = m.AllocatedSize();
    m.Seek(int64_t(1) << 40);  // a distance from damaged data: no allocation, mark at the end
    EXPECT_EQ(m.Position(), 3);
    EXPECT_EQ(m.AllocatedSize(), allocated);
}

TEST(MyMemory, GrowthAndMarks)
{
    TMyMemory m(16);
    std::vector<uint8_t> sixteen(16, 0x7F);
    m.WriteFromBuffer(sixteen.data(), 16);
    EXPECT_EQ(m.AllocatedSize(), 16);
    // The block is full at 16, so one more byte adds a whole step of 16.
    m.AllocateBuffer(1);
    EXPECT_EQ(m.AllocatedSize(), 32);
    m.AllocateBuffer(16);  // room is there
    EXPECT_EQ(m.AllocatedSize(), 32);
    m.SetWrited(32);
    // With 32 bytes written, 40 more need 72. The request exceeds the step of 16, and the block
    // grows to exactly that size, not to a multiple of the step.
    m.AllocateBuffer(40);
    EXPECT_EQ(m.AllocatedSize(), 72);
    EXPECT_EQ(Bytes(m).front(), 0x7F);  // contents kept across growth
    EXPECT_EQ(Bytes(m)[15], 0x7F);

    m.WritedSeek(1000);  // the write mark stays inside the block
    EXPECT_EQ(m.WritedSize(), 72);
    m.Last();
    EXPECT_EQ(m.Position(), 72);
    m.WritedSeek(-70);  // and pulls the read mark back with it
    EXPECT_EQ(m.WritedSize(), 2);
    EXPECT_EQ(m.Position(), 2);
    m.WritedSeek(-5);
    EXPECT_EQ(m.WritedSize(), 0);

    // Sizes the block exactly, here down from 72, and marks all of it as written with the read
    // mark at the start. Clear below resets the marks but keeps the block.
    m.SetStreamSize(10);
    EXPECT_EQ(m.AllocatedSize(), 10);
    EXPECT_EQ(m.WritedSize(), 10);
    EXPECT_EQ(m.Position(), 0);
    m.Clear();
    EXPECT_EQ(m.WritedSize(), 0);
    EXPECT_EQ(m.AllocatedSize(), 10);
}

// Progress is the read share of the written bytes in percent: 5 of 10 gives 50. With nothing
// written it is 100, which also covers the zero divisor. The expected values are exact in float,
// so plain equality holds.
TEST(MyMemory, Progress)
{
    TMyMemory empty(0);
    EXPECT_EQ(empty.Progress(), 100.0f);
    TMyMemory m(16);
    EXPECT_EQ(m.Progress(), 100.0f);
    for (int i = 0; i < 10; ++i)
        m.WriteBYTE(uint8_t(i));
    EXPECT_EQ(m.Progress(), 0.0f);
    m.Seek(5);
    EXPECT_EQ(m.Progress(), 50.0f);
    m.Last();
    EXPECT_EQ(m.Progress(), 100.0f);
}

// Random operations with random, often absurd, indices: the marks keep their order and nothing
// reaches outside the block (the sanitizer build checks the second).
TEST(MyMemory, RandomOperationsKeepTheMarksInsideTheBlock)
{
    std::mt19937 rng(11);
    TMyMemory m(7);
    uint8_t buf[64];
    std::memset(buf, 0x5C, sizeof buf);
    // Mixes the mark itself, near misses from -8 to 8, wider ones from -100 to 99, and signed
    // powers of two up to 2^61, so that both off-by-one errors and huge distances are tried.
    auto index = [&]() -> int64_t {
        switch (rng() % 4) {
        case 0: return 0;
        case 1: return int64_t(rng() % 17) - 8;
        case 2: return int64_t(rng() % 200) - 100;
        default: return (rng() % 2 ? 1 : -1) * (int64_t(1) << (rng() % 62));
        }
    };
    for (int i = 0; i < 20000; ++i) {
        switch (rng() % 12) {
        case 0: m.WriteBYTE(uint8_t(rng()), index()); break;
        case 1: m.WriteWORD(uint16_t(rng()), index()); break;
        case 2: m.WriteDWORD(rng(), index()); break;
        // Lengths run from 0 to 63 and so stay inside the 64-byte buf.
        case 3: m.WriteFromBuffer(buf, int64_t(rng() % 64)); break;
        case 4: (void)m.ReadBYTE(index()); break;
        case 5: (void)m.ReadDWORD(index()); break;
        case 6: (void)m.ReadToBuffer(buf, int64_t(rng() % 64)); break;
        case 7: m.Seek(index()); break;
        case 8: m.WritedSeek(index()); break;
        case 9: m.SetPosition(index()); break;
        case 10: m.SetWrited(index()); break;
        default:
            // Clearing about once in 600 rounds lets the contents build up between resets.
            if (rng() % 50 == 0)
                m.Clear();
            break;
        }
        ASSERT_GE(m.Position(), 0);
        ASSERT_LE(m.Position(), m.WritedSize());
        ASSERT_LE(m.WritedSize(), m.AllocatedSize());
        // Even 20000 buffer writes of 63 bytes come to 1260000, well under 16 MiB, so reaching the
        // limit means that a wild index was turned into an allocation.
        ASSERT_LT(m.AllocatedSize(), 1 << 24);
    }
}

TEST_F(TempFiles, MyMemoryFileRoundTrip)
{
    TMyMemory m(4);
    // 513 is 0x0201, so the low byte counts i and the high byte 2 * i; swapped or shifted bytes
    // would show.
    for (int i = 0; i < 100; ++i)
        m.WriteWORD(uint16_t(i * 513));
    const std::string path = Path("mem.bin");
    ASSERT_TRUE(m.SaveToFile(path));
    EXPECT_EQ(FileSizeOf(path), 200);

    TMyMemory back(65536);
    back.WriteDWORD(0xCAFEF00D);
    EXPECT_FALSE(back.LoadFromFile(Path("missing.bin")));
    EXPECT_EQ(back.WritedSize(), 4);  // the old contents stay
    EXPECT_EQ(back.ReadDWORD(), 0xCAFEF00Du);

    ASSERT_TRUE(back.LoadFromFile(path));
    // Loading sizes the block to the file, not to the 65536 step given above.
    EXPECT_EQ(back.AllocatedSize(), 200);
    EXPECT_EQ(back.WritedSize(), 200);
    EXPECT_EQ(back.Position(), 0);
    EXPECT_EQ(Bytes(back), Bytes(m));
    EXPECT_FALSE(m.SaveToFile(m_dir + "/no/such/folder/x.bin"));
}

// --- TMyFile ---------------------------------------------------------------------------------

TEST_F(TempFiles, MyFileTypedRoundTripAndShortReads)
{
    const std::string path = Path("file.bin");
    TMyFile out;
    ASSERT_TRUE(out.OpenWrite(path));
    out.WriteBYTE(0x81);
    out.WriteWORD(0xA1B2);
    out.WriteDWORD(0x01020304);
    const char text[] = "WPB2";
    // Four bytes leave out the terminator, making the file 1 + 2 + 4 + 4 = 11 bytes long.
    EXPECT_TRUE(out.Write(text, 4));
    out.Close();
    out.Close();  // a second close is harmless
    EXPECT_FALSE(out.IsOpen());

    TMyFile in;
    EXPECT_FALSE(in.OpenRead(m_dir + "/missing"));
    EXPECT_FALSE(in.IsOpen());
    EXPECT_FALSE(in.OpenRead(m_dir));  // a folder is not a file
    ASSERT_TRUE(in.OpenRead(path));
    EXPECT_EQ(in.Size(), 11);
    EXPECT_EQ(in.ReadBYTE(), 0x81);
    EXPECT_EQ(in.ReadWORD(), 0xA1B2);
    EXPECT_EQ(in.ReadDWORD(), 0x01020304u);
    EXPECT_EQ(in.Position(), 7);
    char four[5] = {};
    EXPECT_TRUE(in.Read(four, 4));
    EXPECT_STREQ(four, "WPB2");

    EXPECT_TRUE(in.Seek(-2));
    EXPECT_EQ(in.ReadDWORD(), uint32_t('B') | uint32_t('2') << 8);  // bytes past the end are 0
    EXPECT_FALSE(in.Read(four, 1));
    // 11 - 100 is negative, so the seek is refused and the position stays at 11, which the
    // following seek by -11 relies on.
    EXPECT_FALSE(in.Seek(-100));
    EXPECT_TRUE(in.Seek(-11));
    uint8_t all[12];
    EXPECT_FALSE(in.Read(all, 12));  // one byte short
    // Unlike TMyMemory::ReadToBuffer, a short read here still consumes what is there.
    EXPECT_EQ(in.Position(), 11);

    TMyFile closed;
    EXPECT_FALSE(closed.Read(all, 1));
    EXPECT_EQ(closed.ReadDWORD(), 0u);
    EXPECT_EQ(closed.Size(), -1);
}

// --- Class-library streams ---------------------------------------------------------------------

TEST(FixedMemStream, ReadsAndRewritesInPlaceButNeverGrows)
{
    uint8_t block[12];
    for (int i = 0; i < 12; ++i)
        block[i] = uint8_t(i);
    {
        CFixedMemStream s(block, 8);  // the last four bytes are not the stream's
        EXPECT_EQ(s.Size(), 8);
        uint8_t got[6];
        EXPECT_TRUE(s.ReadBuffer(got, 6));
        EXPECT_EQ(got[5], 5);
        EXPECT_EQ(s.BytesLeft(), 2);
        // Only two bytes are left: the call reports failure, yet the position moves to the end.
        EXPECT_FALSE(s.ReadBuffer(got, 6));
        EXPECT_EQ(s.Position(), 8);

        ASSERT_TRUE(s.SetPosition(6));
        const uint8_t patch[4] = {0xA0, 0xA1, 0xA2, 0xA3};
        EXPECT_EQ(s.Write(patch, 4), 2);  // cut at the end of the block
        EXPECT_FALSE(s.SetSize(100));
        EXPECT_TRUE(s.SetSize(8));
        // Seeking past the end is allowed, but a write there stores nothing. A negative target
        // returns -1 and keeps the position.
        EXPECT_EQ(s.Seek(10, soBeginning), 10);
        EXPECT_EQ(s.Write(patch, 1), 0);
        EXPECT_EQ(s.Seek(-1, soBeginning), -1);
        EXPECT_EQ(s.Position(), 10);

        // Hands back the caller's block and leaves the stream empty. The block is a local array,
        // so the stream must not free it.
        EXPECT_EQ(s.Detach(), block);
        EXPECT_EQ(s.Size(), 0);
        EXPECT_EQ(s.Memory(), nullptr);
        EXPECT_EQ(s.Read(got, 1), 0);
    }
    const uint8_t want[12] = {0, 1, 2, 3, 4, 5, 0xA0, 0xA1, 8, 9, 10, 11};
    EXPECT_EQ(0, std::memcmp(block, want, 12));
}

TEST(FixedMemStream, OverAConstBlockOnlyReads)
{
    static const uint8_t picture[4] = {'B', 'M', 1, 2};
    // The const pointer makes the stream read-only: Write below returns 0 and does not touch the
    // static const data.
    CFixedMemStream s(static_cast<const void*>(picture), 4);
    uint8_t got[4];
    EXPECT_TRUE(s.ReadBuffer(got, 4));
    EXPECT_EQ(got[3], 2);
    ASSERT_TRUE(s.SetPosition(0));
    EXPECT_EQ(s.Write(got, 1), 0);
}

TEST(MemoryStream, GrowsAndFillsGapsWithZeros)
{
    TMemoryStream s;
    EXPECT_TRUE(StreamWriteStrA(s, "KPIM"));
    // The string went in without length or terminator, so the size is 4 and the target 6. The gap
    // at offsets 4 and 5 is filled once the next byte is written.
    EXPECT_EQ(s.Seek(2, soEnd), 6);
    const uint8_t one = 0xFF;
    EXPECT_TRUE(s.WriteBuffer(&one, 1));
    EXPECT_EQ(s.Size(), 7);
    const auto* mem = static_cast<const uint8_t*>(s.Memory());
    EXPECT_EQ(std::vector<uint8_t>(mem, mem + 7), (std::vector<uint8_t>{'K', 'P', 'I', 'M', 0, 0, 0xFF}));

    EXPECT_TRUE(s.SetSize(3));
    EXPECT_EQ(s.BytesLeft(), 0);  // position 7 is past the new end
    EXPECT_TRUE(s.SetPosition(0));
    char got[8] = {};
    EXPECT_EQ(s.Read(got, 8), 3);
    EXPECT_STREQ(got, "KPI");
    // The position is 3, so adding the largest int64_t would overflow; the seek fails instead of
    // wrapping.
    EXPECT_EQ(s.Seek(std::numeric_limits<int64_t>::max(), soCurrent), -1);
}

TEST_F(TempFiles, FileStreamCreateReadTruncate)
{
    const std::string path = Path("stream.bin");
    EXPECT_EQ(TryCreateFileStream(path, fmOpenRead | fmShareDenyWrite), nullptr);
    EXPECT_EQ(TryCreateFileStream(m_dir, fmOpenRead), nullptr);
    EXPECT_EQ(FileSizeOf(path), -1);
    EXPECT_EQ(FileSizeOf(m_dir), -1);
    {
        auto f = TryCreateFileStream(path, fmCreate | fmShareExclusive);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(StreamWriteStrA(*f, "hello, streams"));
        // Writing an empty string succeeds and adds nothing, so the size below is that of the
        // first string, 14.
        EXPECT_TRUE(StreamWriteStrA(*f, ""));
        EXPECT_EQ(f->Size(), 14);
        EXPECT_TRUE(f->SetSize(5));  // cut back, as a failed chunk writer does
        EXPECT_EQ(f->Seek(0, soEnd), 5);
    }
    EXPECT_EQ(FileSizeOf(path), 5);
    auto f = TryCreateFileStream(path, fmOpenRead);
    ASSERT_NE(f, nullptr);
    char got[8] = {};
    EXPECT_EQ(f->Read(got, 8), 5);
    EXPECT_STREQ(got, "hello");
    EXPECT_EQ(f->Seek(-5, soCurrent), 0);
    EXPECT_EQ(f->BytesLeft(), 5);
    EXPECT_EQ(f->Write("x", 1), 0);  // opened for reading only
    EXPECT_EQ(f->Seek(-1, soBeginning), -1);
}

// A record read field by field from every cut of a small file, through each kind of stream: an
// exact read fails exactly where the data ends, and the typed reads give 0 beyond it.
TEST_F(TempFiles, EveryTruncationFailsAtTheRightField)
{
    std::vector<uint8_t> record = {'K', 'B', 'I', 'M', 0x20, 0, 0, 0, 0x10, 0x32, 0x54, 0x76};
    for (int i = 0; i < 20; ++i)
        record.push_back(uint8_t(0xC0 + i));
    const int64_t fields[] = {4, 4, 4, 20};

    // The bound is inclusive, so both the empty file and the complete 32-byte record are tried.
    for (size_t cut = 0; cut <= record.size(); ++cut) {
        const std::vector<uint8_t> data(record.begin(), record.begin() + int64_t(cut));
        const std::string path = WriteFile("cut" + std::to_string(cut), data);

        // Counts the fields that fit completely. A cut of 10 holds those ending at 4 and 8 but not
        // the one ending at 12, so two are expected.
        int64_t expectFields = 0, need = 0;
        for (int64_t f : fields) {
            need += f;
            if (need > int64_t(cut))
                break;
            ++expectFields;
        }

        auto fileStream = TryCreateFileStream(path, fmOpenRead);
        ASSERT_NE(fileStream, nullptr);
        std::vector<uint8_t> copy = data;
        CFixedMemStream fixed(copy.data(), int64_t(copy.size()));
        TMemoryStream memory;
        memory.WriteBuffer(data.data(), int64_t(data.size()));
        memory.SetPosition(0);
        for (TStream* s : {static_cast<TStream*>(fileStream.get()), static_cast<TStream*>(&fixed),
                           static_cast<TStream*>(&memory)}) {
            int64_t ok = 0;
            uint8_t buf[20];
            for (int64_t f : fields) {
                if (!s->ReadBuffer(buf, f))
                    break;
                ++ok;
            }
            EXPECT_EQ(ok, expectFields) << "cut " << cut;
        }

        TMyFile file;
        ASSERT_TRUE(file.OpenRead(path));
        TMyMemory mem(16);
        ASSERT_TRUE(mem.LoadFromFile(path));
        for (int pass = 0; pass < 2; ++pass) {
            // Typed reads never fail loudly; the bytes that are not there read as 0.
            uint32_t want[3] = {0, 0, 0};
            // Builds each little-endian value from the bytes that survive the cut. At cut 10 the
            // third field keeps 0x10 and 0x32 and becomes 0x3210; uncut it is 0x76543210.
            for (int k = 0; k < 3; ++k)
                for (int b = 0; b < 4; ++b)
                    if (size_t(4 * k + b) < cut)
                        want[k] |= uint32_t(record[size_t(4 * k + b)]) << (8 * b);
            for (int k = 0; k < 3; ++k) {
                const uint32_t got = pass == 0 ? file.ReadDWORD() : mem.ReadDWORD();
                EXPECT_EQ(got, want[k]) << "cut " << cut << " field " << k << " pass " << pass;
            }
        }
        uint8_t tail[20];
        // The three typed reads take the first 12 bytes, so the 20-byte tail is complete only when
        // nothing was cut.
        EXPECT_EQ(file.Read(tail, 20), cut == record.size()) << "cut " << cut;
        EXPECT_EQ(mem.ReadToBuffer(tail, 20), cut == record.size()) << "cut " << cut;
    }
}

}  // namespace
