// The codec free functions and the result buffer that scheme sources call by
// name, in the global namespace. Each forwards to the ecc library; byte
// buffers are `unsigned char`, whatever width the data is read in.
//
// Functions that only write through their pointers return 0.
#pragma once
#include <cstdint>

// Last code of EccGen3 or make_ecc_512 (code bits 0..7, 8..15, 16..23).
extern unsigned char ecc_gen[3];

// Standard-order code of 512 bytes into ecc_gen, complemented when invert is
// true. Returns the code bits.
uint32_t EccGen3(const unsigned char* data, bool invert);
// Standard-order code, complemented, into out[0..2].
uint32_t EccGen_S(unsigned char* data, unsigned char* out);
// Pairs 3r 4r 5 .. 11 0 1 2 (big-endian words), not complemented, into
// ecc_gen. Returns the code bits.
uint32_t make_ecc_512(unsigned char* data);
// The 16-byte even/odd spare image of 256 16-bit words (512 bytes).
uint32_t EccGen_IMI6B(const unsigned char* words, unsigned char* out);
uint32_t stream_split(const unsigned char* words, unsigned char* odd, unsigned char* even);
uint32_t yaffs_ECCCalculate(const unsigned char* s0, const unsigned char* s1, unsigned char* out);
// Word-parallel code of 512 bytes, complemented, into out[0..2]; width 8 or
// the 16-bit layout.
uint32_t ECC_GenM(unsigned char* out, const unsigned char* data, unsigned char width);
// The same kind of code over 3 spare bytes into out[0..1].
uint32_t ECC_GenS(unsigned char* out, unsigned char* spare, unsigned char width);
// Split-order code of count bytes, not complemented.
uint32_t NANDCalcSwEcc(const unsigned char* data, unsigned long count);
// Split halves 16 bits apart into *ecc, low byte of CRC-16/MCRF4XX into *crc.
uint32_t GenerateECCandCRC_512(unsigned char* data, unsigned int* ecc, unsigned char* crc);

// i.MX NFC version 1 codes: 512 bytes and spare bytes 0..2.
uint32_t make_ecc_512byte(unsigned char* data);
uint32_t make_ecc_3byte(unsigned char* data);
// bits[0..7] = bits of c, bits[8] = parity of c.
uint32_t parity_code(unsigned char c, int* bits);

// Helpers of the MECC scheme file.
// 2^k for k = 0..13; 0 for any other k.
uint32_t Power2(int k);
uint32_t CalcBitWiseParity(unsigned char value, unsigned char mask);
// XOR of bit 0 of p[i] over i = 0..511 with floor(i / step) even (first) or
// odd; 0xFFFFFFFF for a step that is not a positive finite number, or so
// small that i / step overflows.
uint32_t CalcRowParityBits(unsigned char* p, bool first, double step);
uint32_t Log2(double);

// The 44-bit Monahans code of 256 16-bit words (type 1: low byte first,
// type 2: high byte first) into out[0..5]. Any other type writes nothing and
// returns false.
bool ECC_Monahans_6BYTE(const unsigned char* src, unsigned char* out, unsigned char type);

// SmartMedia code of 256 bytes into e0, e1, e2.
uint32_t SmartMediaEcc21(unsigned char* data, unsigned char* e0, unsigned char* e1, unsigned char* e2);
uint32_t trans_result(unsigned char reg2, unsigned char reg3, unsigned char* out0, unsigned char* out1);
uint32_t Compute256(const unsigned char* data, unsigned char* out);
uint32_t ECC_Monahans_2_3BByte(const unsigned char* data, unsigned char* out);
