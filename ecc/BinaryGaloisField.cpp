#include "ecc/BinaryGaloisField.h"

#include <cstring>

namespace {
// Primitive polynomials by degree, 2 .. 16.
const u32 kPrimitivePoly[17] = {0,    0,    7,    11,   19,   37,    67,    137,  285,
                                529,  1033, 2053, 4179, 8219, 17475, 32771, 69643};
}  // namespace

BinaryGaloisField::BinaryGaloisField(int m)
    : m_field_poly(0), m_primitive(2), m_size(0), m_elements(), m_powers(), m_logarithms() {
  if (m < 2 || m > 10) return;  // the tables hold 2^10 entries
  m_field_poly = kPrimitivePoly[m];
  m_size = 1u << m;
  for (u32 i = 0; i < 1024; ++i) m_elements[i] = (u16)i;
  m_powers[0] = 1;
  m_logarithms[0] = 1;
  for (u32 i = 1; i < m_size; ++i) {
    m_powers[i] = (u16)Multiply(m_powers[i - 1], m_primitive);
    m_logarithms[m_powers[i]] = (u16)i;
  }
}

BinaryGaloisField::BinaryGaloisField(const BinaryGaloisField& other)
    : m_field_poly(other.m_field_poly), m_primitive(other.m_primitive), m_size(other.m_size) {
  std::memcpy(m_elements, other.m_elements, sizeof m_elements);
  std::memcpy(m_powers, other.m_powers, sizeof m_powers);
  std::memcpy(m_logarithms, other.m_logarithms, sizeof m_logarithms);
}

unsigned long BinaryGaloisField::Multiply(unsigned long a, unsigned long b) const {
  const u32 x = (u32)a & 0xFFFFu, y = (u32)b;
  u32 p = 0;
  for (int i = 0; i < 16; ++i)
    if ((x >> i) & 1u) p ^= y << i;
  const int deg = (int)Order(m_field_poly);
  if ((int)Order(p) >= deg && m_field_poly != 0)
    for (int bit = 31; bit >= deg; --bit)
      if ((p >> bit) & 1u) p ^= m_field_poly << (bit - deg);
  return p;
}

unsigned long BinaryGaloisField::AlphaFromIndex(int i) const {
  if (m_size < 2) return 0;
  long k = (long)i % (long)(m_size - 1);
  if (k < 0) k += m_size - 1;
  return m_powers[k];
}

unsigned long BinaryGaloisField::Order(unsigned long x) {
  const u32 v = (u32)x;
  for (int k = 31; k > 0; --k)
    if ((v >> k) & 1u) return (unsigned long)k;
  return 0;
}
