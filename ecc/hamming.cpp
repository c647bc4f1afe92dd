#include "ecc/hamming.h"

namespace ecc {

namespace {

// Byte j of p lands in bits 8j .. 8j + 7, so bit position = address mod 64.
inline u64 LoadLe64(const u8* p) {
  return static_cast<u64>(p[0]) | static_cast<u64>(p[1]) << 8 | static_cast<u64>(p[2]) << 16 |
         static_cast<u64>(p[3]) << 24 | static_cast<u64>(p[4]) << 32 | static_cast<u64>(p[5]) << 40 |
         static_cast<u64>(p[6]) << 48 | static_cast<u64>(p[7]) << 56;
}

// Layouts, as the codes are documented.
constexpr Layout kStd = Layout().Pairs("3 4 5 6 7 8 9 10 11 0 1 2", false);
constexpr Layout kStdNot = Layout().Pairs("3 4 5 6 7 8 9 10 11 0 1 2", true);
constexpr Layout kPia = kStdNot.Const(0, 4).Total(true).Const(1).Total(true).Const(1);
constexpr Layout kWord512 = Layout().Pairs("3r 4r 5 6 7 8 9 10 11 0 1 2", false);
constexpr Layout kWord256 = Layout().Pairs("3r 4r 5 6 7 8 9 10", false).Const(0, 2).Pairs("0 1 2", false);
constexpr Layout kWord128 = Layout().Pairs("3r 4r 5 6 7 8 9", false).Const(0, 4).Pairs("0 1 2", false);
constexpr Layout kAdi8 = Layout().Pairs("5 6 7 8 9 10 11 0 1 2 3 4", true);
constexpr Layout kAdi16 = Layout().Pairs("6 7 8 9 10 11 0 1 2 3 4 5", true);
constexpr Layout kGenM8 = Layout().Pairs("3r 4r 5 6 7 8 9 10 11 0 1 2", true);
constexpr Layout kGenM16 = Layout().Pairs("4r 5 6 7 8 9 10 11 0 1 2 3r", true);
constexpr Layout kGenS8 = Layout().Pairs("3 4 0 1 2", true).Const(1, 6);
constexpr Layout kGenS16 = Layout().Pairs("4 0 1 2 3", true).Const(1, 6);
constexpr Layout kSplit = Layout().Run(0, 11, 1, false).Run(0, 11, 0, false);
constexpr Layout kSplitNot = Layout().Run(0, 11, 1, true).Run(0, 11, 0, true);
constexpr Layout kSplit16 = Layout().Run(0, 11, 1, false).Const(0, 4).Run(0, 11, 0, false).Const(0, 4);
constexpr Layout kDcl = Layout().Pairs("0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", true);
constexpr Layout kImx = Layout().Pairs("4 5 6 7 8 9 10 11 0 1 2 3", true);
constexpr Layout kImx3 = Layout().Pairs("4 0 1 2 3", true);
constexpr Layout kMotorola = Layout().Run(0, 7, 0, false).Run(0, 7, 1, false).Run(8, 11, 0, false).Run(8, 11, 1, false);
constexpr Layout kMecc = Layout()
                             .Run(8, 11, 1, true)
                             .Const(1, 4)
                             .Run(0, 7, 1, true)
                             .Run(8, 11, 0, true)
                             .Const(1, 4)
                             .Run(0, 7, 0, true);
constexpr Layout kAfm = Layout().Bit(11, 0, false).Bit(11, 1, false);
constexpr Layout kMtk = Layout().Run(0, 11, 0, false).Const(0, 4).Run(0, 11, 1, false).Const(0, 4);
constexpr Layout kSmartMedia = Layout().Pairs("7 8 9 10 3 4 5 6", true).Const(1, 2).Pairs("0 1 2", true);
constexpr Layout kAtmel = kSmartMedia.Flip(3);
constexpr Layout kSgBbt = Layout().Run(0, 10, 1, false).Const(0).Bit(0, 0, false).Bit(1, 0, false).Const(0);
constexpr Layout kEcc2 = Layout().Run(0, 10, 1, true).Const(0).Run(0, 10, 0, true).Const(0);
constexpr Layout kEcc2_8 = Layout().Run(0, 6, 0, true).Const(0).Run(0, 6, 1, true).Const(0);
constexpr Layout kWsp = Layout().Run(0, 10, 1, false).Const(0, 5).Run(0, 10, 0, false).Const(0, 5);
constexpr Layout kVoice = Layout().Pairs("3 4 5 6 7 8 9", false).Const(0, 2).Pairs("0 1 2", false);
constexpr Layout kVoiceShort = Layout().Pairs("3 4", false).Const(0, 12).Pairs("0 1 2", false);

// The 44-bit stream code: stream 0 = even bits, stream 1 = odd bits.
constexpr Layout MakeMonahans() {
  Layout l;
  for (unsigned m = 0; m <= 10; ++m) l = l.Bit(m, 0, false, 0).Bit(m, 0, false, 1);
  for (unsigned m = 0; m <= 10; ++m) l = l.Bit(m, 1, false, 0).Bit(m, 1, false, 1);
  return l.Const(0, 4);
}
constexpr Layout kMonahans1 = MakeMonahans();
// High byte first moves the unit's address bit 3, which is stream bit 2.
constexpr Layout kMonahans2 = kMonahans1.Flip(2);

// Stream s1 (Q1) then s0 (Q0) per entry; 0xFF marks the empty entry.
constexpr u8 kYaffsEntries[24][2] = {{4, 0}, {5, 0},  {6, 0},  {7, 0}, {0, 0}, {1, 0},   {2, 0},   {3, 0},
                                     {1, 1}, {2, 1},  {3, 1},  {4, 1}, {8, 0}, {9, 0},   {10, 0},  {0, 1},
                                     {9, 1}, {10, 1}, {0xFF, 0}, {0xFF, 0}, {5, 1}, {6, 1}, {7, 1}, {8, 1}};
constexpr Layout MakeYaffs() {
  Layout l;
  for (const auto& e : kYaffsEntries) {
    if (e[0] == 0xFF)
      l = l.Const(0, 2);
    else
      l = l.Bit(e[0], e[1], false, 1).Bit(e[0], e[1], false, 0);
  }
  return l;
}
constexpr Layout kYaffs = MakeYaffs();

static_assert(kStd.Size() == 24 && kPia.Size() == 32 && kDcl.Size() == 32 && kMecc.Size() == 32);
static_assert(kGenS8.Size() == 16 && kImx3.Size() == 10 && kSgBbt.Size() == 15 && kEcc2_8.Size() == 16);
static_assert(kMonahans1.Size() == 48 && kYaffs.Size() == 48 && kWord256.Size() == 24 && kWord128.Size() == 24);

inline u64 Code(const Layout& l, const u8* data, size_t len) { return l.Arrange(PairVectorOf(data, len)); }

// Pair vectors of the even (stream 0) and odd (stream 1) bits of a unit.
inline void StreamVectors(const u8* data, size_t len, u32* even, u32* odd) {
  *even = PairVector(StreamParities(Sums(data, len, 0x55)));
  *odd = PairVector(StreamParities(Sums(data, len, 0xAA)));
}

}  // namespace

LineSums Sums(const u8* data, size_t len, u8 mask) {
  const u64 m = 0x0101010101010101ull * mask;
  u64 x = 0, a0 = 0, a1 = 0, a2 = 0;
  u32 lb = 0;
  const size_t blocks = len / 64;
  // Per 64-byte block: the XOR of its eight words (address bits 0..5 stay
  // in the bit position), the XORs of the words whose word index has bit 0,
  // 1 or 2 set, and the block's parity for the block index bits.
  for (size_t b = 0; b < blocks; ++b) {
    const u8* p = data + 64 * b;
    const u64 w0 = LoadLe64(p) & m, w1 = LoadLe64(p + 8) & m, w2 = LoadLe64(p + 16) & m, w3 = LoadLe64(p + 24) & m;
    const u64 w4 = LoadLe64(p + 32) & m, w5 = LoadLe64(p + 40) & m, w6 = LoadLe64(p + 48) & m,
              w7 = LoadLe64(p + 56) & m;
    const u64 s23 = w2 ^ w3, s45 = w4 ^ w5, s67 = w6 ^ w7;
    const u64 t = w0 ^ w1 ^ s23 ^ s45 ^ s67;
    x ^= t;
    a0 ^= w1 ^ w3 ^ w5 ^ w7;
    a1 ^= s23 ^ s67;
    a2 ^= s45 ^ s67;
    lb ^= static_cast<u32>(b) & (0u - Parity64(t));
  }
  u32 l = lb << 6 | Parity64(a2) << 5 | Parity64(a1) << 4 | Parity64(a0) << 3 |
          Parity64(x & 0xFFFFFFFF00000000ull) << 2 | Parity64(x & 0xFFFF0000FFFF0000ull) << 1 |
          Parity64(x & 0xFF00FF00FF00FF00ull);
  x ^= x >> 32;
  x ^= x >> 16;
  x ^= x >> 8;
  u8 xb = static_cast<u8>(x);
  for (size_t i = blocks * 64; i < len; ++i) {
    const u8 v = static_cast<u8>(data[i] & mask);
    xb ^= v;
    l ^= static_cast<u32>(i) & (0u - kParityTable[v]);
  }
  return LineSums{xb, l};
}

u32 StdCode512(const u8* data, u8* out, bool complement) {
  const u32 code = static_cast<u32>(Code(complement ? kStdNot : kStd, data, 512));
  StoreLe(out, code, 3);
  return code;
}

bool Mpc8313Code512(const u8* buf, u8* out, int offset) {
  if (offset < 0) return false;
  StdCode512(buf + offset, out, true);
  return true;
}

void PiaCode512(const u8* data, u8* out) { StoreLe(out, Code(kPia, data, 512), 4); }

bool WordCode(const u8* data, u8* out, u32 n) {
  const Layout* l = (n == 512) ? &kWord512 : (n == 256) ? &kWord256 : (n == 128) ? &kWord128 : nullptr;
  StoreLe(out, l ? Code(*l, data, n) : 0, 3);
  return l != nullptr;
}

void AdiCode512(const u8* data, u8* out, u32 devWordSize) {
  StoreLe(out, Code(devWordSize == 1 ? kAdi8 : kAdi16, data, 512), 3);
}

void GenMCode512(u8* out, const u8* data, u32 width) { StoreLe(out, Code(width == 8 ? kGenM8 : kGenM16, data, 512), 3); }

void GenSCode(u8* out, const u8* spare, u32 width) { StoreLe(out, Code(width == 8 ? kGenS8 : kGenS16, spare, 3), 2); }

u32 SplitCode(const u8* data, size_t count) { return static_cast<u32>(Code(kSplit, data, count)); }

bool XilinxCode512(const u8* buf, u8* out, int offset) {
  if (offset < 0) return false;
  StoreLe(out, Code(kSplitNot, buf + offset, 512), 3);
  return true;
}

u32 SplitCode16(const u8* data) { return static_cast<u32>(Code(kSplit16, data, 512)); }

u32 DclCode(const u8* data, size_t count) { return static_cast<u32>(Code(kDcl, data, count)); }

u32 DpsWordCode(const u16* words) {
  // Low byte first, so that word addresses are byte addresses of the copy.
  u8 bytes[512];
  for (unsigned k = 0; k < 256; ++k) {
    bytes[2 * k] = static_cast<u8>(words[k]);
    bytes[2 * k + 1] = static_cast<u8>(words[k] >> 8);
  }
  return static_cast<u32>(Code(kImx, bytes, 512));
}

u32 ImxCode512(const u8* data) { return static_cast<u32>(Code(kImx, data, 512)); }

u32 ImxCode3(const u8* data) { return static_cast<u32>(Code(kImx3, data, 3)); }

bool MotorolaCode512(const u8* src, u8* out, u32 type) {
  if (type != 1 && type != 2) return false;
  // Type 1 words have word addresses equal to byte addresses; type 2 takes
  // the byte at the lower address as the high half: address bit 3 inverted.
  static constexpr Layout kType2 = kMotorola.Flip(3);
  StoreLe(out, Code(type == 1 ? kMotorola : kType2, src, 512), 3);
  return true;
}

bool MeccCode512(const u8* buf, u8* out, int offset) {
  if (offset < 0) return false;
  StoreLe(out, Code(kMecc, buf + offset, 512), 4);
  return true;
}

u32 StmAfmLp1617(const u8* data) { return static_cast<u32>(Code(kAfm, data, 512)); }

bool MonahansCode512(const u8* src, u8* out, u32 type) {
  if (type != 1 && type != 2) return false;
  u32 even, odd;
  StreamVectors(src, 512, &even, &odd);
  StoreLe(out, (type == 1 ? kMonahans1 : kMonahans2).Arrange(even, odd), 6);
  return true;
}

void MtkCode512(const u8* data, u8* out) { StoreLe(out, Code(kMtk, data, 512), 4); }

void HiffsSpareCode(const u8* spare, u8* out) {
  // W = bytes 0..3 with byte 0 least significant; H is read from the zero
  // fill of the reversed work buffer, so it is 0.
  const u32 w = static_cast<u32>(spare[0]) | static_cast<u32>(spare[1]) << 8 | static_cast<u32>(spare[2]) << 16 |
                static_cast<u32>(spare[3]) << 24;
  const u32 h = 0;
  const u32 f = (w & 0xFFFF) ^ (w >> 16) ^ h;
  static constexpr u32 kMask[6] = {0x443F, 0x13C7, 0xE1D1, 0xEE60, 0x3E8A, 0x993C};
  u32 o0 = 0xC0;
  for (unsigned k = 0; k < 6; ++k) o0 |= (Parity32(f & kMask[k]) ^ 1u) << k;
  const u32 pw = Parity32(w), ph = Parity32(h);
  const u32 b01 = (pw ^ ph) ^ 1u;
  const u32 o1 = 0xC8 | b01 | b01 << 1 | (ph ^ 1u) << 2 | (Parity32(w >> 16) ^ 1u) << 4 |
                 (Parity32(w & 0xFFFF) ^ 1u) << 5;
  u32 zeros = 0;
  for (unsigned i = 0; i < 6; ++i) zeros += kZeroBitsTable[spare[i]];
  out[0] = static_cast<u8>(o0);
  out[1] = static_cast<u8>(o1);
  out[2] = static_cast<u8>(zeros);
}

void SmartMediaCode256(const u8* data, u8* out) { StoreLe(out, Code(kSmartMedia, data, 256), 3); }

void TransResult(u8 reg2, u8 reg3, u8* out0, u8* out1) {
  const u32 mix = SpreadEven16(reg2) | SpreadEven16(reg3) << 1;
  *out0 = static_cast<u8>(mix >> 8);
  *out1 = static_cast<u8>(mix);
}

void AtmelCode512(const u8* data, u8* out) {
  StoreLe(out, Code(kAtmel, data, 256), 3);
  StoreLe(out + 3, Code(kAtmel, data + 256, 256), 3);
}

size_t SgBbtCode(const u8* data, u8* out, size_t count) {
  const size_t units = count / 256;
  for (size_t k = 0; k < units; ++k) {
    u32 code = static_cast<u32>(Code(kSgBbt, data + 256 * k, 256));
    code |= Parity32(code & 0x27FEu) << 15;  // XOR of code bits 1..10 and 13
    out[2 * k] = static_cast<u8>(code >> 8);
    out[2 * k + 1] = static_cast<u8>(code);
  }
  return units;
}

void MtkEcc2Code256(u8* out, const u8* data) { StoreBe(out, Code(kEcc2, data, 256), 3); }

void MtkEcc2Code8(u8* out, const u8* data) { StoreLe(out, Code(kEcc2_8, data, 8), 2); }

u32 WspParity(const u8* unit, u32 mask, bool one) {
  if (mask == 0 || (mask & (mask - 1)) != 0 || mask > 1024) return 0xFFFFFFFFu;
  unsigned n = 0;
  while ((1u << n) != mask) ++n;
  const u32 pv = PairVectorOf(unit, 256);
  return (pv >> (2 * n + (one ? 1 : 0))) & 1u;
}

void WspUpdate(const u8* main, u8* spare) {
  for (unsigned j = 0; j < 8; ++j) {
    const unsigned o = ((8 * j) & ~15u) + ((4 * j) & 4u) + 8;
    StoreLe(spare + o, Code(kWsp, main + 256 * j, 256), 4);
  }
}

u32 Voicemate2Code(const u8* data, u8 len) { return static_cast<u32>(Code(len > 4 ? kVoice : kVoiceShort, data, len)); }

void Voicemate2ParityStep(u8 flag, u8 byte, u8* set, u8* clear) { *(flag ? set : clear) ^= byte; }

u8 Voicemate2Fold(u8* acc, u8 x) {
  const u8 r = static_cast<u8>(x ^ kParityTable[*acc]);
  *acc = 0;
  return r;
}

u8 Voicemate2Column(u8 xor0) { return static_cast<u8>(BitRev8(static_cast<u8>(ColumnParities(xor0))) & 0xFC); }

void StreamSplit(const u8* words, u8* odd, u8* even) {
  for (unsigned k = 0; k < 256; ++k) {
    const u32 w = static_cast<u32>(words[2 * k]) | static_cast<u32>(words[2 * k + 1]) << 8;
    u32 o = 0, e = 0;
    for (unsigned q = 0; q < 8; ++q) {
      e |= ((w >> (2 * q)) & 1u) << q;
      o |= ((w >> (2 * q + 1)) & 1u) << q;
    }
    odd[k] = static_cast<u8>(o);
    even[k] = static_cast<u8>(e);
  }
}

void YaffsCode(const u8* s0, const u8* s1, u8* out) {
  for (unsigned i = 0; i < 8; ++i) out[i] = 0xFF;
  StoreLe(out + 8, kYaffs.Arrange(PairVectorOf(s0, 256), PairVectorOf(s1, 256)), 6);
  out[14] = out[15] = 0xFF;
}

void Imi6bCode(const u8* words, u8* out) {
  // Words are taken low byte first, so the streams are the even (s1) and
  // odd (s0) bits of the unit in byte addresses.
  u32 even, odd;
  StreamVectors(words, 512, &even, &odd);
  for (unsigned i = 0; i < 8; ++i) out[i] = 0xFF;
  StoreLe(out + 8, kYaffs.Arrange(odd, even), 6);
  out[14] = out[15] = 0xFF;
}

}  // namespace ecc
