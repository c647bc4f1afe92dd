// GF(2^m) arithmetic object of the MixedStyleMPF Reed-Solomon code.
//
// Built for degrees 2 to 10 (its tables hold 1024 entries); any other degree
// gives an empty field: size 0 and all tables zero. Kept as the scheme uses
// it: logarithms[0] = 1 and logarithms[1] = 2^m - 1, and Multiply takes the
// low 16 bits of its first argument; every value is 32 bits on every build.
#pragma once
#include "platform/types.h"

class BinaryGaloisField {
 public:
  explicit BinaryGaloisField(int m);
  BinaryGaloisField(const BinaryGaloisField& other);

  // Carry-less product of the low 16 bits of a with b (32 bits kept),
  // reduced by the field polynomial when its degree reaches the polynomial's.
  unsigned long Multiply(unsigned long a, unsigned long b) const;
  // powers[i mod (size - 1)]; 0 in an empty field.
  unsigned long AlphaFromIndex(int i) const;
  // Index of the highest set bit of the low 32 bits (0 for 0 and 1).
  static unsigned long Order(unsigned long x);

  u32 m_field_poly;
  u32 m_primitive;
  u32 m_size;
  u16 m_elements[1024];
  u16 m_powers[1024];
  u16 m_logarithms[1024];
};
