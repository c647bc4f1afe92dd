// BBMgr_MTK6516: the skip layout of the 6516 Android NAND writer, plus a
// re-mark block in the device's last block that tells the target its
// bad-block re-mark mechanism is enabled and lists each socket's bad blocks.
//
// Logical 0 .. N-2 (N = NumBlocksProgGet) skip bad blocks from block 0;
// logical N-1 is the re-mark block, physical m_dev_blocks - 1 on every
// socket, good or bad. Its pages, P pages per block:
//
//   0, 1, P-4, P-2   mark page: bytes 0..40 "RE-MARK BAD BLOCK MECHANISM IS
//                    ENABLED!!" and its 0x00, 0x00 at main bytes + 2 x
//                    "BB: mark position", every other byte FF (on a 16-bit
//                    bus the first 42 bytes are exchanged in pairs)
//   P-1              after a scan, per socket: its listed bad blocks in
//                    ascending order, u32 big-endian from byte 0, then 00
//   any other        all FF
//
// A socket whose last data block would land on the re-mark block is failed
// after the scan.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"

inline constexpr char kMtk6516File[] = "..\\BBMgr_MTK_Android_NAND_6516.cpp";

class BBMgr_MTK6516 : public BBMgr_Skip {
 public:
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // The text with its 0x00; on a 16-bit bus 42 bytes are exchanged, so
  // that the pair holding the 0x00 is complete.
  enum : u32 { kMarkBytes = 41, kSwapBytes = 42 };
  static const char kMark[kMarkBytes];

  BBMgr_MTK6516(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                u32 dev_avail_size, u32 bbmark_offset);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  int NeedBBMStyleErase() override;
  ~BBMgr_MTK6516() override;
  void BlockNumTranslate(u32 logical, u32 phys[4], u32 start) override;
  // Exchanges the bytes of each pair that starts below length.
  virtual void SwapBuff(u8* buffer, u32 length);

  u16 m_MarkBlock = 0;
  bool m_bSetBBTable = false;
  u32 m_BBMarkPos = 0;
  // Per socket, the bad-block list page (m_page_sz_bytes); null until
  // Initialize.
  u8* m_ListBuf[4] = {nullptr, nullptr, nullptr, nullptr};

 private:
  // Socket s's list page, rebuilt from its current list.
  void ListPageBuild(u32 s);
  // The mark page and the all-FF page.
  u8* MarkPage() const { return m_pages.get(); }
  u8* BlankPage() const { return m_pages.get() + m_page_sz_bytes; }

  bbm::HostArraySet<u8> m_list_mem;
  bbm::HostArray<u8> m_pages;
};
