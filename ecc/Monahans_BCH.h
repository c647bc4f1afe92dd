// The boot-ROM BCH code: t = 16 over GF(2^15), 240 parity bits over 2080 bytes.
//
// Class BCH keeps the general polynomial toolkit of the code (exponent
// arithmetic, products, a bit-serial division register); CalBootRomEcc
// computes the same 30 bytes with the table engine and keeps no state.
#pragma once

class BCH {
 public:
  static const int kZero = 32767;  // the exponent that stands for the zero element

  BCH();

  // Elements given as exponents.
  int multiply(int a, int b) const;
  int add(int a, int b) const;
  // out[0 .. da + db] = a * b, coefficients as exponents, index = power.
  void polyMult(const int* a, int da, const int* b, int db, int* out) const;
  // rem[0 .. db - 1] = a mod b over GF(2) (entries 0 or 1, index = power).
  void findRemainderGF2(const int* a, int da, const int* b, int db, int* rem) const;
  // msg[0..239] = 0, then rem = msg (16880 coefficients) mod genPoly.
  void encode(int* msg, int* rem) const;

  static const int pp[16];
  // Compile-time tables (references to the arrays).
  static const int (&exp2IntConversionTable)[32768];  // alpha^i as a 15-bit integer; [32767] = 0
  static const int (&root)[240];                      // exponents of the generator's roots

  int int2ExpConversionTable[32768];
  int genPoly[241];
  // Set when a coefficient of the product was neither 0 nor 1 (never with
  // these tables); the coefficient is left as it was.
  bool coefficientError;
};

// The 30 parity bytes of 2080 data bytes: the bytes in order, each least
// significant bit first; ecc[k] bit j = r_(8k + 7 - j).
void CalBootRomEcc(const unsigned char* data, unsigned char* ecc);
