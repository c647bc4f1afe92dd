// BinaryGaloisField: its quirks, its products against a log table built here,
// and the empty field for degrees its tables cannot hold.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ecc/BinaryGaloisField.h"
#include "tests/ecc/CodeCheck.h"

namespace {

// Checks the Galois field class in three ways: against fixed values for degree 10, against the
// separately built codecheck::Field for every pair of elements, and by walking the powers of
// smaller fields. Construction fills the tables that Multiply and AlphaFromIndex are tested on,
// and an unsupported degree must leave them all zero.
TEST(GfBinaryGaloisField, PublishedValues) {
  auto f = std::make_unique<BinaryGaloisField>(10);
  EXPECT_EQ(f->m_field_poly, 1033u);
  EXPECT_EQ(f->m_primitive, 2u);
  EXPECT_EQ(f->m_size, 1024u);
  EXPECT_EQ(f->Multiply(1023, 1023), 698u);
  // The product 0x400 reaches the field size, so it is reduced: 0x400 ^ 0x409 = 9.
  EXPECT_EQ(f->Multiply(512, 2), 9u);
  EXPECT_EQ(f->Multiply(0, 5), 0u);
  EXPECT_EQ(f->AlphaFromIndex(1023), 1u);
  // Exponents wrap at 1023, the number of nonzero elements, so 1024 means 1.
  EXPECT_EQ(f->AlphaFromIndex(1024), 2u);
  EXPECT_EQ(BinaryGaloisField::Order(0x409), 10u);
  // Order gives the position of the highest set bit; 0 and 1 both give 0.
  EXPECT_EQ(BinaryGaloisField::Order(0x3FF), 9u);
  EXPECT_EQ(BinaryGaloisField::Order(0), 0u);
  EXPECT_EQ(BinaryGaloisField::Order(1), 0u);
  EXPECT_EQ(BinaryGaloisField::Order(0x80000000ul), 31u);
  // The logarithm table keeps log[0] = 1 and log[1] = 1023.
  EXPECT_EQ(f->m_logarithms[0], 1);
  EXPECT_EQ(f->m_logarithms[1], 1023);
  EXPECT_EQ(f->m_powers[1023], 1);
  EXPECT_EQ(f->m_elements[1023], 1023);
}

TEST(GfBinaryGaloisField, MultiplyIsTheFieldProductForAllPairs) {
  auto f = std::make_unique<BinaryGaloisField>(10);
  codecheck::Field ref(10, 0x409);
  for (uint32_t a = 0; a < 1024; ++a)
    for (uint32_t b = 0; b < 1024; ++b) ASSERT_EQ(f->Multiply(a, b), ref.Mul(a, b)) << a << " " << b;
}

TEST(GfBinaryGaloisField, MultiplyTakesTheLow16BitsOfItsFirstArgumentAnd32BitResults) {
  auto f = std::make_unique<BinaryGaloisField>(10);
  EXPECT_EQ(f->Multiply(0x10003, 5), f->Multiply(3, 5));
  // An unreduced wide product stays within 32 bits on every build.
  EXPECT_LE(f->Multiply(0xFFFF, 0xFFFFFFFFul), 0xFFFFFFFFul);
  // The product keeps 32 bits: bit 31 shifted up is lost before the reduction.
  EXPECT_EQ(f->Multiply(2, 0x80000000ul), 0u);
}

TEST(GfBinaryGaloisField, SmallDegreesBuildTheirFields) {
  for (int m = 2; m <= 10; ++m) {
    auto f = std::make_unique<BinaryGaloisField>(m);
    ASSERT_EQ(f->m_size, 1u << m);
    std::vector<bool> seen(f->m_size, false);
    // The loop stops at exponent size - 2, because the next power is 1 again.
    for (uint32_t i = 0; i + 1 < f->m_size; ++i) {
      uint32_t v = f->m_powers[i];
      // Nonzero values without a repeat mean the powers reach every nonzero element, as a
      // primitive polynomial requires.
      ASSERT_TRUE(v > 0 && v < f->m_size && !seen[v]) << m << " " << i;
      seen[v] = true;
    }
  }
}

TEST(GfBinaryGaloisField, LargerDegreesGiveAnEmptyField) {
  for (int m : {0, 1, 11, 13, 16, 17}) {
    auto f = std::make_unique<BinaryGaloisField>(m);
    EXPECT_EQ(f->m_size, 0u) << m;
    for (int i = 0; i < 1024; ++i)
      ASSERT_TRUE(f->m_elements[i] == 0 && f->m_powers[i] == 0 && f->m_logarithms[i] == 0) << m;
    EXPECT_EQ(f->AlphaFromIndex(5), 0u);
  }
}

TEST(GfBinaryGaloisField, CopyKeepsEveryTable) {
  auto f = std::make_unique<BinaryGaloisField>(10);
  auto g = std::make_unique<BinaryGaloisField>(*f);
  // Compares the raw object bytes, so every member takes part.
  EXPECT_EQ(0, std::memcmp(f.get(), g.get(), sizeof(BinaryGaloisField)));
}

}  // namespace
