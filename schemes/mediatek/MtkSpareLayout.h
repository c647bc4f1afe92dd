// MediaTek spare-area layouts of generated pages, shared by the MediaTek
// schemes (each scheme keeps one-line members that forward here).
//
// First layout (MTK sector code, 4 bytes per 512-byte sector i):
//
//   normal, small   code(0) at 8..11                     checksum at S-2..S-1
//   normal, large   code(i) at 44+4i (44..59)            checksum at S-2..S-1
//   special, small  code(0) at 0..3                      value LE32 at 12..15
//   special, large  form A: code(0), code(1) at 8, 24    value LE32 at 4..7
//                   form B: code(i) at 8+16i             value LE32 at 4..7
//
// The checksum is the 16-bit sum of the little-endian words of spare bytes
// 0..S-3, taken after the codes are in place, stored little-endian. In form
// B a scheme whose "FMD Version" is 0x500 writes no value on special pages.
//
// Second layout (16-byte chunks, chunk i at spare 16i, chunk 0 on a small
// page; small: chunk 0, large normal: chunks 0..3, large special: 0..1 in
// form A, 0..3 in form B):
//
//   c+0..c+7    the caller's bytes
//   c+8..c+10   3-byte code of main bytes 512i .. 512i+255
//   c+11..c+13  3-byte code of main bytes 512i+256 .. 512i+511
//   c+14..c+15  special pages: 2-byte code of spare bytes c..c+7
//
// A page is large in form A when its main area is 2048 bus words, in form B
// when it is 2048 bytes. Bytes a layout does not name keep the caller's
// values. A spare too small for its layout (under 16 bytes on a small page,
// under 64 on a large one) or a main area under one sector is refused:
// nothing is written.
#pragma once
#include "platform/types.h"

namespace mtkspare {

enum FORM_E { FORM_A = 0, FORM_B = 1 };

struct SpareGeometry {
  FORM_E form;
  u32 main_words;   // main area per page, bus words
  u32 word_bytes;   // bytes per bus word, 1 or 2
  u32 spare_bytes;  // S
  bool fmd_500;     // form B only: "FMD Version" is 0x500
};

bool IsLargePage(const SpareGeometry& g);
// The spare bytes the layouts need on such a page: 16 or 64.
u32 NeededSpare(const SpareGeometry& g);

// The first layout over data (main area) into spare; false when refused.
bool FirstLayout(const SpareGeometry& g, const u8* data, u8* spare, bool special, int value);
// The second layout; false when refused.
bool SecondLayout(const SpareGeometry& g, const u8* data, u8* spare, bool special);

}  // namespace mtkspare
