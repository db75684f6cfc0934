/*
 * Checks the general helpers: random numbers, processor feature levels, clamping, memory
 * operations, sorting, string scanning, debug output, the cursor and the text resources. Many
 * expected values pin down exact behaviour and not just a correct result, such as the random
 * sequence of a seed, the order in which equal elements leave the sort, or the bytes an
 * overlapping copy produces. Tables of cases drive several tests, with the input added to the
 * failure message. The cursor and its hook are global state, so that test removes its hook before
 * it ends.
 */
#include "image/utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/resource_strings.h"

namespace {

TEST(Rand, FirstValuesOfAKnownSeed)
{
    SRand r;
    RandInit(r, 0, 0, 255);
    EXPECT_EQ(RandNext(r), 0);
    EXPECT_EQ(r.val, 1u);
    // Each draw sets the state to val * multiplier + 1 and scales it by the span: 255 * 134775814
    // >> 32 is 8. The first draw had state 1, and 255 >> 32 is 0.
    EXPECT_EQ(RandNext(r), 8);
    EXPECT_EQ(r.val, 134775814u);
    EXPECT_EQ(r.cnt, 2u);
    EXPECT_EQ(r.seed, 0u);
}

TEST(Rand, StaysInsideItsRangeAndCopiesTheSequence)
{
    SRand r;
    RandInit(r, 12345, -7, 9);
    // A plain copy carries the whole state, so both objects go on with the same sequence
    // independently.
    SRand copy = r;
    for (int i = 0; i < 10000; ++i) {
        const int32_t v = RandNext(r);
        ASSERT_GE(v, -7);
        // The upper bound is exclusive: with a span of 16 the scaled value is at most 15, and -7 +
        // 15 is 8.
        ASSERT_LT(v, 9);
        ASSERT_EQ(RandNext(copy), v);
    }

    SRand flat;
    // Equal bounds give a span of 0, so each draw returns the lower bound instead of failing.
    RandInit(flat, 99, 42, 42);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(RandNext(flat), 42);

    // The full 32-bit span: the state itself is the result.
    SRand full;
    // The span -1 - 0 is taken as unsigned, which makes it 0xFFFFFFFF, the widest there is.
    RandInit(full, 7, 0, -1);
    EXPECT_EQ(uint32_t(RandNext(full)), uint32_t(uint64_t(0xFFFFFFFFu) * (7u * kRandMultiplier + 1) >> 32));
}

TEST(Cpu, LevelClimbsUntilTheFirstMissingFeature)
{
    // These are the feature bits that CPUID leaf 1 returns, the first three in EDX and the next
    // four in ECX.
    const uint32_t mmx = 1u << 23, sse = 1u << 25, sse2 = 1u << 26;
    const uint32_t sse3 = 1u << 0, ssse3 = 1u << 9, sse41 = 1u << 19, sse42 = 1u << 20;
    const uint32_t allEdx = mmx | sse | sse2, allEcx = sse3 | ssse3 | sse41 | sse42;
    struct Case {
        uint32_t edx, ecx;
        TSupportSIMDType level;
    } cases[] = {
        {0, 0, stNoSIMD},
        {mmx, 0, stMMX},
        {mmx | sse2, allEcx, stMMX},  // SSE missing: nothing above counts
        {allEdx, 0, stSSE2},
        {allEdx, sse3 | sse41 | sse42, stSSE3},
        {allEdx, allEcx, stSSE42},
        {0xFFFFFFFFu, 0xFFFFFFFFu, stSSE42},  // never AVX
    };
    for (const Case& c : cases)
        EXPECT_EQ(SIMDLevelFromFeatures(c.edx, c.ecx), c.level) << std::hex << c.edx << " " << c.ecx;
}

TEST(Cpu, ProbeOfThisMachine)
{
#if defined(__x86_64__)
    // The comparison relies on the enumerators being declared in rising order of capability.
    EXPECT_GE(GetSIMDSupport(), stSSE2);  // every 64-bit x86 processor has SSE2
#else
    EXPECT_EQ(GetSIMDSupport(), stNoCPUID);
#endif
}

TEST(Clamp, ClampsRangesAndMinMax)
{
    EXPECT_EQ(Clamp(-5, 0, 255), 0);
    EXPECT_EQ(Clamp(300, 0, 255), 255);
    EXPECT_EQ(Clamp(7, 0, 255), 7);
    int32_t v = 999;
    ClampVar(v, -3, 3);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(ClampF(1.5f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(ClampF(-0.5f, 0.0f, 1.0f), 0.0f);
    // Both ends belong to the range, so a range of one value still contains that value.
    EXPECT_TRUE(IsInRange(3, 3, 3));
    EXPECT_FALSE(IsInRange(4, 3, 3));
    EXPECT_TRUE(IsInRangeF(0.5f, 0.0f, 1.0f));

    sRange r;
    // The ends may come in either order; RangeSet stores the smaller one first.
    RangeSet(r, 9, -2);
    EXPECT_EQ(r, (sRange{-2, 9}));
    RangeExtend(r, 12);
    RangeExtend(r, -4);
    // 0 already lies between -4 and 12, so extending by it changes nothing.
    RangeExtend(r, 0);
    EXPECT_EQ(r, (sRange{-4, 12}));
    EXPECT_TRUE(RangeContains(r, -4));
    EXPECT_FALSE(RangeContains(r, 13));

    struct Case {
        int32_t lo, hi, v, wantLo, wantHi;
    } cases[] = {
        {5, 1, 3, 1, 5}, {2, 2, 2, 2, 2}, {1, 5, 9, 1, 9}, {1, 5, -1, -1, 5}, {9, 4, 6, 4, 9},
    };
    for (const Case& c : cases) {
        int32_t lo = c.lo, hi = c.hi;
        // The pair is put in order as well as widened: 5, 1 with the value 3 gives 1, 5, and 1, 5
        // with the value 9 gives 1, 9.
        MinMax3(lo, hi, c.v);
        EXPECT_EQ(lo, c.wantLo) << c.lo << "," << c.hi << "," << c.v;
        EXPECT_EQ(hi, c.wantHi) << c.lo << "," << c.hi << "," << c.v;
    }

    uint16_t w = 0x1234;
    SwapWordBytes(w);
    EXPECT_EQ(w, 0x3412);
    int x = 1, y = 2;
    int *px = &x, *py = &y;
    SwapPointer(px, py);
    // Only the pointers change places. px now points at y, while x and y keep their values.
    EXPECT_EQ(*px, 2);
}

TEST(Memory, CompareIsUnsignedAndReverseAndFills)
{
    const uint8_t a[] = {0x01}, b[] = {0xFF};
    // Read as a signed byte 0xFF would be -1 and sort below 0x01, so this pair tells the two
    // readings apart.
    EXPECT_EQ(MemCompare(a, b, 1), -1);
    EXPECT_EQ(MemCompare(b, a, 1), 1);
    EXPECT_EQ(MemCompare(a, b, 0), 0);
    EXPECT_EQ(MemCompare("abcd", "abcd", 4), 0);

    uint8_t r[] = {1, 2, 3, 4, 5};
    ReverseBytes(r, 5);
    EXPECT_EQ(std::vector<uint8_t>(r, r + 5), (std::vector<uint8_t>{5, 4, 3, 2, 1}));
    // With an even count every byte moves; with the five bytes above, the middle one stayed in
    // place. The fifth byte lies outside this call and must survive.
    ReverseBytes(r, 4);
    EXPECT_EQ(std::vector<uint8_t>(r, r + 5), (std::vector<uint8_t>{2, 3, 4, 5, 1}));

    uint8_t f[11];
    std::memset(f, 0xEE, sizeof f);
    EXPECT_EQ(FillDWords(f, 0x44332211u, 10), f);
    // Two whole patterns, then the tail repeats the low byte.
    EXPECT_EQ(std::vector<uint8_t>(f, f + 11),
              (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33, 0x44, 0x11, 0x11, 0xEE}));
    FillBytesFast(f, 0x5A, 7);
    EXPECT_EQ(f[6], 0x5A);
    EXPECT_EQ(f[7], 0x44);

    // Starting from a pointer that is not null shows that the failing call really overwrites it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_FALSE(TryGetMem(p, 0));
    EXPECT_EQ(p, nullptr);
    EXPECT_TRUE(TryGetMem(p, 16));
    FreeMem(p);
}

// Copies of a block onto itself moved by a few bytes either way, checked against a byte loop
// (and a dword loop for the dword copies) written out here.
TEST(Memory, OverlappingCopiesRunForward)
{
    // A positive shift smaller than the count makes the copy overwrite source bytes it has yet to
    // read. For shift 1 and count 4 the byte loop repeats the first byte, 9 9 9 9, while the dword
    // loop reads all four first and gives 9 10 11 12. This is why the two functions have separate
    // expectations and cannot replace each other.
    for (int shift : {-5, -3, -1, 1, 2, 3, 5}) {
        for (size_t count : {0u, 1u, 4u, 7u, 13u}) {
            uint8_t byteBuf[32], dwordBuf[32], wantByte[32], wantDword[32];
            for (int i = 0; i < 32; ++i)
                byteBuf[i] = dwordBuf[i] = wantByte[i] = wantDword[i] = uint8_t(i + 1);
            const size_t src = 8, dst = size_t(int(src) + shift);
            for (size_t i = 0; i < count; ++i)
                wantByte[dst + i] = wantByte[src + i];
            for (size_t i = 0; i + 4 <= count; i += 4) {
                uint8_t w[4];
                std::memcpy(w, wantDword + src + i, 4);
                std::memcpy(wantDword + dst + i, w, 4);
            }
            // The bytes left after the whole dwords are copied one at a time: for count 7 that is
            // bytes 4 to 6.
            for (size_t i = count / 4 * 4; i < count; ++i)
                wantDword[dst + i] = wantDword[src + i];

            CopyBytes(byteBuf + dst, byteBuf + src, count);
            EXPECT_EQ(CopyMemFast(dwordBuf + dst, dwordBuf + src, count), dwordBuf + dst);
            // Comparing all 32 bytes also catches a write before or after the destination.
            EXPECT_EQ(0, std::memcmp(byteBuf, wantByte, 32)) << "shift " << shift << " count " << count;
            EXPECT_EQ(0, std::memcmp(dwordBuf, wantDword, 32)) << "shift " << shift << " count " << count;
        }
    }
}

struct Tagged {
    int32_t key;
    int32_t tag;
};

int CompareKeys(const void* a, const void* b)
{
    const int32_t ka = static_cast<const Tagged*>(a)->key, kb = static_cast<const Tagged*>(b)->key;
    // Comparing instead of subtracting avoids signed overflow for keys that are far apart.
    return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

// Tags each key with its original index before sorting, so the returned tags show which element
// went where, even among equal keys.
std::vector<int32_t> SortedTags(const std::vector<int32_t>& keys)
{
    std::vector<Tagged> items;
    for (size_t i = 0; i < keys.size(); ++i)
        items.push_back({keys[i], int32_t(i)});
    SortArray(items.data(), items.size(), sizeof(Tagged), CompareKeys);
    std::vector<int32_t> tags;
    for (const Tagged& t : items)
        tags.push_back(t.tag);
    return tags;
}

// Equal keys end up in the order the algorithm leaves them, which stored results depend on.
TEST(Sort, OrderOfEqualElementsIsThatOfTheAlgorithm)
{
    // This matches a selection that swaps the first largest element to the end of a shrinking
    // range: 0 1 2 becomes 2 1 0, then 1 2 0. A stable sort would return 0 1 2 and fail here.
    EXPECT_EQ(SortedTags({5, 5, 5}), (std::vector<int32_t>{1, 2, 0}));  // selection only
    // For nine equal keys, the only change is that the first and the middle element trade places.
    EXPECT_EQ(SortedTags(std::vector<int32_t>(9, 5)), (std::vector<int32_t>{4, 1, 2, 3, 0, 5, 6, 7, 8}));
    EXPECT_EQ(SortedTags({1, 0, 1, 0, 1, 0, 1, 0, 1}), (std::vector<int32_t>{1, 5, 3, 7, 0, 6, 2, 4, 8}));
}

TEST(Sort, SortsRandomArraysOfAnyWidth)
{
    std::mt19937 rng(7);
    for (size_t count : {2u, 8u, 9u, 31u, 200u, 5000u}) {
        // A range of 3 fills the larger arrays with duplicates, while a million leaves the keys
        // mostly distinct.
        for (int keyRange : {3, 1000000}) {
            std::vector<int32_t> keys(count);
            for (int32_t& k : keys)
                k = int32_t(rng() % uint32_t(keyRange));
            std::vector<int32_t> tags = SortedTags(keys);
            std::vector<int32_t> got;
            for (int32_t t : tags)
                got.push_back(keys[size_t(t)]);
            std::vector<int32_t> want = keys;
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got, want) << count;
            std::sort(tags.begin(), tags.end());
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(tags[i], int32_t(i));  // a permutation: nothing lost or doubled
        }
    }

    // Odd element widths, compared on the first byte, with a capturing lambda.
    for (size_t width : {1u, 3u, 70u}) {
        std::vector<uint8_t> data(width * 50);
        for (uint8_t& b : data)
            b = uint8_t(rng());
        int calls = 0;
        SortArray(data.data(), 50, width, [&calls](const void* a, const void* b) {
            ++calls;
            return int(*static_cast<const uint8_t*>(a)) - int(*static_cast<const uint8_t*>(b));
        });
        EXPECT_GT(calls, 0);
        for (size_t i = 1; i < 50; ++i)
            ASSERT_LE(data[(i - 1) * width], data[i * width]) << "width " << width;
    }
}

TEST(Sort, TrivialInputsNeverCallCompare)
{
    int calls = 0;
    auto counting = [&calls](const void*, const void*) {
        ++calls;
        return 0;
    };
    int32_t one[] = {3};
    int32_t two[] = {9, 1};
    // One element, elements of width 0 and an empty array behind a null pointer all return before
    // anything is compared or moved.
    SortArray(one, 1, 4, counting);
    SortArray(two, 2, 0, counting);
    SortArray(nullptr, 0, 4, counting);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(two[0], 9);
}

TEST(Strings, FileTitleAndJoinPath)
{
    struct TitleCase {
        const char* path;
        // Only the last dot after the last slash ends the title, so the dot in dir.d does not
        // count, and pic.tar.gz loses just .gz.
        const char* title;
    } titles[] = {
        {"/home/u/pic.kvi", "pic"}, {"pic.tar.gz", "pic.tar"}, {"dir.d/noext", "noext"},
        {"/a/b/", ""},              {"", ""},                  {"name", "name"},
    };
    for (const TitleCase& c : titles)
        EXPECT_EQ(ExtractFileTitle(c.path), c.title) << c.path;

    EXPECT_EQ(JoinPath("/a/b", "c.kvi"), "/a/b/c.kvi");
    EXPECT_EQ(JoinPath("/a/b/", "c.kvi"), "/a/b/c.kvi");
    EXPECT_EQ(JoinPath("", "c.kvi"), "c.kvi");
}

TEST(Strings, StrNewWCopiesWithTerminator)
{
    const char16_t text[] = u"警告 ok";
    char16_t* copy = StrNewW(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), std::u16string(text));
    // The copy belongs to the caller, who has to release it with FreeMem.
    FreeMem(copy);
    EXPECT_EQ(StrNewW(nullptr), nullptr);
    // An empty text still gets an allocation holding its terminator, so a null result stands for a
    // null input and not for an empty one.
    char16_t* empty = StrNewW(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], u'\0');
    FreeMem(empty);
}

