// The 7-byte sector code of the PocketMory spare area.
//
// A systematic binary BCH code over GF(2^13), field polynomial
// x^13 + x^4 + x^3 + x + 1, designed for four bit errors, with the extra
// factor x + 1:
//
//   g(x) = (x + 1) m1(x) m3(x) m5(x) m7(x)      degree 53, 0x3CF650C4FC8BFD
//
// The code of a sector is R(x) = data(x) x^53 mod g(x), the data taken byte
// by byte, each byte most significant bit first (the first bit of the sector
// is the highest coefficient). The 53 remainder bits are stored most
// significant first in 7 bytes, left-aligned: the low three bits of byte 6
// are always 0.
#pragma once
#include <cstddef>

#include "platform/types.h"

namespace ecc {

// The code of n bytes into out7[0..6].
void PocketMoryCode(const u8* data, size_t n, u8* out7);

// The seven left-aligned bytes of fb(x) x^53 mod g(x): the register update
// of one feedback byte in the byte-wise encoder.
void PocketMoryMult(u8 fb, u8* out7);

}  // namespace ecc
