// CRCs, checksums and parity bits over byte buffers.
//
// The CRC engines are table-driven: one 256-entry table per polynomial and
// direction, with more "slicing" tables so that a step puts several bytes
// through independent lookups (sixteen for the two CRC-32s, eight for the
// others). Registers are 32-bit values on every build.
#pragma once
#include <cstddef>

#include "platform/types.h"

namespace ecc {

// ---- Reflected CRC-32 (polynomial 0x04C11DB7, reflected 0xEDB88320) ----
// reg after len update steps; no complement on entry or exit.
u32 Crc32Update(u32 reg, const u8* data, size_t len);
// The same with one table lookup a byte.
u32 Crc32UpdateBytewise(u32 reg, const u8* data, size_t len);
// The standard CRC-32: started at 0xFFFFFFFF, complemented at the end.
inline u32 Crc32(const u8* data, size_t len) { return ~Crc32Update(0xFFFFFFFFu, data, len); }
// The reflected table: entry 1 = 0x77073096.
const u32* Crc32Table();

// ---- MSB-first CRC-32 (polynomial 0x04C11DB7) ----
// The register of the direct (non-augmented) algorithm, no complement.
u32 Crc32MsbUpdate(u32 reg, const u8* data, size_t len);
u32 Crc32MsbUpdateBytewise(u32 reg, const u8* data, size_t len);
// The MSB-first table: entry i = remainder of i << 24; entry 1 = 0x04C11DB7.
const u32* Crc32MsbTable();
// The PalmOne page CRC: the first four bytes, complemented, are the initial
// register of the augmented algorithm; returns the complemented register.
// Equals CRC-32/BZIP2 of the message when the last four bytes are zero.
// n < 4 reads nothing and gives 0xFFFFFFFF.
u32 PalmCrc(const u8* data, size_t n);
// The ZIMG block-head CRC over n bytes of big-endian words: the MSB-first
// table driven by a right-shifting register. n = 0 or not a multiple of 4
// reads nothing and gives 0xFFFFFFFF.
u32 ZimgCrc(const u8* data, size_t n);

// ---- HCC EFFS ----
// Reflected CRC of polynomial 0x00011021 (reflected 0x84088000), register
// started at 1, no final XOR; bits of each byte from bit 0. data may be null
// (no data). Stores the register least significant byte first in out[0..3].
u32 HccCrc(u8* out, const u8* data, size_t len);
// One byte of the same CRC.
u32 HccCrcStep(u32 reg, u8 b);
// Positional spare code: the XOR of (k + 1) x 0xFFFF (mod 2^32) over the set
// bits k of the len / 4 whole little-endian words; out[0..3] low byte first.
void HccSpareCode(u8* out, const u8* data, size_t len);

// ---- CRC-16 ----
// CRC-16/MCRF4XX: reflected 0x1021 (0x8408), register from 0xFFFF, no final XOR.
u16 Crc16Mcrf4xxUpdate(u16 reg, const u8* data, size_t len);
inline u16 Crc16Mcrf4xx(const u8* data, size_t len) { return Crc16Mcrf4xxUpdate(0xFFFF, data, len); }
// MSB-first CRC-16 of polynomial 0x8005, direct register, no final XOR.
u16 Crc16MsbUpdate(u16 reg, const u8* data, size_t len);
// The BTTS CRC: Crc16MsbUpdate from 0x4F4E, with its two bytes exchanged.
u16 BttsCrc(const u8* data, size_t len);

// ---- Checksums ----
// ICERA: sum of (b1 << 16 | b0 << 8 | b2) over the whole 4-byte groups inside
// len, folded to 16 bits with OR, complemented.
u32 IceraChecksum(const u8* data, int len);
// ICERA unit code over the whole 32-bit words inside len: (XOR of the offsets
// of the odd-parity bytes) << 4 | four parities of the XOR of the bytes.
u32 IceraCode(const u8* data, size_t len);
// HiFFS: 32-bit sum of the whole little-endian words inside count bytes.
u32 HiffsChecksum(const u8* data, int count);
// IMX28: C = NOT (sum of buf[pos .. pos + count - 1]) (count <= 0: sum 0),
// stored least significant byte first in out[0..3]; returns C.
u32 Imx28Checksum(const u8* buf, u8* out, int pos, int count);
// The event-log lines of the IMX28 checksum at debug level `level`: line 0 is
// the checksum line (level >= 2), lines 1.. the "Partity" lines (level >= 3),
// one for each 16 bytes of the range.
int Imx28LineCount(int level, int count);
// Builds line `line` as a NUL-terminated text; values of a parity line are
// read only inside buf[0 .. buflen - 1]: a line that would need more ends
// with the buffer's last byte. Returns the text length, or 0 when the line
// does not exist or cap is too small.
size_t Imx28Line(char* text, size_t cap, int line, const u8* buf, size_t buflen, int pos, int count, const u8* out);
// The 5-bit parity value of one byte in those lines.
u32 Imx28ParityValue(u8 v);

// ---- Parity bits ----
// Sets or clears bit `bit` so that the word holds an odd number of ones
// (type 1) or an even number (any other type). A bit outside the word is
// refused: false, word unchanged.
bool InsertParityBit16(u16& word, int type, int bit);
bool InsertParityBit32(u32& word, int type, int bit);

}  // namespace ecc
