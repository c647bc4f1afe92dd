// The PocketMory sector code on the BCH remainder engine, its generator and
// table built during compilation.
#include "ecc/pocketmory.h"

#include "ecc/bch.h"

namespace ecc {
namespace {

// Generator A of the library (t = 4 over x^13 + x^4 + x^3 + x + 1) times
// x + 1.
constexpr BinPoly kGenA = BchGeneratorPoly(13, 0x201B, 4);
static_assert(kGenA == BinPolyFromHex("0x14523043AB86AB"));
constexpr BinPoly kGenPocketMory = BinPolyMul(kGenA, BinPolyFromHex("0x3"));
static_assert(kGenPocketMory == BinPolyFromHex("0x3CF650C4FC8BFD") &&
              kGenPocketMory.degree == 53);

constexpr BchTables<1, 16> kTabPocketMory = MakeBchTables<1, 16>(kGenPocketMory);

}  // namespace

void PocketMoryCode(const u8* data, size_t n, u8* out7) {
  BchRemainder<1, 16> reg(kTabPocketMory);
  reg.Msb(data, n);
  for (int j = 0; j < 7; ++j) out7[j] = (u8)reg.TopByte(j);
}

void PocketMoryMult(u8 fb, u8* out7) {
  const u64 w = kTabPocketMory.t[0][0][fb];
  for (int j = 0; j < 7; ++j) out7[j] = (u8)(w >> (56 - 8 * j));
}

}  // namespace ecc
