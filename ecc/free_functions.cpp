#include "ecc/free_functions.h"

#include <cmath>

#include "ecc/crc.h"
#include "ecc/hamming.h"

unsigned char ecc_gen[3] = {0, 0, 0};

uint32_t EccGen3(const unsigned char* data, bool invert) { return ecc::StdCode512(data, ecc_gen, invert); }

uint32_t EccGen_S(unsigned char* data, unsigned char* out) {
  ecc::StdCode512(data, out, true);
  return 0;
}

uint32_t make_ecc_512(unsigned char* data) {
  ecc::WordCode(data, ecc_gen, 512);
  return static_cast<uint32_t>(ecc_gen[0]) | static_cast<uint32_t>(ecc_gen[1]) << 8 |
         static_cast<uint32_t>(ecc_gen[2]) << 16;
}

uint32_t EccGen_IMI6B(const unsigned char* words, unsigned char* out) {
  ecc::Imi6bCode(words, out);
  return 0;
}

uint32_t stream_split(const unsigned char* words, unsigned char* odd, unsigned char* even) {
  ecc::StreamSplit(words, odd, even);
  return 0;
}

uint32_t yaffs_ECCCalculate(const unsigned char* s0, const unsigned char* s1, unsigned char* out) {
  ecc::YaffsCode(s0, s1, out);
  return 0;
}

uint32_t ECC_GenM(unsigned char* out, const unsigned char* data, unsigned char width) {
  ecc::GenMCode512(out, data, width);
  return 0;
}

uint32_t ECC_GenS(unsigned char* out, unsigned char* spare, unsigned char width) {
  ecc::GenSCode(out, spare, width);
  return 0;
}

uint32_t NANDCalcSwEcc(const unsigned char* data, unsigned long count) { return ecc::SplitCode(data, count); }

uint32_t GenerateECCandCRC_512(unsigned char* data, unsigned int* ecc, unsigned char* crc) {
  *ecc = ecc::SplitCode16(data);
  *crc = static_cast<unsigned char>(ecc::Crc16Mcrf4xx(data, 512));
  return 0;
}

uint32_t make_ecc_512byte(unsigned char* data) { return ecc::ImxCode512(data); }

uint32_t make_ecc_3byte(unsigned char* data) { return ecc::ImxCode3(data); }

uint32_t parity_code(unsigned char c, int* bits) {
  ecc::ParityCode(c, bits);
  return 0;
}

uint32_t Power2(int k) {
  static constexpr uint32_t kPow[14] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};
  return (k >= 0 && k < 14) ? kPow[k] : 0;
}

uint32_t CalcBitWiseParity(unsigned char value, unsigned char mask) {
  return ecc::Parity8(static_cast<unsigned char>(value & mask));
}

uint32_t CalcRowParityBits(unsigned char* p, bool first, double step) {
  if (!(step > 0.0) || !std::isfinite(511.0 / step)) return 0xFFFFFFFFu;
  uint32_t r = 0;
  for (int i = 0; i < 512; ++i) {
    const bool even = std::fmod(std::floor(i / step), 2.0) == 0.0;
    if (even == first) r ^= p[i] & 1u;
  }
  return r;
}

uint32_t Log2(double) { return 0; }

bool ECC_Monahans_6BYTE(const unsigned char* src, unsigned char* out, unsigned char type) {
  return ecc::MonahansCode512(src, out, type);
}

uint32_t SmartMediaEcc21(unsigned char* data, unsigned char* e0, unsigned char* e1, unsigned char* e2) {
  unsigned char e[3];
  ecc::SmartMediaCode256(data, e);
  *e0 = e[0];
  *e1 = e[1];
  *e2 = e[2];
  return 0;
}

uint32_t trans_result(unsigned char reg2, unsigned char reg3, unsigned char* out0, unsigned char* out1) {
  ecc::TransResult(reg2, reg3, out0, out1);
  return 0;
}

uint32_t Compute256(const unsigned char* data, unsigned char* out) {
  ecc::SmartMediaCode256(data, out);
  return 0;
}

uint32_t ECC_Monahans_2_3BByte(const unsigned char* data, unsigned char* out) {
  ecc::AtmelCode512(data, out);
  return 0;
}
