/*
 * Computes the 13 check bytes of a 512-byte block by table look-up, with arithmetic in the same
 * field and bit-string helpers beside it. The table is built during compilation; initialize_BCH or
 * build_bch_encoder puts its address and the code's sizes into the caller's codeparams.
 * bch_compute_checks works from that record, so it has to be filled first. Nothing is allocated,
 * which leaves the free functions empty.
 */
#include "ecc/bch_table_lib.h"

#include "ecc/bch.h"
#include "ecc/gf.h"

namespace ecc {
namespace {
struct EncodeLut {
  unsigned char row[256][13] = {};
  // Row v is the register after the eight bits of v, bit 7 first. For v = 1 only the last step
  // feeds back, so row 1 is g itself; row 2 is g shifted once and starts 0x2B, 0xF2.
  constexpr explicit EncodeLut(const unsigned char* g) {
    for (int v = 0; v < 256; ++v) {
      unsigned char reg[13] = {};
      for (int b = 7; b >= 0; --b) {
        int fb = ((reg[0] >> 7) ^ (v >> b)) & 1;
        for (int j = 0; j < 12; ++j) reg[j] = (unsigned char)(reg[j] << 1 | reg[j + 1] >> 7);
        reg[12] = (unsigned char)(reg[12] << 1);
        if (fb)
          for (int j = 0; j < 13; ++j) reg[j] ^= g[j];
      }
      for (int j = 0; j < 13; ++j) row[v][j] = reg[j];
    }
  }
};
constexpr unsigned char kGen[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                    0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
constexpr EncodeLut kLut(kGen);

constexpr int kM = 13;
constexpr u32 kPoly = 0x201B;
constexpr int kN = 8191;

void FillEncoder(codeparams* cp) {
  cp->parity_bits = 104;
  cp->t = 8;
  cp->data_bits = 4096;
  cp->codeword_bits = 4200;
  cp->codeword_bytes = 525;
  cp->data_bytes = 512;
  cp->parity_bytes = 13;
  cp->codeword_bytes_2 = 525;
  cp->data_bytes_2 = 512;
  for (int i = 0; i < 13; ++i) cp->genpoly[i] = kGen[i];
  cp->lut_rows = 256;
  cp->lut_row_bytes = 13;
  cp->lut_index_bits = 8;
  // Points to static storage that the record does not own; bch_compute_checks also recognises the
  // built-in table by this address.
  cp->lut = &_encode_LUT_data[0][0];
}

// The C++ remainder takes the sign of i: -1 stays -1 and is raised to 8190.
int Mod8191(int i) {
  int k = i % kN;
  return k < 0 ? k + kN : k;
}
}  // namespace

const unsigned char _bgenpoly_data[13] = {0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13,
                                          0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23};
const unsigned char (&_encode_LUT_data)[256][13] = kLut.row;
}  // namespace ecc

using ecc::FillEncoder;

int initialize_BCH(codeparams* cp, decparams*) {
  if (cp == nullptr) return -1;
  cp->m = ecc::kM;
  cp->param_16 = 16;
  cp->param_17 = 17;
  cp->param_1 = 1;
  FillEncoder(cp);
  cp->code_length = ecc::kN;
  return 0;
}

int build_bch_encoder(codeparams* cp) {
  if (cp == nullptr) return -1;
  FillEncoder(cp);
  return 0;
}

void free_bch_encoder(codeparams*) {}

void free_gf_tables() {}

int bch_compute_checks(codeparams* cp, unsigned char* data, unsigned char* checks) {
  if (cp == nullptr) return -1;
  const int pb = cp->parity_bytes;
  // Rows of the compiled-in table are 13 bytes: a record asking for longer
  // rows of it would read past the table.
  if (cp->lut == nullptr || (cp->lut == &ecc::_encode_LUT_data[0][0] && pb > 13)) return -1;
  const int nbytes = cp->data_bits / 8;
  if (cp->lut == &ecc::_encode_LUT_data[0][0] && pb == 13 && cp->parity_bits == 104 &&
      nbytes == 512) {
    ecc::BttsCode(data, checks);  // the same remainder, eight bytes per step
    return 0;
  }
  // checks is itself the division register from here on, so it must not overlap data.
  for (int j = 0; j < pb; ++j) checks[j] = 0;
  for (int i = 0; i < nbytes; ++i) {
    // Saved before the shift overwrites it; XORed with the data byte, it selects the row that
    // reduces the outgoing byte.
    const unsigned char f = checks[0];
    for (int j = 0; j + 1 < pb; ++j) checks[j] = checks[j + 1];
    if (pb > 0) checks[pb - 1] = 0;
    const unsigned char* row = cp->lut + (size_t)(f ^ data[i]) * (size_t)pb;
    for (int j = 0; j < pb; ++j) checks[j] ^= row[j];
  }
  return 0;
}

int make_gf_tables(int m) { return m == ecc::kM ? 0 : -1; }
int make_gf_explicit(int m) { return m == ecc::kM ? 0 : -1; }
int build_gf(int m) { return m == ecc::kM ? 0 : -1; }

int gfmul_explicit(int a, int b) {
  return (int)ecc::GfMul((u32)a & 0x1FFFu, (u32)b & 0x1FFFu, ecc::kM, ecc::kPoly);
}

int alphapower_explicit(int i) { return (int)ecc::GfPow(2, (u32)ecc::Mod8191(i), ecc::kM, ecc::kPoly); }

int gfpow_explicit(int a, int i) {
  const int e = ecc::Mod8191(i);
  if (e == 0) return 1;
  return (int)ecc::GfPow((u32)a & 0x1FFFu, (u32)e, ecc::kM, ecc::kPoly);
}

void xor_chunks_n(const unsigned char* a, const unsigned char* b, unsigned char* out, int bits) {
  for (int i = 0; i < (bits + 7) / 8; ++i) out[i] = (unsigned char)(a[i] ^ b[i]);
}

void shift_chunkarray_left(const unsigned char* src, int shift, unsigned char* dst, int bits) {
  if (bits <= 0) return;
  const int n = (bits + 7) / 8;
  // For 13 bits n is 2 and the mask 0xF8, which keeps the three spare bits from being shifted in.
  const unsigned last_mask = (0xFF00u >> (bits - 8 * (n - 1))) & 0xFFu;  // the string's bits of byte n - 1
  auto at = [&](int i) -> unsigned {
    if (i >= n) return 0;
    return i == n - 1 ? src[i] & last_mask : src[i];
  };
  if (shift < 0) shift = 0;
  // A shift of 11 gives whole 1 and part 3: byte 0 becomes src[1] << 3 | src[2] >> 5.
  const int whole = shift / 8, part = shift % 8;
  // Ascending, reading at or after the byte written: dst may be src.
  for (int i = 0; i < n; ++i) {
    unsigned v = at(i + whole) << part | (part ? at(i + whole + 1) >> (8 - part) : 0u);
    dst[i] = (unsigned char)v;
  }
}

void shift_chunkarray_left_limited(const unsigned char* src, int shift, unsigned char* dst,
                                   int bits) {
  // A negative shift passes this test and then counts as 0, so src is copied.
  if (shift == 0) return;
  shift_chunkarray_left(src, shift, dst, bits);
}
