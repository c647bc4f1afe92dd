// Binary extension fields GF(2^m) and binary polynomials, all usable at
// compile time.
//
// Elements are m-bit values, bit k the coefficient of alpha^k, alpha = x a root
// of the field polynomial `poly` (bit m set). The tables of the codes are built
// from these helpers during compilation, so no encoder builds a table at run
// time.
#pragma once
#include "platform/types.h"

namespace ecc {

// Field product, bit-serial (shift and add, reduce when bit m appears).
constexpr u32 GfMul(u32 a, u32 b, int m, u32 poly) {
  u32 r = 0;
  while (b != 0) {
    if (b & 1u) r ^= a;
    b >>= 1;
    a <<= 1;
    if ((a >> m) & 1u) a ^= poly;
  }
  return r;
}

// a^e by square and multiply; a^0 = 1.
constexpr u32 GfPow(u32 a, u32 e, int m, u32 poly) {
  u32 r = 1;
  while (e != 0) {
    if (e & 1u) r = GfMul(r, a, m, poly);
    a = GfMul(a, a, m, poly);
    e >>= 1;
  }
  return r;
}

// Exponent and logarithm tables of GF(2^M). exp has 2(2^M - 1) entries so that
// the sum of two logarithms indexes it without reduction; log[0] is unused (0).
template <int M, u32 POLY>
struct GfTables {
  static constexpr int kOrder = (1 << M) - 1;
  u16 exp[2 * kOrder] = {};
  u16 log[kOrder + 1] = {};

  constexpr GfTables() {
    u32 v = 1;
    for (int i = 0; i < kOrder; ++i) {
      exp[i] = (u16)v;
      exp[i + kOrder] = (u16)v;
      log[v] = (u16)i;
      v <<= 1;
      if ((v >> M) & 1u) v ^= POLY;
    }
  }
  constexpr u32 Mul(u32 a, u32 b) const {
    return (a == 0 || b == 0) ? 0u : exp[log[a] + log[b]];
  }
};

// A binary polynomial of degree up to kBits - 1; bit k = coefficient of x^k.
struct BinPoly {
  static constexpr int kWords = 16;
  static constexpr int kBits = 32 * kWords;
  u32 w[kWords] = {};
  int degree = -1;  // -1 for the zero polynomial

  constexpr bool Bit(int k) const {
    return k >= 0 && k < kBits && ((w[k >> 5] >> (k & 31)) & 1u) != 0;
  }
  constexpr void Flip(int k) { w[k >> 5] ^= 1u << (k & 31); }
  constexpr void FixDegree() {
    degree = -1;
    for (int k = kBits - 1; k >= 0; --k)
      if (Bit(k)) {
        degree = k;
        break;
      }
  }
  constexpr bool operator==(const BinPoly& o) const {
    for (int i = 0; i < kWords; ++i)
      if (w[i] != o.w[i]) return false;
    return true;
  }
};

// Product over GF(2); the caller keeps the degree below kBits.
constexpr BinPoly BinPolyMul(const BinPoly& a, const BinPoly& b) {
  BinPoly r;
  for (int i = 0; i <= a.degree; ++i) {
    if (!a.Bit(i)) continue;
    for (int j = 0; j <= b.degree; ++j)
      if (b.Bit(j)) r.Flip(i + j);
  }
  r.FixDegree();
  return r;
}

// A polynomial written as a hexadecimal number ("0x1B98..." or "1B98...").
constexpr BinPoly BinPolyFromHex(const char* s) {
  int n = 0;
  if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
  while (s[n] != 0) ++n;
  BinPoly p;
  for (int i = 0; i < n; ++i) {
    char c = s[n - 1 - i];
    u32 d = (c >= '0' && c <= '9') ? (u32)(c - '0')
            : (c >= 'a' && c <= 'f') ? (u32)(c - 'a' + 10)
                                     : (u32)(c - 'A' + 10);
    p.w[(4 * i) >> 5] |= d << ((4 * i) & 31);
  }
  p.FixDegree();
  return p;
}

// The binary BCH generator of designed distance 2t + 1 over GF(2^m): the
// product of the distinct minimal polynomials of alpha, alpha^3, ...,
// alpha^(2t - 1).
constexpr BinPoly BchGeneratorPoly(int m, u32 poly, int t) {
  const u32 n = (1u << m) - 1;
  BinPoly g;
  g.Flip(0);
  g.degree = 0;
  for (u32 i = 1; i < 2u * (u32)t; i += 2) {
    // Take each cyclotomic coset once, at its smallest member.
    bool first = true;
    u32 e = i;
    do {
      if (e < i) first = false;
      e = (2 * e) % n;
    } while (e != i);
    if (!first) continue;
    // Minimal polynomial of alpha^i: the product of (x + beta) over the coset.
    u32 c[33] = {1};
    int d = 0;
    u32 beta = GfPow(2, i, m, poly);
    e = i;
    do {
      c[d + 1] = 0;
      for (int k = d + 1; k >= 1; --k) c[k] = c[k - 1] ^ GfMul(c[k], beta, m, poly);
      c[0] = GfMul(c[0], beta, m, poly);
      ++d;
      beta = GfMul(beta, beta, m, poly);
      e = (2 * e) % n;
    } while (e != i);
    BinPoly mp;
    for (int k = 0; k <= d; ++k)
      if (c[k] & 1u) mp.Flip(k);
    mp.FixDegree();
    g = BinPolyMul(g, mp);
  }
  return g;
}

}  // namespace ecc
