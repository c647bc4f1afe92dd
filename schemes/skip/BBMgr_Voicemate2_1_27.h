// BBMgr_Voicemate2_1: the Voicemate2 layout with a management single, seven
// pairs and two quads, and N dynamic regions at the very end of the device,
// N being the setting "Voicemate2 - language cnt" (4 or 5); see
// Voicemate2Layout.h.
//
//   logical 0                 skip from 0
//   1..64                     skip from 1, at most 64
//   65, 66..79, 80..87        the single, the 7 pairs, the two quads
//   88..128                   block 128 (only 128 is written)
//   129..384, 385..448        skip from the region's first block, at most its last
//   449..R0-1                 skip from 449, at most R0 - 1
//   R0 = D - 398 N ..D-1      the dynamic regions of 398 blocks
//
// Image blocks 80 and 84 are address tables (codes in 81 and 85): each
// socket's copy has every address moved into the third block of quad 1 and
// of quad 2.
#pragma once
#include "schemes/skip/Voicemate2Layout.h"

namespace skipfamily {
inline constexpr char kVoicemate2_1File[] = "..\\BBMgr_Voicemate2_1_27";
}  // namespace skipfamily

class BBMgr_Voicemate2_1 : public vm2::Voicemate2Scheme {
 public:
  BBMgr_Voicemate2_1(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                     u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                     u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                     u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // Reads the number of dynamic regions, then the shared set-up.
  void Initialize() override;
  ~BBMgr_Voicemate2_1() override;

  // The management code over len bytes (128 or 4), registers kept below.
  u32 tools_calculate_ecc(unsigned char* data, unsigned char len) override;
  void do_parity_ecc(unsigned char flag, unsigned char byte, unsigned char* set,
                     unsigned char* clear);
  unsigned char do_ecc_while(unsigned char* acc, unsigned char x);
  void calculate_ecc_column();

  static inline u8 l_uc_c = 0;
  static inline u8 l_uc_rl = 0;
  static inline u8 l_uc_rh = 0;
  static inline u8 l_uc_xor0 = 0;

  static const vm2::Layout kLayout;

  u32 m_lang_cnt = 0;  // the setting: dynamic regions at the device end
};
