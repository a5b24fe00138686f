#include "solver/alloc_array.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Offset of a pointer stored in the block, relative to the block.
ptrdiff_t Offset(void* block, void* p) { return static_cast<char*>(p) - static_cast<char*>(block); }

void** Slots(void* block) { return static_cast<void**>(block); }

TEST(AllocArray, OneDimensionIsTheElementArrayItself) {
  void* block = alloc_array(1, 10, 3);
  ASSERT_NE(block, nullptr);
  // 30 bytes, no table: every byte is an element byte and may be written.
  std::vector<char> pattern(30, 'x');
  std::memcpy(block, pattern.data(), 30);
  std::free(block);
}

struct TwoDimCase {
  const char* name;
  int s, d0, d1;
  std::vector<ptrdiff_t> rowOffsets;
};

// With 8-byte pointers: T = 8*d0, g = (s - T mod s) mod s, row r at T + g + r*d1*s.
TEST(AllocArray, TwoDimensionRowTablePointsPastTheGap) {
  const TwoDimCase cases[] = {
      {"s10_3x4", 10, 3, 4, {30, 70, 110}},       // T 24, g 6
      {"s8_3x5", 8, 3, 5, {24, 64, 104}},         // T 24, g 0
      {"s16_3x4", 16, 3, 4, {32, 96, 160}},       // T 24, g 8: the matrix for n = 2
      {"matrix_n5", 16, 6, 7, {48, 160, 272, 384, 496, 608}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    void* block = alloc_array(2, c.s, c.d0, c.d1);
    ASSERT_NE(block, nullptr);
    for (int r = 0; r < c.d0; ++r) EXPECT_EQ(Offset(block, Slots(block)[r]), c.rowOffsets[static_cast<size_t>(r)]);
    // The last element byte is inside the block: write it.
    static_cast<char*>(Slots(block)[c.d0 - 1])[c.d1 * c.s - 1] = 1;
    std::free(block);
  }
}

TEST(AllocArray, ThousandUnknownMatrixLayout) {
  // n = 1000: 1001 rows of 1002 Extended reals. T = 8008, g = 8.
  void* block = alloc_array(2, 16, 1001, 1002);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Offset(block, Slots(block)[0]), 8016);
  EXPECT_EQ(Offset(block, Slots(block)[1000]), 8016 + 1000 * 16032);
  std::free(block);
}

TEST(AllocArray, ThreeDimensionsChainTheTables) {
  // Extents 2, 3, 4, s = 10: level-0 table at 0 (2 slots), level-1 at 16 (6
  // slots), T = 64, g = 6, elements from 70, innermost rows 40 bytes apart.
  void* block = alloc_array(3, 10, 2, 3, 4);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Offset(block, Slots(block)[0]), 16);
  EXPECT_EQ(Offset(block, Slots(block)[1]), 40);
  for (int e = 0; e < 6; ++e) EXPECT_EQ(Offset(block, Slots(block)[2 + e]), 70 + 40 * e);
  // block[1][2] is the sixth innermost row.
  char** level1 = static_cast<char**>(Slots(block)[1]);
  EXPECT_EQ(Offset(block, level1[2]), 70 + 40 * 5);
  std::free(block);
}

TEST(AllocArray, RefusesBadRequestsSilently) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(alloc_array(0, 10, 3), nullptr);
  EXPECT_EQ(alloc_array(-1, 10, 3), nullptr);
  EXPECT_EQ(alloc_array(1, 0, 3), nullptr);
  EXPECT_EQ(alloc_array(2, 10, 0, 3), nullptr);
  EXPECT_EQ(alloc_array(2, 10, 3, -1), nullptr);
  // 16 * 100000 * 100000 bytes do not fit in a 32-bit size: refused, not wrapped.
  EXPECT_EQ(alloc_array(2, 16, 100000, 100000), nullptr);
  EXPECT_EQ(alloc_array(1, 16, 0x7fffffff), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// In a child with a small address-space limit, a 1 GB request is refused by
// the heap itself: null and the one-line report, on standard output unless
// another stream was chosen for it (a scratch file here: the death test holds
// standard error).
void RequestBeyondTheHeapLimit(bool toOwnStream) {
  rlimit limit{256 << 20, 256 << 20};
  setrlimit(RLIMIT_AS, &limit);
  std::FILE* stream = toOwnStream ? std::tmpfile() : nullptr;
  SetAllocMessageStream(stream);
  testing::internal::CaptureStdout();
  void* block = alloc_array(2, 16, 1000, 65535);
  const std::string out = testing::internal::GetCapturedStdout();
  std::string written(128, '\0');
  if (stream) {
    std::rewind(stream);
    written.resize(std::fread(written.data(), 1, written.size(), stream));
  }
  const std::string report = "Error allocating 2 dim matrix of size 1048568000\n";
  const bool reported = stream ? out.empty() && written == report : out == report;
  std::exit(block == nullptr && reported ? 0 : 1);
}

TEST(AllocArrayDeathTest, HeapRefusalReportsDimensionsAndSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  // Both keep their shadow memory in address space the limit counts.
  GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
  for (const bool toOwnStream : {false, true}) {
    SCOPED_TRACE(toOwnStream ? "report sent to a chosen stream" : "report on stdout");
    EXPECT_EXIT(RequestBeyondTheHeapLimit(toOwnStream), testing::ExitedWithCode(0), "");
  }
}

}  // namespace
