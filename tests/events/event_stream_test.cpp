#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "event_fixture.h"
#include "events/event_mngr.h"

namespace {

std::vector<uint8_t> Seq(size_t n, uint8_t from = 0) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), from);
  return v;
}

class StreamStore : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m.start(8, 8)); }
  // Fills the stream to n bytes so that writes can continue from there.
  void Fill(uint32_t n) {
    const auto v = Seq(n);
    ASSERT_EQ(m.writeDataEx(v.data(), n), n);
  }
  CEventMngr m{nullptr};
};

TEST_F(StreamStore, WriteAcrossSegmentBoundary) {
  Fill(65530);
  ASSERT_EQ(m.segmentCount(), 1u);
  const auto v = Seq(10, 200);
  EXPECT_EQ(m.writeAt(65530, v.data(), 10), 10u);
  EXPECT_EQ(m.segmentCount(), 2u);
  EXPECT_EQ(m.getCurLength(), 65530u);  // writeAt does not move the end
  EXPECT_EQ(m.segmentData(0)[65535], 205);
  EXPECT_EQ(m.segmentData(1)[0], 206);
  EXPECT_EQ(m.segmentData(1)[3], 209);
}

TEST_F(StreamStore, PrimitiveAndPortionedWrites) {
  const auto big = Seq(65537);
  EXPECT_EQ(m.writeAt(0, big.data(), 65537), 0u);
  EXPECT_EQ(m.writeAt(0, big.data(), 0), 0u);
  EXPECT_EQ(m.writeAt(5, big.data(), 1), 0u);  // never beyond the end: no holes
  // Exactly one segment at a segment start: the capacity would be reached exactly, so the next
  // segment is appended although nothing goes there.
  EXPECT_EQ(m.writeAt(0, big.data(), 65536), 65536u);
  EXPECT_EQ(m.segmentCount(), 2u);
  EXPECT_EQ(m.writeDataEx(0, big.data(), 65537), 65537u);
  EXPECT_EQ(m.getCurLength(), 65537u);
  std::vector<uint8_t> back(65537);
  EXPECT_EQ(m.readData(0, back.data(), 65537), 65537u);
  EXPECT_EQ(back, big);
}

TEST_F(StreamStore, ReadsStayInsideTheWrittenRange) {
  Fill(100);
  uint8_t b[16];
  EXPECT_EQ(m.readAt(90, b, 10), 10u);
  EXPECT_EQ(m.readAt(91, b, 10), 0u);
  EXPECT_EQ(m.readAt(0xFFFFFFF0u, b, 16), 0u);  // no wrap-around of the position
  EXPECT_EQ(m.readData(0, b, 0), 0u);
}

TEST_F(StreamStore, CountsAndShrinking) {
  EXPECT_EQ(m.getDataSegCount(), 0u);
  EXPECT_TRUE(m.shrinkBuffer() == false);
  EXPECT_EQ(m.segmentCount(), 1u);
  Fill(65536 * 2 + 5);
  m.setupPlayPos(1, 0);
  EXPECT_EQ(m.getDataSegCount(), 1u);
  m.setupPlayPos(65536, 0);
  EXPECT_EQ(m.getDataSegCount(), 1u);
  m.setupPlayPos(0, 0);
  EXPECT_EQ(m.segmentCount(), 3u);
  EXPECT_TRUE(m.shrinkBuffer());
  EXPECT_EQ(m.segmentCount(), 1u);
  EXPECT_EQ(m.getLimitLen(), 65536u);
}

TEST_F(StreamStore, SaveAndLoadOnlyClosedEvents) {
  Fill(70000);
  m.setupPlayPos(65540, 3);
  const auto all = Seq(70000);
  // Bytes beyond the closed events are not saved.
  Fill(0);
  TMemoryStream out;
  EXPECT_EQ(m.saveDataAll(out), 65540u);
  EXPECT_EQ(MemBytes(out), std::vector<uint8_t>(all.begin(), all.begin() + 65540));

  CEventMngr n(nullptr);
  ASSERT_TRUE(n.start(4, 4));
  out.SetPosition(0);
  EXPECT_EQ(n.loadData(out, 65540, 3), 65540u);
  EXPECT_EQ(n.getTopEventPos(), 65540u);
  EXPECT_EQ(n.getEventCnt(), 3u);

  // A short source ends the load early and makes nothing playable.
  out.SetPosition(10);
  EXPECT_LT(n.loadData(out, 65540, 3), 65540u);
  EXPECT_EQ(n.getTopEventPos(), 0u);
  EXPECT_EQ(n.getEventCnt(), 0u);
}

TEST(StreamStoreLifecycle, ClearRefusedBeforeStart) {
  CEventMngr m(nullptr);
  EXPECT_FALSE(m.clearStream());
  EXPECT_FALSE(m.isActive());
  ASSERT_TRUE(m.start(8, 8));
  EXPECT_TRUE(m.isActive());
  EXPECT_TRUE(m.clearStream());
  EXPECT_EQ(m.segmentCount(), 0u);
  EXPECT_TRUE(m.restart());
  EXPECT_EQ(m.segmentCount(), 1u);
  CEventMngr zero(nullptr, 0, 0);
  EXPECT_FALSE(zero.start(8, 8));
}

}  // namespace
