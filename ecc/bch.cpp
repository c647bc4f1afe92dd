// The BCH members' message adapters and parity packers over the one engine.
#include "ecc/bch.h"

#include <cstring>

namespace ecc {
namespace {

// Feeds nbits stream bits bit(0), bit(1), ... (each 0 or 1).
template <class Reg, class Bit>
void FeedBitStream(Reg& reg, long nbits, Bit bit) {
  long nb = nbits / 8;
  reg.Stream((size_t)nb, [&](size_t i) -> u32 {
    u32 v = 0;
    for (long b = 0; b < 8; ++b) v = v << 1 | (u32)(bit((long)i * 8 + b) & 1);
    return v;
  });
  int rest = (int)(nbits % 8);
  u32 v = 0;
  for (int b = 0; b < rest; ++b) v = v << 1 | (u32)(bit(nb * 8 + b) & 1);
  reg.Bits(v, rest);
}

// The bit-serial encoder's contract: message = len bytes MSB-first and
// k - 8 len zero bits; out = the low 8 eb bits of M(x) x^r + R(x), big-endian.
template <int W, int S>
bool SerialCode(const BchTables<W, S>& tab, long cap, const u8* data, u8* out, int n, int k,
                int len, int eb) {
  const int r = tab.degree;
  if (n < 0 || k < 0 || len < 0 || eb < 0 || n > cap || n - k != r || 8L * len > k ||
      8L * eb > n)
    return false;
  BchRemainder<W, S> reg(tab);
  reg.Msb(data, (size_t)len);
  reg.Zeros(k - 8L * len);
  auto code_bit = [&](int c) -> u32 {
    if (c < r) return reg.RBit(c);
    long p = (long)k - 1 - (c - r);  // stream position of message coefficient c - r
    return p < 8L * len ? (u32)(data[p >> 3] >> (7 - (p & 7))) & 1u : 0u;
  };
  for (int e = 0; e < eb; ++e) {
    int lo = 8 * (eb - 1 - e);
    u32 v = 0;
    if (lo + 8 <= r) {
      v = reg.RBits8(lo);
    } else {
      for (int b = 7; b >= 0; --b) v |= code_bit(lo + b) << b;
    }
    out[e] = (u8)v;
  }
  return true;
}

// Bit-array encoder in stream order (bch_encoder of the long codes).
template <int W, int S>
bool BitsCode(const BchTables<W, S>& tab, char* codeword, size_t codeword_len, const char* bits,
              size_t bits_len, int k, int n) {
  const int r = tab.degree;
  if (k < 0 || n - k != r || (size_t)k > bits_len || (size_t)n > codeword_len) return false;
  BchRemainder<W, S> reg(tab);
  FeedBitStream(reg, k, [bits](long p) { return bits[p]; });
  if (codeword != bits) std::memmove(codeword, bits, (size_t)k);
  for (int j = 0; j < r; ++j) codeword[k + j] = (char)reg.RBit(r - 1 - j);
  return true;
}

// Parity of the ICERA register: S bit j = r_(51 - j), stream from get(0).
template <class Get>
u64 IceraRegister(size_t nbytes, Get get, const u8* tail_word) {
  BchRemainder<1, 16> reg(kBchTabC);
  reg.Stream(nbytes, get);
  if (tail_word != nullptr) {  // bits 0..10 of the last word
    reg.Byte(RevByte(tail_word[3]));
    reg.Bits(RevByte(tail_word[2]) >> 5, 3);
  }
  u64 s = 0;
  for (int j = 0; j < 52; ++j) s |= (u64)reg.RBit(51 - j) << j;
  return s;
}

void IceraStore(u64 s, u8* out8) {
  u32 lo = (u32)s, hi = (u32)(s >> 32) & 0xFFFFFu;
  for (int b = 0; b < 4; ++b) {
    out8[b] = (u8)(lo >> (24 - 8 * b));
    out8[4 + b] = (u8)(hi >> (24 - 8 * b));
  }
}

}  // namespace

// ---- Four-bit codes ------------------------------------------------------

bool BchSerialCodeD(const u8* data, u8* out, int n, int k, int len, int ecc_bytes) {
  return SerialCode(kBchTabD, 16384, data, out, n, k, len, ecc_bytes);
}

bool Rba4bcmCode(const u8* data, u8* out, int n, int k, int t, int len, int ecc_bytes) {
  if (t == 8) return SerialCode(kBchTabA8, 8192, data, out, n, k, len, ecc_bytes);
  if (t == 12) return SerialCode(kBchTabA12, 8192, data, out, n, k, len, ecc_bytes);
  return SerialCode(kBchTabA, 8192, data, out, n, k, len, ecc_bytes);
}

bool BrcmBchCode(const u8* data, u8* out, int oob_size, int partial_page_size, int bch_level,
                 int field_order) {
  long bytes = (long)partial_page_size + oob_size;
  long n = 8 * bytes;
  long k = n - (long)field_order * bch_level;
  long len = k / 8;
  long eb = bytes - len;
  if (oob_size < 0 || partial_page_size < 0 || eb > oob_size || n > 16384 || k < 0) return false;
  return BchSerialCodeD(data, out, (int)n, (int)k, (int)len, (int)eb);
}

bool HumaxSpareData(const u8* page, size_t page_len, size_t main_bytes, u8* spare,
                    size_t spare_len) {
  size_t sectors = (main_bytes + 511) / 512;
  if (sectors * 512 > page_len || sectors * 16 > spare_len) return false;
  for (size_t i = 0; i < sectors; ++i) {
    BchRemainder<1, 16> reg(kBchTabD);
    reg.Msb(page + 512 * i, 512);
    reg.Stream(9, [](size_t) -> u32 { return 0xFF; });
    for (int j = 0; j < 7; ++j) spare[16 * i + 9 + j] = (u8)reg.TopByte(j);
  }
  return true;
}

bool L5000Code(u8* out, const u8* data, int len) {
  if (len < 0 || len > 512) return false;
  BchRemainder<1, 16> reg(kBchTabA);
  reg.Msb(data, (size_t)len);
  for (int j = 0; j < 7; ++j) out[j] = (u8)reg.TopByte(j);
  return true;
}

bool MtkV310UnitCode(u8* unit, size_t unit_len) {
  if (unit_len < 528) return false;
  BchRemainder<1, 16> reg(kBchTabA);
  reg.Lsb(unit, 520);
  for (int j = 0; j < 6; ++j) unit[520 + j] = RevByte(reg.TopByte(j));
  unit[526] = (u8)((unit[526] & 0xF0u) | (RevByte(reg.TopByte(6)) & 0x0Fu));
  return true;
}

bool MtkBchEncodeBits(char* bits, size_t nbits, int t, int data_bytes, int spare_bytes,
                      int covered_spare_bytes) {
  auto run = [&](const auto& tab) -> bool {
    if (data_bytes < 0 || covered_spare_bytes < 0 || spare_bytes < covered_spare_bytes)
      return false;
    const long off = 8L * (spare_bytes - covered_spare_bytes);
    const long kbits = 8L * ((long)data_bytes + covered_spare_bytes);
    const long p = tab.degree;
    if (off < p || (unsigned long)(off + kbits) > nbits) return false;
    BchRemainder reg(tab);
    FeedBitStream(reg, kbits, [&](long i) { return bits[off + kbits - 1 - i]; });
    for (long j = 0; j < p; ++j) bits[off - p + j] = (char)reg.RBit((int)j);
    return true;
  };
  switch (t) {
    case 4: return run(kBchTabA);
    case 6: return run(kBchTabA6);
    case 8: return run(kBchTabA8);
    case 10: return run(kBchTabA10);
    case 12: return run(kBchTabA12);
    default: return false;
  }
}

void Imx51Code8(const u8* data, u8* out) {
  BchRemainder<1, 16> reg(kBchTabA);
  reg.Stream(520, [data](size_t i) -> u32 { return (u32)~data[i ^ 1] & 0xFFu; });
  u8 w[8];
  for (int j = 0; j < 8; ++j) w[j] = (u8)~reg.TopByte(j);
  for (int p = 0; p < 4; ++p) {
    out[2 * p] = w[2 * p + 1];
    out[2 * p + 1] = w[2 * p];
  }
}

void IceraParity(const u8* words, int len, u8* out8) {
  u64 s;
  if (8L * len < 8139) {
    size_t nw = len > 0 ? (size_t)(len + 3) / 4 : 0;
    s = IceraRegister(4 * nw, [words](size_t i) -> u32 { return RevByte(words[i ^ 3]); },
                      nullptr);
  } else {
    s = IceraRegister(4 * 254, [words](size_t i) -> u32 { return RevByte(words[i ^ 3]); },
                      words + 4 * 254);
  }
  IceraStore(s, out8);
}

bool IceraPageCode(u8* page, size_t page_len, size_t main_bytes, int bus_bytes) {
  if ((bus_bytes != 1 && bus_bytes != 2) || page_len % 4 != 0) return false;
  const size_t units = page_len / 528;
  if (units == 0) return true;
  if (main_bytes + 16 * units > page_len) return false;
  // The page is taken as the controller sees it after its two swaps (bus
  // words, then 32-bit groups): stream byte i of a unit is page byte i ^ x,
  // and byte p of the swapped page is page byte p ^ y.
  const size_t x = bus_bytes == 2 ? 1 : 0;
  const size_t y = bus_bytes == 2 ? 2 : 3;
  for (size_t u = 0; u < units; ++u) {
    const u8* unit = page + 528 * u;
    size_t len = u + 1 == units ? 520 : 528;
    u64 s = IceraRegister(len, [unit, x](size_t i) -> u32 { return RevByte(unit[i ^ x]); },
                          nullptr);
    u8 par[8];
    IceraStore(s, par);
    size_t q = main_bytes + 16 * u + 8;
    for (size_t k = 0; k < 8; ++k) page[(q + k) ^ y] = par[k];
  }
  return true;
}

// ---- Eight-bit codes -----------------------------------------------------

void Imx28Code(const u8* msg, size_t len, u8* out13) {
  BchRemainder<2, 8> reg(kBchTabA8);
  reg.Lsb(msg, len);
  for (int j = 0; j < 13; ++j) out13[j] = RevByte(reg.TopByte(j));
}

u32 Imx28FieldPoly(int m) {
  static const u32 kPoly[21] = {0,      0,      0x7,     0xB,     0x13,    0x25,    0x43,
                                0x83,   0x171,  0x211,   0x409,   0x805,   0x1099,  0x201B,
                                0x41D5, 0x8003, 0x1002D, 0x20009, 0x40081, 0x80063, 0x100009};
  if (m >= 2 && m <= 20) return kPoly[m];
  if (m >= 0 && m < 32) return (1u << m) | 1u;
  return 0;  // x^m + 1 does not fit 32 bits
}

void Ip8855eCode(const u8* data, u8* out13) {
  BchRemainder<2, 8> reg(kBchTabA8);
  reg.Stream(512, [data](size_t i) -> u32 { return RevByte(data[511 - i]); });
  for (int j = 0; j < 13; ++j) out13[j] = RevByte(reg.TopByte(j));
}

bool Ip8855eSpareData(const u8* page, size_t page_len, size_t main_bytes, u8* spare,
                      size_t spare_len) {
  size_t sectors = (main_bytes + 511) / 512;
  if (sectors * 512 > page_len || 12 + 13 * sectors > spare_len) return false;
  for (size_t i = 0; i < sectors; ++i) Imx28Code(page + 512 * i, 512, spare + 12 + 13 * i);
  return true;
}

void ReverseBytes512(u8* buf) {
  for (int i = 0; i < 256; ++i) {
    u8 v = buf[i];
    buf[i] = buf[511 - i];
    buf[511 - i] = v;
  }
}

int AvayaBchEcc(const u8* data, int len, u8* out, int out_len, int t) {
  if (out_len < 0 || out_len > 512) return -1;
  long n = 4096 + 8L * out_len;
  long k = n - 13L * t;
  long count = 512L + out_len - k / 8;
  if (len != k / 8 || count > out_len) return -1;
  return Rba4bcmCode(data, out, (int)n, (int)k, t, len, (int)count) ? 0 : -1;
}

bool Ecc13bBch(const u8* data, u8* out, int len) {
  if (len < 515 || len > 1010) return false;
  BchRemainder<2, 8> reg(kBchTabA8);
  reg.Stream((size_t)len, [data](size_t i) -> u32 {
    size_t j = i < 512 ? i ^ 1 : i == 512 ? 514 : i == 514 ? 512 : i;
    return RevByte(data[j]);
  });
  for (int j = 0; j < 13; ++j) out[j] = (u8)reg.TopByte(12 - j);
  return true;
}

void BttsCode(const u8* data, u8* out13) {
  BchRemainder<2, 8> reg(kBchTabA8);
  reg.Msb(data, 512);
  for (int j = 0; j < 13; ++j) out13[j] = (u8)reg.TopByte(j);
}

void BttsCalcEcc(const u8* data, u8* out) {
  for (int i = 0; i < 4; ++i) BttsCode(data + 512 * i, out + 4 + 14 * i);
}

void Mx51Code14(const u8* data, u8* out16) {
  BchRemainder<2, 8> reg(kBchTabA8);
  reg.Stream(524, [data](size_t i) -> u32 { return (u32)~data[i ^ 1] & 0xFFu; });
  u8 w[16];
  for (int j = 0; j < 16; ++j) w[j] = (u8)~reg.TopByte(j);
  for (int p = 0; p < 7; ++p) {
    out16[2 * p] = w[2 * p + 1];
    out16[2 * p + 1] = w[2 * p];
  }
  out16[14] = 0;
  out16[15] = 0;
}

// ---- Long codes ----------------------------------------------------------

bool BchEncodeBitsG1(char* codeword, size_t codeword_len, const char* bits, size_t bits_len,
                     int k, int n) {
  return BitsCode(kBchTabG1, codeword, codeword_len, bits, bits_len, k, n);
}

bool SgBchEncodeBits(char* codeword, size_t codeword_len, const char* bits, size_t bits_len,
                     int which, int k, int n) {
  if (which == 0) return BitsCode(kBchTabG1, codeword, codeword_len, bits, bits_len, k, n);
  return BitsCode(kBchTabG2, codeword, codeword_len, bits, bits_len, k, n);
}

void SgCode32(const u8* data, u8* out32) {
  BchRemainder<4, 4> reg(kBchTabG1);
  reg.Lsb(data, 1024);
  for (int j = 0; j < 32; ++j) out32[j] = RevByte(reg.TopByte(j));
}

bool StPageCode(u8* page, size_t page_len, size_t main_bytes) {
  const size_t count = main_bytes / 1024;
  if (count * 1056 > page_len) return false;
  // From the last codeword down, so that no kilobyte is overwritten before
  // it has moved.
  for (size_t i = count; i-- > 0;) {
    u8 par[32];
    SgCode32(page + 1024 * i, par);
    std::memmove(page + 1056 * i, page + 1024 * i, 1024);
    std::memcpy(page + 1056 * i + 1024, par, 32);
  }
  std::memset(page + 1056 * count, 0xFF, page_len - 1056 * count);
  return true;
}

void ExpandToBits(const u8* src, u8* bits, int bytes) {
  for (int i = 0; i < bytes; ++i)
    for (int j = 0; j < 8; ++j) bits[8 * i + j] = (u8)((src[i] >> j) & 1);
}

void ContractToBytes(const u8* bits, u8* dst, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    u32 v = 0;
    for (int j = 0; j < 8; ++j) v |= (u32)(bits[8 * i + j] & 1) << j;
    dst[i] = (u8)v;
  }
}

