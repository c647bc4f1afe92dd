/*
 * Ties the shared MonahansTable routines to this scheme's pool settings and per-socket buffers,
 * and refuses sockets that list block 4015 as bad. Initialize sets up the pool,
 * BadBlocksReadNotify then runs the table pass on the bad-block lists, and the translation and
 * page calls work from the same buffers afterwards. Those buffers, bundled by Buffers(), are the
 * replacement list, the table page and the mask of sockets with current replacements.
 */
#include "schemes/reserved/BBMgr_Reserve_BBT.h"

#include <cstdio>

#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::MonahansTable;

namespace {
const char* const kFile = reserved::kReserveBbtFile;
// The block the target needs good.
const u32 kRequiredBlock = 4015;
}  // namespace

BadBlockMgr* BBMgr_Reserve_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Reserve_BBT>(p);
}

// This scheme's two traces carry the Atmel variant's name.
BBMgr_Reserve_BBT::~BBMgr_Reserve_BBT() {
  MonahansTable::Release(Buffers());
  dbgprintf("BBMgr_Monahans_AtmelECC: dtor\n");
}

void BBMgr_Reserve_BBT::Initialize() {
  dbgprintf("BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #%dByte\n",
            (int)m_dev_word_size);
  BadBlockMgr::Initialize();
  MonahansTable::MonInitialize(
      *this, {m_reserved_blocks, m_reserve_top, m_table_ecc, m_force_ff, nullptr, true},
      Buffers(), kFile);
}

void BBMgr_Reserve_BBT::BlockNumTranslate(u32 logical, u32 phys[4]) {
  BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Reserve_BBT::BlockNumTranslate(u32 logical, u32 phys[4], u32 /*start*/) {
  MonahansTable::Translate(*this, logical, phys, Buffers(), kFile);
}

u32 BBMgr_Reserve_BBT::NumBlocksProgGet() {
  return MonahansTable::ProgCount(*this, m_reserved_blocks);
}

u32 BBMgr_Reserve_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Reserve_BBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                    ImagePageInfo& impi) {
  MonahansTable::PageData(*this, blk, page, mode, data, impi, m_reserved_blocks, Buffers(),
                          m_force_ff != 0, kFile, [this](u8* table) {
                            // The flag is read when the callback runs, since the lambda captures
                            // this and not the value; with it at 0 the callback leaves the table
                            // page as it is.
                            if (m_table_ecc)
                              MonahansTable::MonahansCodes(table, m_mainarea_sz_bytes,
                                                           m_spare_sz_bytes,
                                                           MonahansTable::kCodeOffset, m_dev_width);
                          });
}

int BBMgr_Reserve_BBT::BadBlocksReadNotify() {
  // Cleared before the base call, so that an early return leaves no socket marked with
  // replacements from an earlier bad list.
  m_mapped_mask = 0;
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    bool bad = false;
    for (u32 j = 0; j < m_num_listed[s]; ++j) bad = bad || m_bad_list_p[s][j].blk == kRequiredBlock;
    if (!bad) continue;
    char text[64];
    std::snprintf(text, sizeof text, "Block %d is bad on Skt%d \n", (int)kRequiredBlock,
                  (int)SocketNumChange(s + 1));
    LogPost(text);
    // The mask has one bit per socket index, so index 2 gives 0x04. An answer of 0 makes the
    // result 1, yet the loop goes on so that the remaining sockets are checked too.
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) result = 1;
  }
  // The table pass runs over all four sockets, those just refused too; its
  // answer adds to the result and never clears it.
  if (MonahansTable::Pass(*this, Pool(), Buffers(), {}, kFile) != 0) result = 1;
  return result;
}

bool BBMgr_Reserve_BBT::ECC_Monahans_6BYTE_2(const unsigned char* src, unsigned char* out,
                                             unsigned char type) {
  return ecc::MonahansCode512(src, out, type);
}