TEST(Strings, DecimalScanner)
{
    struct Case {
        const char* text;
        bool ok;
        uint32_t value;
        int used;
    } cases[] = {
        {"  42a", true, 42, 4},
        {"  a", false, 0, 0},
        {"7", true, 7, 1},
        {"", false, 0, 0},
        {"\t5", false, 0, 0},               // only 0x20 is a blank
        {"4294967296", true, 0, 10},        // wraps modulo 2^32, as the reader always did
        {" 007 8", true, 7, 4},
    };
    for (const Case& c : cases) {
        // These starting values show that a failed scan sets both outputs to 0 instead of leaving
        // them alone.
        uint32_t value = 123;
        int used = 99;
        EXPECT_EQ(ParseUIntA(c.text, value, used), c.ok) << '"' << c.text << '"';
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(used, c.used) << '"' << c.text << '"';
    }

    const char* p = "   x";
    // The pointer is passed by reference and advanced, and the result is the number of blanks
    // passed.
    EXPECT_EQ(SkipSpaces(p), 3);
    EXPECT_EQ(*p, 'x');
    EXPECT_EQ(StrIndexOfA("abc,def", ','), 3);
    // A character that does not occur gives the length of the text, not -1, so 3 alone does not
    // tell whether the comma was found.
    EXPECT_EQ(StrIndexOfA("abc", ','), 3);
    EXPECT_EQ(StrIndexOfA("", ','), 0);
}

