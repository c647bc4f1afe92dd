// Independent checks for the codec tests: field tables built here from the
// field polynomial, codeword evaluation at the generator's roots, and a bit
// list to rebuild a codeword from a member's message and output.
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/ecc/EccTestUtil.h"

namespace codecheck {

struct Field {
  int m;
  uint32_t poly;
  int n;  // 2^m - 1
  std::vector<uint32_t> exp, log;

  Field(int m_, uint32_t poly_) : m(m_), poly(poly_), n((1 << m_) - 1), exp(2 * n), log(n + 1) {
    uint32_t v = 1;
    for (int i = 0; i < n; ++i) {
      exp[i] = exp[i + n] = v;
      log[v] = i;
      v <<= 1;
      if (v >> m) v ^= poly;
    }
  }
  uint32_t Mul(uint32_t a, uint32_t b) const { return a && b ? exp[log[a] + log[b]] : 0; }
  uint32_t Alpha(long e) const { return exp[((e % n) + n) % n]; }
};

// Coefficients highest power first, as the stream of a codeword runs.
using Bits = std::vector<uint8_t>;

inline void Msb(Bits& b, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    for (int k = 7; k >= 0; --k) b.push_back((p[i] >> k) & 1);
}
inline void Lsb(Bits& b, const uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    for (int k = 0; k < 8; ++k) b.push_back((p[i] >> k) & 1);
}
// The first nbits bits of bytes p read MSB-first (or LSB-first).
inline void MsbBits(Bits& b, const uint8_t* p, size_t nbits) {
  for (size_t i = 0; i < nbits; ++i) b.push_back((p[i / 8] >> (7 - i % 8)) & 1);
}
inline void LsbBits(Bits& b, const uint8_t* p, size_t nbits) {
  for (size_t i = 0; i < nbits; ++i) b.push_back((p[i / 8] >> (i % 8)) & 1);
}

// c(alpha^j) for a binary codeword, Horner from the highest power.
inline uint32_t EvalBinary(const Field& f, const Bits& c, long j) {
  const uint32_t a = f.Alpha(j);
  uint32_t s = 0;
  for (uint8_t bit : c) s = f.Mul(s, a) ^ (bit & 1);
  return s;
}

// The first root exponent (1 .. 2t) at which c does not vanish, or 0.
inline int FirstNonRoot(const Field& f, const Bits& c, int t) {
  for (int j = 1; j <= 2 * t; ++j)
    if (EvalBinary(f, c, j) != 0) return j;
  return 0;
}

// Evaluation of a symbol codeword (highest degree first).
inline uint32_t EvalSymbols(const Field& f, const std::vector<uint32_t>& c, long j) {
  const uint32_t a = f.Alpha(j);
  uint32_t s = 0;
  for (uint32_t v : c) s = f.Mul(s, a) ^ v;
  return s;
}

// The BCH generator recomputed as the product of (x + alpha^e) over the
// union of the cyclotomic cosets of 1 .. 2t - 1; coefficients, index = power.
inline std::vector<uint32_t> BchGeneratorByRoots(const Field& f, int t) {
  std::vector<bool> mark(f.n, false);
  for (int i = 1; i < 2 * t; ++i) {
    long e = i;
    for (int k = 0; k < f.m; ++k) {
      mark[e] = true;
      e = (2 * e) % f.n;
    }
  }
  std::vector<uint32_t> g{1};
  for (int e = 0; e < f.n; ++e) {
    if (!mark[e]) continue;
    const uint32_t r = f.exp[e];
    std::vector<uint32_t> h(g.size() + 1, 0);
    for (size_t k = 0; k < g.size(); ++k) {
      h[k + 1] ^= g[k];
      h[k] ^= f.Mul(g[k], r);
    }
    g.swap(h);
  }
  return g;
}

// A number in hex as coefficients, index = power.
inline std::vector<uint32_t> HexCoefficients(std::string hex) {
  if (hex.rfind("0x", 0) == 0) hex = hex.substr(2);
  std::vector<uint32_t> c;
  for (size_t i = hex.size(); i-- > 0;) {
    char ch = hex[i];
    int d = ch <= '9' ? ch - '0' : (ch | 0x20) - 'a' + 10;
    for (int k = 0; k < 4; ++k) c.push_back((d >> k) & 1);
  }
  while (!c.empty() && c.back() == 0) c.pop_back();
  return c;
}

using ecctest::ParseHex;
using ecctest::RandomBytes;

}  // namespace codecheck