void SnsCode(const u8* sector, u8* spare) {
  BchRemainder<3, 4> reg(kBchTabG14_12);
  reg.Lsb(sector, 1024);
  reg.Lsb(spare, 9);
  for (int j = 0; j < 21; ++j) spare[9 + j] = RevByte(reg.TopByte(j));
  spare[30] = 0xFF;
  spare[31] = 0xFF;
}

void SnsByte2Bit(const u8* bytes, int* bits, int count) {
  for (int i = 0; i < count; ++i)
    for (int b = 0; b < 8; ++b) bits[8 * i + b] = (bytes[i] >> (7 - b)) & 1;
}

void SnsBit2ByteMem(const int* bits, u8* bytes, int nbits) {
  const int nb = nbits / 8;
  for (int q = 1; q <= nb; ++q) {
    u32 v = 0;
    for (int b = 0; b < 8; ++b) v = v << 1 | (u32)(bits[8 * q - 8 + b] & 1);
    bytes[nb - q] = (u8)v;
  }
}

bool SnsEncodeBch(const int* msg, size_t msg_len, int* par, size_t par_len, int n, int k) {
  const int r = kBchTabG14_12.degree;
  if (k < 0 || n - k != r || (size_t)k > msg_len || (size_t)r > par_len) return false;
  BchRemainder<3, 4> reg(kBchTabG14_12);
  FeedBitStream(reg, k, [msg, k](long p) { return msg[k - 1 - p]; });
  for (int j = 0; j < r; ++j) par[j] = (int)reg.RBit(j);
  return true;
}

void SnsChangeToBch(const u8* in, u8* out) {
  for (int j = 0; j <= 1032; ++j) out[j] = in[1032 - j];
}

}  // namespace ecc

void BCH_4bits_m13(const unsigned char* data, unsigned char* out, int len, int out_len) {
  using namespace ecc;
  if (out_len > 0) std::memset(out, 0, (size_t)out_len);
  BchRemainder<1, 16> reg(kBchTabB);
  if (len > 1) reg.Msb(data, (size_t)(len / 2) * 2);
  const int groups = out_len > 0 ? out_len / 2 : 0;
  for (int j = 0; j < 2 * groups; ++j) out[j] = (u8)reg.BeByte(j, 2 * groups, 16 * groups - 52);
}
