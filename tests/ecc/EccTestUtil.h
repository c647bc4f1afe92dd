// Helpers shared by the codec tests: units with chosen bits, hex texts.
#pragma once
#include <cstdio>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ecctest {

using Bytes = std::vector<uint8_t>;

// A unit of n bytes: all zero, all 0xFF, or only bit `bit` of byte `byte` set.
struct Unit {
  enum Kind { kZero, kOnes, kBit } kind;
  int byte = 0;
  int bit = 0;
  Bytes Make(size_t n) const {
    Bytes b(n, kind == kOnes ? 0xFF : 0x00);
    if (kind == kBit) b[static_cast<size_t>(byte)] = static_cast<uint8_t>(1u << bit);
    return b;
  }
  std::string Name() const {
    if (kind == kZero) return "Zero";
    if (kind == kOnes) return "Ones";
    return "Byte" + std::to_string(byte) + "Bit" + std::to_string(bit);
  }
};
inline Unit Zero() { return Unit{Unit::kZero}; }
inline Unit Ones() { return Unit{Unit::kOnes}; }
inline Unit OnlyBit(int byte, int bit) { return Unit{Unit::kBit, byte, bit}; }

// "AA A9 AB" for the bytes.
inline std::string Hex(const uint8_t* p, size_t n) {
  std::string s;
  char b[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", p[i]);
    if (i) s += ' ';
    s += b;
  }
  return s;
}
inline std::string Hex(const Bytes& b) { return Hex(b.data(), b.size()); }
// A 32-bit value written most significant byte first.
inline std::string Hex32(uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  return Hex(b, 4);
}

// The bytes of a hex text, spaces between bytes allowed ("0A 1b2C").
inline Bytes ParseHex(const char* s) {
  Bytes v;
  for (const char* p = s; *p;) {
    while (*p == ' ') ++p;
    if (!*p) break;
    v.push_back((uint8_t)std::stoul(std::string(p, 2), nullptr, 16));
    p += 2;
  }
  return v;
}

inline Bytes RandomBytes(std::mt19937& rng, size_t n) {
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

}  // namespace ecctest
