// BBMgr_Voicemate2: the Voicemate2 layout with a management triple and three
// dynamic regions before the last 330 blocks (see Voicemate2Layout.h).
//
//   logical 0           skip from 0
//   1..64               skip from 1, at most 64
//   65..78, 79..81      the 7 management pairs, then the triple
//   82..192             block 192 (only 192 is written)
//   193..448, 449..512  skip from the region's first block, at most its last
//   513..D-1525         skip from 513, at most D - 1525
//   D-1524..D-331       three dynamic regions of 398 blocks
//   D-330..D-1          skip from D - 330, at most D - 1
//
// Image block 79 is an address table (codes in block 80): each socket's copy
// has every address moved into the third block of its triple.
#pragma once
#include "schemes/skip/Voicemate2Layout.h"

namespace skipfamily {
inline constexpr char kVoicemate2File[] = "..\\BBMgr_Voicemate2";
}  // namespace skipfamily

class BBMgr_Voicemate2 : public vm2::Voicemate2Scheme {
 public:
  BBMgr_Voicemate2(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                   u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                   u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                   u32 dev_avail_size, u32 bbmark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  ~BBMgr_Voicemate2() override;

  // The management code over len bytes (128 or 4), registers kept below.
  u32 tools_calculate_ecc(unsigned char* data, unsigned char len) override;
  void do_parity_ecc(unsigned char flag, unsigned char byte, unsigned char* set,
                     unsigned char* clear);
  unsigned char do_ecc_while(unsigned char* acc, unsigned char x);
  void calculate_ecc_column();

  // The registers of the last code: column byte, line bytes of index bits
  // 0..3 and 4..6, XOR of the bytes.
  static inline u8 l_uc_c = 0;
  static inline u8 l_uc_rl = 0;
  static inline u8 l_uc_rh = 0;
  static inline u8 l_uc_xor0 = 0;

  static const vm2::Layout kLayout;
};