TEST(Debug, OutWritesTheTextAsItStandsOnOneLine)
{
    testing::internal::CaptureStderr();
    // The literal ends in a backslash and the letter n, not in a line break. The text is written
    // unchanged and a real line break follows it, whereas the next text already has one and gets
    // no second.
    DebugOut("TMTC::Resize: caught an exception!\\n");
    DebugOut("ready\n");
    DebugTrace(3, "ignored");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TMTC::Resize: caught an exception!\\n\nready\n");
}

TEST(Cursor, HeadlessDefaultAndInstalledHook)
{
    const TCursor before = SetWaitCursor();
    // Setting a cursor returns the one it replaces, which here is the hourglass from the line
    // before.
    EXPECT_EQ(SetCursorByName(before), crHourGlass);

    // A static local needs no capture, so the lambda below can still convert to a plain function
    // pointer. It is cleared because its contents would outlive a repeated run.
    static std::vector<TCursor> shown;
    shown.clear();
    SetCursorHook([](TCursor c) -> TCursor {
        shown.push_back(c);
        return 77;
    });
    EXPECT_EQ(SetWaitCursor(), 77);
    EXPECT_EQ(SetCursorByName(77), 77);
    EXPECT_EQ(shown, (std::vector<TCursor>{crHourGlass, 77}));
    SetCursorHook(nullptr);
    // Calls that went to the hook did not touch the stored cursor, so the value from before the
    // hook was installed comes back.
    EXPECT_EQ(SetCursorByName(crDefault), before);
}

