// Table-driven BCH encoder library of the BTTS scheme: t = 8 over GF(2^13),
// 512 data bytes, 13 check bytes (R big-endian, message MSB-first), one
// 256-row table look-up per data byte.
#pragma once
#include "platform/types.h"

namespace ecc {
// g(x) without x^104, big-endian (first byte x^103 .. x^96).
extern const unsigned char _bgenpoly_data[13];
// Row v = v(x) x^104 mod g(x), 13 bytes big-endian, v(x) the byte v MSB-first.
extern const unsigned char (&_encode_LUT_data)[256][13];  // compile-time table
}  // namespace ecc

// The code's parameters. The encoder reads data_bits, parity_bits,
// parity_bytes and lut; the rest describes the code for its decoder.
struct codeparams {
  int m;                 // field order, 13
  int param_16;          // 16
  int parity_bits;       // 104
  int param_17;          // 17
  int t;                 // 8
  int data_bits;         // 4096
  int codeword_bits;     // 4200
  int param_1;           // 1
  int codeword_bytes;    // 525
  int data_bytes;        // 512
  int parity_bytes;      // 13
  int codeword_bytes_2;  // 525
  int data_bytes_2;      // 512
  unsigned char genpoly[13];
  int lut_rows;          // 256
  int lut_row_bytes;     // 13
  int lut_index_bits;    // 8
  const unsigned char* lut;
  int code_length;       // 8191
};

// The decoder's record; no decoder runs, so it stays zero.
struct decparams {
  unsigned char reserved[488] = {};
};

int initialize_BCH(codeparams* cp, decparams* dp);
int build_bch_encoder(codeparams* cp);
void free_bch_encoder(codeparams* cp);
void free_gf_tables();
// checks[0 .. parity bytes - 1] for data bits / 8 data bytes.
int bch_compute_checks(codeparams* cp, unsigned char* data, unsigned char* checks);

// 0 for m = 13 (the only field, compiled in), -1 otherwise.
int make_gf_tables(int m);
int make_gf_explicit(int m);
int build_gf(int m);
// GF(2^13) arithmetic, x^13 + x^4 + x^3 + x + 1, on the low 13 bits.
int gfmul_explicit(int a, int b);
int alphapower_explicit(int i);        // alpha^(i mod 8191)
int gfpow_explicit(int a, int i);      // a^(i mod 8191); 1 when i is a multiple of 8191

// Byte strings of `bits` bits (ceil(bits / 8) bytes).
void xor_chunks_n(const unsigned char* a, const unsigned char* b, unsigned char* out, int bits);
// dst = src shifted toward the most significant bit of byte 0, zeros in.
void shift_chunkarray_left(const unsigned char* src, int shift, unsigned char* dst, int bits);
// The same; returns at once (dst untouched) for a shift of 0.
void shift_chunkarray_left_limited(const unsigned char* src, int shift, unsigned char* dst, int bits);
