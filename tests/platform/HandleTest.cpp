/*
 * Checks that register handles turn each C++ expression into exactly the expected bus accesses,
 * and that the byte-order helpers put the most significant byte first. Each table row runs a small
 * function against a fresh RamBus, whose log is then compared with the row's list, so the order,
 * width and number of accesses all count. The remaining tests need no bus, because they only
 * compare addresses or work on plain memory.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <functional>

#include "platform/endian.h"
#include "platform/hwreg.h"
#include "tests/support/RamBus.h"

using test::BusAccess;
using test::RamBus;

namespace {

struct HandleCase {
  const char* name;
  std::function<void()> op;
  // Each entry gives the address, the width in bits, true for a write, and the value.
  std::vector<BusAccess> expected;
};

const hw::BusAddr A = 0xFA800100;

class HandleOps : public ::testing::TestWithParam<HandleCase> {};

TEST_P(HandleOps, GiveExactAccessSequence) {
  // The bus must exist before op runs, as the handles reach it without being given a reference.
  // The pokes preload the values that reads return and do not appear in the log.
  RamBus bus;
  bus.Poke(A, 0x00F0, 16);
  bus.Poke(0xFA20099C, 0x1234, 16);
  bus.Poke(0xFA800200, 0x11223344, 32);
  GetParam().op();
  EXPECT_EQ(bus.log, GetParam().expected) << GetParam().name;
}

// The read-modify-write rows start from the preloaded 0x00F0: or with 0x0800 gives 0x08F0, and
// with 0x0030 gives 0x0030.
const HandleCase kCases[] = {
    {"assign is one write", [] { vu16_p p(A); *p = 0x1234; }, {{A, 16, true, 0x1234}}},
    {"or-assign reads then writes", [] { vu16_p p(A); *p |= 0x0800; },
     {{A, 16, false, 0x00F0}, {A, 16, true, 0x08F0}}},
    {"and-assign reads then writes", [] { vu16_p p(A); *p &= 0x0030; },
     {{A, 16, false, 0x00F0}, {A, 16, true, 0x0030}}},
    {"read is one read", [] { vu16_p p(A); u16 x = *p; (void)x; }, {{A, 16, false, 0x00F0}}},
    {"index on a u16 handle steps by two bytes", [] { vu16_p p(A); p[3] = 7; },
     {{A + 6, 16, true, 7}}},
    {"Cast to u8 keeps the address", [] { vu32_p p(0xFA800200); hw::Cast<u8>(p)[1] = 0x55; },
     {{0xFA800201, 8, true, 0x55}}},
    {"At reads the timer address", [] { u16 t = *hw::At<u16>(0xFA20099C); (void)t; },
     {{0xFA20099C, 16, false, 0x1234}}},
    {"plus moves by elements", [] { vu32_p p(A); *(p + 2) = 1; ++p; *p = 2; },
     {{A + 8, 32, true, 1}, {A + 4, 32, true, 2}}},
    {"register to register copies", [] { vu16_p p(A); vu16_p q(A + 2); *q = *p; },
     {{A, 16, false, 0x00F0}, {A + 2, 16, true, 0x00F0}}},
};

INSTANTIATE_TEST_SUITE_P(Table, HandleOps, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HandleCase>& i) {
                           std::string n;
                           // gtest allows no spaces or hyphens in test names, so only letters and
                           // digits are kept. The cast is needed because isalnum is undefined for
                           // negative char values.
                           for (const char* c = i.param.name; *c; ++c)
                             if (isalnum((unsigned char)*c)) n += *c;
                           return n;
                         });

TEST(Handle, ComparesAndTestsAddress) {
  vu32_p a(0x100), b(0x100), null;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a != b);
  EXPECT_FALSE((bool)null);
  EXPECT_TRUE((bool)a);
  EXPECT_EQ(hw::Cast<u8>(a).addr(), 0x100u);
  EXPECT_EQ(sizeof(vu16_p), 4u);
}

TEST(ByteOrder, LoadsAndStoresMostSignificantFirst) {
  const u8 in[4] = {0x12, 0x34, 0x56, 0x78};
  EXPECT_EQ(ld_be32(in), 0x12345678u);
  EXPECT_EQ(ld_be16(in + 1), 0x3456u);
  u8 out[4] = {};
  st_be32(out, 0x12345678);
  EXPECT_EQ(0, memcmp(in, out, 4));
  st_be16(out, 0xA55A);
  EXPECT_EQ(out[0], 0xA5);
  EXPECT_EQ(out[1], 0x5A);
}

#if defined(__powerpc__) && !defined(__powerpc64__)
// Compiled only into the PowerPC build: proves that its tests really ran on a
// 32-bit big-endian target.
TEST(Target, IsBigEndian32Bit) {
  const u32 word = 0x01020304;
  u8 bytes[4];
  memcpy(bytes, &word, 4);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(sizeof(void*), 4u);
}
#endif

}  // namespace