bool IsValidUtf8(const char* s)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        // The high bits of the first byte tell how many continuation bytes follow: 0xE8 >> 4 is
        // 14, so two. A continuation byte in first position matches no case and gives -1.
        int extra = *p < 0x80 ? 0 : (*p >> 5) == 6 ? 1 : (*p >> 4) == 14 ? 2 : (*p >> 3) == 30 ? 3 : -1;
        if (extra < 0)
            return false;
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            // The terminating zero fails this test too, so a sequence cut off at the end is
            // rejected without reading past the string.
            if ((*p >> 6) != 2)
                return false;
        }
    }
    return true;
}

TEST(ResourceStrings, EveryIdHasValidText)
{
    std::set<std::string> seen;
    // Identifiers have to run from 0 to rsCount - 1 without gaps, because rsCount itself serves as
    // the bound and yields an empty text.
    for (int id = 0; id < rsCount; ++id) {
        const char* text = LoadResString(TResString(id));
        ASSERT_NE(text, nullptr);
        EXPECT_GT(std::strlen(text), 0u) << id;
        EXPECT_TRUE(IsValidUtf8(text)) << id;
        // A text has one identifier, so a change of wording is made in one place.
        EXPECT_TRUE(seen.insert(text).second) << id << " repeats " << text;
    }
    EXPECT_STREQ(LoadResString(rsCount), "");
    // Spelling out the bytes fixes the encoding of the stored text, whatever encoding the compiler
    // assumes for this source.
    EXPECT_STREQ(LoadResString(rsWarning), "\xE8\xAD\xA6\xE5\x91\x8A");  // 警告
    EXPECT_STREQ(LoadResString(rsUndoApplyFailed), "アンドゥに失敗しました\rすべてのアンドゥはクリアされます");
    EXPECT_STREQ(LoadResString(rsUnknownBlocksFmt), "%d個の未知のデータブロックを無視しました  (id = %s)");
    EXPECT_STREQ(LoadResString(rsBlendPassThrough), "通過");
}

TEST(ResourceStrings, FormatFillsConversions)
{
    // A title with its own conversion characters stays as it is; long arguments are not cut.
    EXPECT_EQ(FormatResString(rsItemSaveFailedFmt, LoadResString(rsLayer), "50%s", -3),
              "レイヤー (\"50%s\") の保存に失敗しました (err=-3)");
    const std::string longName(5000, 'x');
    EXPECT_EQ(FormatResString(rsSavingFmt, longName.c_str()), longName + "を保存しています...");
    EXPECT_EQ(FormatResString(rsUnknownBlocksFmt, 2, "ABCD"), "2個の未知のデータブロックを無視しました  (id = ABCD)");
}

}  // namespace
