#include "ecc/Monahans_BCH.h"

#include "ecc/bch.h"

namespace {

struct ExpTable {
  int v[32768] = {};
  constexpr ExpTable() {
    int x = 1;
    for (int i = 0; i < 32767; ++i) {
      v[i] = x;
      x <<= 1;
      if (x & 0x8000) x ^= 0x8003;
    }
    v[32767] = 0;
  }
};

// The exponents of the generator's roots: the cosets of 1, 3, ..., 31, ascending.
struct RootTable {
  int v[240] = {};
  constexpr RootTable() {
    bool mark[32767] = {};
    for (int i = 1; i < 32; i += 2) {
      int e = i;
      for (int j = 0; j < 15; ++j) {
        mark[e] = true;
        e = (2 * e) % 32767;
      }
    }
    int n = 0;
    for (int e = 0; e < 32767; ++e)
      if (mark[e]) v[n++] = e;
  }
};

constexpr ExpTable kExp{};
constexpr RootTable kRoot{};
static_assert(kRoot.v[0] == 1 && kRoot.v[31] == 32 && kRoot.v[35] == 40 && kRoot.v[239] == 31744);

}  // namespace

const int BCH::pp[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};
const int (&BCH::exp2IntConversionTable)[32768] = kExp.v;
const int (&BCH::root)[240] = kRoot.v;

BCH::BCH() : int2ExpConversionTable(), genPoly(), coefficientError(false) {
  for (int i = 0; i <= 32767; ++i) int2ExpConversionTable[exp2IntConversionTable[i]] = i;
  int work[241];
  for (int i = 0; i < 241; ++i) {
    genPoly[i] = kZero;
    work[i] = kZero;
  }
  genPoly[0] = 0;
  for (int k = 0; k < 240; ++k) {
    const int f[2] = {root[k], 0};  // alpha^root[k] + x
    polyMult(f, 1, genPoly, k, work);
    for (int i = 0; i <= k + 1; ++i) genPoly[i] = work[i];
  }
  for (int i = 0; i < 241; ++i) {
    if (genPoly[i] == 0)
      genPoly[i] = 1;
    else if (genPoly[i] == kZero)
      genPoly[i] = 0;
    else
      coefficientError = true;
  }
}

int BCH::multiply(int a, int b) const {
  if (a == kZero || b == kZero) return kZero;
  return (a + b) % kZero;
}

int BCH::add(int a, int b) const {
  return int2ExpConversionTable[exp2IntConversionTable[a & 0x7FFF] ^ exp2IntConversionTable[b & 0x7FFF]];
}

void BCH::polyMult(const int* a, int da, const int* b, int db, int* out) const {
  for (int i = 0; i <= da + db; ++i) out[i] = kZero;
  for (int i = 0; i <= da; ++i)
    for (int j = 0; j <= db; ++j) out[i + j] = add(out[i + j], multiply(a[i], b[j]));
}

void BCH::findRemainderGF2(const int* a, int da, const int* b, int db, int* rem) const {
  if (db <= 0) return;
  for (int i = 0; i < db; ++i) rem[i] = 0;
  if (da < db) {
    for (int i = 0; i <= da; ++i) rem[i] = a[i];
    return;
  }
  for (int i = 0; i < db; ++i) rem[i] = a[da - db + 1 + i];
  for (int s = da - db; s >= 0; --s) {
    const int fb = rem[db - 1];
    for (int i = db - 1; i >= 1; --i) rem[i] = b[i] == 1 ? (rem[i - 1] + fb) & 1 : rem[i - 1];
    rem[0] = (fb + a[s]) & 1;
  }
}

void BCH::encode(int* msg, int* rem) const {
  for (int i = 0; i < 240; ++i) msg[i] = 0;
  findRemainderGF2(msg, 16879, genPoly, 240, rem);
}

void CalBootRomEcc(const unsigned char* data, unsigned char* ecc) {
  ecc::BchRemainder<4, 4> reg(ecc::kBchTabBootRom);
  reg.Lsb(data, 2080);
  for (int k = 0; k < 30; ++k) ecc[k] = ecc::RevByte(reg.TopByte(29 - k));
}
