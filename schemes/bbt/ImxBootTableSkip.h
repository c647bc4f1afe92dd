// The body shared by the i.MX boot-table skip schemes: the image is laid out
// by skipping bad blocks, and the boot table that the image carries in its
// fourth-last block is copied per socket, patched with the socket's physical
// blocks and bad-block count, re-coded, and programmed into the socket's
// four highest good blocks.
//
//   logical 0 .. dev - max - 5               image area, skip layout (max =
//                                            most bad blocks)
//   logical dev - max - 4 .. dev - max - 1   skip-mapped
//   logical dev - 4 .. dev - 1               the copies (dev - 1 on the
//                                            highest good block), in the
//                                            table's pages; the image after
//
// Boot table (copy offsets; a main-data offset past 512 lies `spare_shift`
// further, behind the first unit's extra bytes):
//   0     B1 B1 0D 40 magic
//   52    physical block of logical dev - max - 4, little-endian
//   68    the socket's listed bad blocks, little-endian
//   96 + 48j, j = 0..15: +4 first word (255: unused entry),
//         +8 logical block -> the socket's physical block
// Each scheme adds its own fixed fields and codes (Seal).
//
// Work space: the table as read at 0, socket s's copy at table bytes x
// (s + 1).
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"

class ImxBootTableSkip : public BBMgr_Skip {
 public:
  // What tells the schemes apart.
  struct Layout {
    const char* file;          // registry file name, carried by every error
    u32 table_pages;           // pages of the boot table
    u32 main_bytes;            // the one page geometry served
    u32 spare_bytes;
    u32 spare_shift;           // copy offset of main data past 512
    u32 page_code;             // error for another page geometry, its trace
    const char* page_trace;    //   (null: none) and text (null: none)
    const char* page_text;
    const char* map_refusal;   // text of a refused block map
    const char* signature_post;   // event line and trace of a missing magic
    const char* signature_trace;  //   (null: none)
  };
  static constexpr u32 kEntries = 16;
  static constexpr u32 kTableBlocks = 4;

  ImxBootTableSkip(const Layout& layout, u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                   u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p,
                   u8 dev_width, u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                   u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);

  using BBMgr_Skip::BlockNumTranslate;
  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  ~ImxBootTableSkip() override;

  void MapBlocks() {}
  // 32-bit little-endian words of the work space; outside it: 0, nothing
  // written, and error 40 for the compare.
  u32 GetWordOutOfWorkspace(u32 offset) const;
  void PutWordIntoWorkspace(u32 value, u32 offset);
  void CompareWordOutOfWorkspace(u32 value, u32 offset);

  // Copy offset of a main-data offset o of the first unit.
  u32 FieldAt(u32 o) const { return o > 512 ? o + m_layout.spare_shift : o; }
  u32 TableBytes() const { return m_layout.table_pages * m_page_bytes; }
  // Socket s's copy (s = -1: the table as read); null before Initialize.
  u8* Copy(int s) const;
  // Logical dev - max - 4, the first block behind the image area (0 on a
  // device too small for it).
  u32 FirstBehind() const;
  // True for a page of one of the four copies.
  bool IsTablePage(u32 blk, u32 page) const;

  bbm::HostArraySet<u32> m_dwBlockMap;
  u32 m_entry_word[kEntries] = {};
  u32 m_entry_block[kEntries] = {};

 protected:
  // The scheme's own preparation after the maps, before the program map;
  // false after an error.
  virtual bool Prepare() { return true; }
  // The program map of the job; ends with BlockFlagsApply.
  virtual void JobMapSet() = 0;
  // The scheme's fixed fields and codes of a patched copy.
  virtual void Seal(u8* copy) = 0;

  const Layout& m_layout;
  u32 m_main_bytes;
  u32 m_spare_bytes;
  u32 m_page_bytes;

 private:
  void Patch(u32 s);
  void SignatureRefused();

  u8* m_work = nullptr;
  u32 m_work_size = 0;
};
