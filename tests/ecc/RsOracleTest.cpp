// The Reed-Solomon members against an independent encoder (Debian's libfec),
// on random units. Native builds only: the cross build has no libfec.
#if HAVE_LIBFEC
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ecc/rs.h"

extern "C" {
#include <fec.h>
}

namespace {

using Bytes = std::vector<uint8_t>;

struct Rs {
  void* h;
  int nroots;
  // The 1 is the spacing between generator roots, and pad shortens the code from 2^symsize - 1
  // symbols: 511 - 41 = 470, which is 462 data and 8 parity symbols for the 9-bit code.
  Rs(int symsize, int gfpoly, int fcr, int nroots_, int pad)
      : h(init_rs_int(symsize, gfpoly, fcr, 1, nroots_, pad)), nroots(nroots_) {}
  ~Rs() { free_rs_int(h); }
  // parity[i] = r(d - 1 - i), data[0] the highest degree.
  std::vector<unsigned> Parity(std::vector<unsigned> data) const {
    // No length is passed to libfec, which reads 2^symsize - 1 - nroots - pad symbols, so data
    // must hold exactly that many: 462, 518 and 520 in the three tests.
    std::vector<unsigned> par(nroots);
    encode_rs_int(h, data.data(), par.data());
    return par;
  }
};

TEST(RsOracle, ImxNfcAgreesWithLibfec) {
  Rs rs(9, 0x211, 1, 8, 41);
  ASSERT_NE(rs.h, nullptr);
  std::mt19937 rng(1);
  for (int trial = 0; trial < 300; ++trial) {
    Bytes unit(528);
    for (auto& b : unit) b = (uint8_t)rng();
    std::vector<unsigned> sym;
    for (int k = 0; k < 462; ++k) {
      unsigned s = 0;
      // Bits enter complemented and LSB-first. Symbol 461 starts at bit 4149, so it gets bits
      // 4149..4151 and its upper six bits stay zero.
      for (int b = 0; b < 9 && 9 * k + b < 4152; ++b) s |= (unsigned)((~unit[(9 * k + b) / 8] >> ((9 * k + b) % 8)) & 1) << b;
      sym.push_back(s);
    }
    std::vector<unsigned> par = rs.Parity(sym);
    unsigned regs[8];
    // libfec puts the highest-degree parity symbol first, while calc_spare takes r0 at index 0.
    for (int i = 0; i < 8; ++i) regs[i] = par[7 - i];  // r0 .. r7
    Bytes want(528, 0), got(9);
    calc_spare(4, regs, want.data());
    ecc::ImxNfcRsCode(unit.data(), got.data());
    ASSERT_EQ(got, Bytes(want.begin() + 519, want.end())) << trial;
  }
}

TEST(RsOracle, Rbalge14AgreesWithLibfec) {
  Rs rs(10, 0x409, 1, 8, 497);
  ASSERT_NE(rs.h, nullptr);
  std::mt19937 rng(2);
  for (int trial = 0; trial < 300; ++trial) {
    Bytes data(512), spare(16);
    for (auto& b : data) b = (uint8_t)rng();
    for (auto& b : spare) b = (uint8_t)rng();
    std::vector<unsigned> sym;
    // The high byte of each 16-bit word goes first, so the symbol order is bytes 1, 0, 3, 2 and so
    // on.
    for (int i = 0; i < 512; ++i) sym.push_back(data[i ^ 1]);
    for (int i = 0; i < 6; ++i) sym.push_back(spare[i ^ 1]);
    std::vector<unsigned> par = rs.Parity(sym);
    // r7 .. r0 MSB-first in 80 bits, five words stored low byte first.
    std::vector<int> bits;
    for (unsigned p : par)
      for (int b = 9; b >= 0; --b) bits.push_back((p >> b) & 1);
    Bytes want;
    for (int k = 0; k < 5; ++k) {
      unsigned w = 0;
      for (int b = 0; b < 16; ++b) w = w << 1 | bits[16 * k + b];
      want.push_back((uint8_t)w);
      want.push_back((uint8_t)(w >> 8));
    }
    ecc::Rbalge14Code(data.data(), spare.data());
    ASSERT_EQ(Bytes(spare.begin() + 6, spare.end()), want) << trial;
  }
}

TEST(RsOracle, PantechH9AgreesWithLibfec) {
  Rs rs(10, 0x409, 0, 6, 497);
  ASSERT_NE(rs.h, nullptr);
  std::mt19937 rng(3);
  for (int trial = 0; trial < 300; ++trial) {
    Bytes in(520), out(528);
    for (auto& b : in) b = (uint8_t)rng();
    std::vector<unsigned> sym;
    for (int i = 0; i < 520; ++i) {
      // Bytes are taken in reverse within each group of four: 3, 2, 1, 0, then 7, 6, 5, 4.
      uint8_t b = in[i ^ 3];
      unsigned s = 0;
      // The byte is mirrored into the top of the 10-bit symbol: 0x01 becomes 0x200, 0x80 becomes
      // 0x004, and bits 0 and 1 stay zero.
      for (int j = 0; j < 8; ++j) s |= (unsigned)((b >> j) & 1) << (9 - j);
      sym.push_back(s);
    }
    std::vector<unsigned> par = rs.Parity(sym);  // r5 first
    uint64_t v = 0;
    // Six 10-bit symbols fill 60 of the 64 bits, so starting at 4 leaves the top nibble of the
    // first byte zero.
    int pos = 4;
    for (unsigned p : par)
      for (int b = 0; b < 10; ++b, ++pos) v |= (uint64_t)((p >> b) & 1) << (63 - pos);
    Bytes want;
    for (int j = 0; j < 8; ++j) want.push_back((uint8_t)(v >> (56 - 8 * j)));
    ecc::PantechH9Code(in.data(), out.data());
    ASSERT_EQ(Bytes(out.begin() + 520, out.end()), want) << trial;
  }
}

}  // namespace
#endif  // HAVE_LIBFEC
