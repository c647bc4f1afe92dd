// The skip layout with a bad-block list block in front of the image, shared
// by the MODE4 and MODE5 schemes.
//
// Per socket, with "device blocks offset" k = 0 (the usual case):
//   logical block 0      the list block: every page carries that socket's list
//                        page (signature, count, the listed bad blocks)
//   logical block b + 1  image block b
// With k > 0 no list page is written and image block b goes to logical block
// b + k + 1. Logical blocks are the plain skip from block 0.
//
// List page (byte offsets; LE16 = low byte first):
//   0..12   the 13-byte signature
//   13      0x00
//   14..15  0xFF 0xFF
//   16      count + 1, in count_bytes bytes (1: low 8 bits; 2: LE16)
//   then    two bytes 0x00
//   then    each listed bad block as LE16, in list order, no gap
//   rest    0xFF up to the end of the spare area
//
// The twins differ in the signature, the width of the count, whether the
// list block counts apart from a short image, and whether Initialize
// selects the list block in the host's job maps; ListPageFormat carries
// those.
//
// The four list pages come from the module's own heap and are freed by the
// destructor, also after an Initialize that stopped midway.
#pragma once
#include <cstring>
#include <new>

#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace skipfamily {

struct ListPageFormat {
  const char* file;        // the scheme's source file, for its errors
  const char* signature;   // 13 ASCII bytes at offset 0
  u32 count_bytes;         // width of the count field at offset 16: 1 or 2
  // When the image is smaller than the room on the device, the list block
  // takes the place of the image's last block instead of being counted on
  // top of the image.
  bool list_replaces_last;
  // Initialize selects the list block's index in both job maps.
  bool selects_list_block;
  const char* dtor_line;   // debug line of the destructor
};

inline constexpr u32 kListSignatureBytes = 13;
inline constexpr u32 kListCountAt = 16;

template <const ListPageFormat& F>
class SkipListPage : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;

  void Initialize() override {
    BadBlockMgr::Initialize();
    const u32 bytes = ListPageBytes();
    // A page too small for the header and a full list would be written past
    // its end.
    if ((u64)EntriesAt() + 2ull * m_blk_bad_max > bytes) {
      Raise(552, __LINE__, F.file, "Bad block list does not fit in one page");
      return;
    }
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (m_list_page_p[s] != nullptr) continue;
      m_list_page_p[s] = ListPageAlloc(bytes);
      if (m_list_page_p[s] == nullptr) {
        Raise(553, __LINE__, F.file, "Allocation of list page Failed.");
        return;
      }
      memset(m_list_page_p[s], 0xFF, bytes);
    }
    // An offset past the room the allowed bad blocks leave would wrap the
    // block count.
    m_blocks_offset = bbm::SettingGet(m_flashapi_p, m_spec_func_offset, 0, 0, UsableBlocks(),
                                      __LINE__, F.file);
    if (F.selects_list_block) {
      const u32 count = NumBlocksProgGet();
      if (count > 0 && count - 1 < m_dev_blocks) {
        m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, count - 1, true);
        m_flashapi_p->BlockFlagSet(BLOCK_MAP_ERASE, count - 1, true);
      }
      m_flashapi_p->BlockFlagsApply();
    }
  }

  // Past the device only on an active socket: error 40. A socket that is
  // out (refused for too few good blocks, or by the base checks) keeps the
  // unchecked result; the engine does not address it.
  void BlockNumTranslate(u32 blk, u32 phys[4]) override {
    u64 logical = IsListIndex(blk) ? 0 : (u64)blk + m_blocks_offset + 1;
    if (logical > 0xFFFFFFFFull) logical = 0xFFFFFFFFull;  // past any device
    SkipWalk((u32)logical, phys, 0, theLM_Phapi.ActiveDUTMaskGet(), F.file);
  }

  u32 NumBlocksProgGet() override {
    const u32 n = Room();
    if (F.list_replaces_last && m_img_blocks < n) return m_img_blocks;
    const u32 list = m_blocks_offset == 0 ? 1 : 0;
    return (m_img_blocks < n ? m_img_blocks : n) + list;
  }

  u32 NumBlocksReadGet() override {
    const u32 n = Room();
    return m_img_blocks < n ? m_img_blocks : n;
  }

  // The tests are "greater than", as for the base: a page index equal to
  // the page count passes them.
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override {
    if (blk > NumBlocksProgGet() || page > m_pages_per_blk) {
      Raise(40, __LINE__, F.file, nullptr);
      return;
    }
    if (IsListIndex(blk)) {
      // Every page of the list block carries the same list page.
      mode = DATA_MODE_PER_SOCKET;
      for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_list_page_p[s];
      return;
    }
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  }

  int BadBlocksReadNotify() override {
    if (BBMgr_Skip::BadBlocksReadNotify() != 0) return 1;
    if (RefuseShortSockets() != 0) return 1;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) BuildListPage(s);
    return 0;
  }

  ~SkipListPage() override {
    dbgprintf("%s", F.dtor_line);
    for (u8*& p : m_list_page_p) {
      delete[] p;
      p = nullptr;
    }
  }

  u8* m_list_page_p[4] = {nullptr, nullptr, nullptr, nullptr};
  u32 m_blocks_offset = 0;
  static constexpr const char* m_spec_func_offset = "device blocks offset";

 protected:
  // The module's heap; null when it refuses.
  virtual u8* ListPageAlloc(u32 bytes) { return new (std::nothrow) u8[bytes]; }

 private:
  // Main plus spare area of one page, in bytes.
  u32 ListPageBytes() const { return (m_page_size + m_spare_sz_words) * m_dev_word_size; }
  static constexpr u32 EntriesAt() { return kListCountAt + F.count_bytes + 2; }
  u32 UsableBlocks() const { return m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0; }
  // The blocks left for the image once the offset and every allowed bad
  // block are taken off (unsigned).
  u32 Room() const { return m_dev_blocks - m_blocks_offset - m_blk_bad_max; }
  bool IsListIndex(u32 blk) { return m_blocks_offset == 0 && blk == NumBlocksProgGet() - 1; }

  // Good blocks each socket needs for the layout: the highest logical
  // block placed, plus one.
  u64 BlocksPlaced() {
    const u64 count = NumBlocksProgGet();
    if (count == 0) return 0;
    return m_blocks_offset == 0 ? count : count + m_blocks_offset + 1;
  }

  // Refuses each active socket whose good blocks do not hold the layout, so
  // no block of it translates past the device. 1 when no socket is left.
  int RefuseShortSockets() {
    const u64 need = BlocksPlaced();
    const u16 active = theLM_Phapi.ActiveDUTMaskGet();
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!(active & (1u << s))) continue;
      const u32 good = m_dev_blocks > m_num_listed[s] ? m_dev_blocks - m_num_listed[s] : 0;
      if (good >= need) continue;
      char text[80] = "";
      TextAppend(text, sizeof text, "Not enough good blocks on Skt%d, need:%d blocks",
                 (int)SocketNumChange(s + 1), (int)need);
      LogPost(text);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) return 1;
    }
    return 0;
  }

  void BuildListPage(u32 s) {
    u8* p = m_list_page_p[s];
    if (p == nullptr) return;
    const u32 bytes = ListPageBytes();
    memset(p, 0xFF, bytes);
    memcpy(p, F.signature, kListSignatureBytes);
    p[kListSignatureBytes] = 0x00;
    const u32 count = m_num_listed[s];
    const u32 value = count + 1;
    p[kListCountAt] = (u8)value;
    if (F.count_bytes == 2) p[kListCountAt + 1] = (u8)(value >> 8);
    p[kListCountAt + F.count_bytes] = 0x00;
    p[kListCountAt + F.count_bytes + 1] = 0x00;
    // Initialize made sure a full list fits; the count is at most the
    // allowed bad blocks after the base checks.
    u32 at = EntriesAt();
    for (u32 i = 0; i < count && at + 2 <= bytes; ++i, at += 2) {
      const u32 blk = m_bad_list_p[s][i].blk;
      p[at] = (u8)blk;
      p[at + 1] = (u8)(blk >> 8);
    }
  }
};

}  // namespace skipfamily
