// SgBbtTable: the two-copy bad-block table that the SG schemes keep in the
// two highest good blocks of every socket, and the pieces of the schemes
// that write it.
//
//   logical block   dev - 1 -> highest good block        BBT0
//                   dev - 2 -> second highest good block  BBT1
//   each copy:      page 0 header, page 1 bitmap (pages 2, 3 repeat them in
//                   the BCH layout)
//
// Header page:
//   0..2   42 42 54 "BBT"      3..7  00      8  copy number (0 or 1)
//   9..12  00                  13    02      14..15  00
//   16..19 bad blocks listed, 32-bit little-endian
//   20..30 00 (20..63 with the BCH layout), then FF to the end of the page
// Bitmap page: the Bbt0Table bit pairs (block b: pair 2 x (b & 3) of byte
// b >> 2; 11 good, 00 bad) from page byte 0; FF elsewhere.
//
// Spare codes (Hamming layout, written when the controller's ECC is off):
// spare bytes 2k, 2k + 1 hold the 16-bit code of main bytes 256k..256k + 255,
// low byte first, k = 0..7. The BCH layout instead rewrites the page:
//   0..1023 source 0..1023 | 1024..1055 parity | 1056..2079 source
//   1024..2047 | 2080..2111 parity
//
// The host's work space holds the 16 pages: socket s, page p (0, 1 = BBT0,
// 2, 3 = BBT1) at (4s + p) x page bytes.
#pragma once
#include <cstddef>

#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"

namespace sgbbt {

inline constexpr u32 kUnmapped = 0xFFFFFFFFu;
inline constexpr u32 kHammingPrefill = 31;  // zero bytes at the start of a header page
inline constexpr u32 kBchPrefill = 64;
inline constexpr u32 kTablePages = 4;  // work-space pages per socket
inline constexpr u32 kBchUnit = 1024;
inline constexpr u32 kBchParity = 32;

class SgBbtTable {
 public:
  // scheme: geometry, lists and host; file: the scheme's registry file name;
  // prefill: the header's zero bytes (kHammingPrefill or kBchPrefill).
  // Raises 553 "Not supported NAND GEOMETRY " unless pages have 2048 bus
  // words of main area, and sets the scheme's mark offset to 48.
  SgBbtTable(BadBlockMgr& scheme, const char* file, u32 prefill);

  u32 MainBytes() const { return m_main_bytes; }
  u32 PageBytes() const { return m_page_bytes; }
  // Page p (0..3) of socket s in the work space; null before WorkSpaceTake.
  u8* Page(u32 s, u32 p) const;

  // Takes the host's work space; one smaller than the 16 pages raises 545
  // "Work Space not large enough, check Database !!!" (nothing kept).
  void WorkSpaceTake();
  // Takes each socket's block map not held yet (dev entries, all
  // kUnmapped); a refusal raises code (553 unless given) with refusal as its
  // text. Maps already held are kept until the scheme is destroyed.
  void MapsAlloc(const char* refusal, u32 code = 553);
  const bbm::HostArraySet<u32>& Maps() const { return m_maps; }
  u32* Map(u32 s) const { return m_maps[s].get(); }
  // phys[s] = map[s][logical]; past the device, or without a map: 40.
  void Translate(u32 logical, u32 phys[4]) const;

  // Both copies of every socket to their blank state.
  void PreFill();
  // Every map entry to kUnmapped.
  void MapsClear();
  // For every socket: logical dev - 1 and dev - 2 to the highest and second
  // highest good blocks, both copies' header and bitmap from the list.
  void Build();
  // Fails each socket whose logical [first, first + count) meets one of its
  // table blocks (bbm::TableOverlapCheck); false when no socket is left.
  // *reported tells whether the socket was failed.
  bool OverlapCheck(u32 s, u32 first, u32 count, bool* reported = nullptr);
  // Page byte of table byte u in the BCH layout: the first kilobyte's
  // parity lies between the two halves.
  static u32 BchPosition(u32 u) { return u < kBchUnit ? u : u + kBchParity; }
  // The 16-bit codes of count bytes, most significant byte first at
  // out[2k]; the number of codes.
  typedef size_t (*HammingCode)(const u8* data, u8* out, size_t count);
  // The 32 parity bytes of 1024 data bytes.
  typedef void (*BchCode)(const u8* data, u8* out32);
  // The Hamming spare codes on each of the 16 pages.
  void HammingSpare(HammingCode code);
  // Each of the 16 pages rewritten into the BCH layout.
  void BchRewrite(BchCode code);

  // True, with data[] pointed into the work space, for pages 0 .. pages - 1
  // of logical blocks dev - 1 and dev - 2 (pages 2 and 3 repeat 0 and 1);
  // false for every other page.
  bool PageData(u32 blk, u32 page, u32 pages, BadBlockMgr::DATA_MODE_E& mode, u8* data[4]) const;

 private:
  // Socket s's four pages to their blank state.
  void Blank(u32 s);

  BadBlockMgr& m_scheme;
  const char* m_file;
  u32 m_prefill;
  u32 m_main_bytes;
  u32 m_spare_bytes;
  u32 m_page_bytes;
  u8* m_work = nullptr;
  bbm::HostArraySet<u32> m_maps;
};

// What the SG schemes share beyond the table: the block maps behind
// BlockNumTranslate, every device block walked, the table pages handed out
// for pages 0 .. Pages - 1 of the two table blocks (the image for all
// others), the blank pages at each power-up. File is the scheme's registry
// file name, Prefill the header's zero bytes.
template <const char* File, u32 Prefill, u32 Pages>
class SgBbtScheme : public BBMgr_Skip {
 public:
  SgBbtScheme(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
              u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
              u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
              u32 bbmark_offset)
      : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                   flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                   die_data_end, dev_avail_size, bbmark_offset),
        m_table(*this, File, Prefill) {}

  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override { m_table.Translate(logical, phys); }
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override {
    if (!m_table.PageData(blk, page, Pages, mode, data))
      BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  }
  void NewDevicesNotify() override {
    BadBlockMgr::NewDevicesNotify();
    m_table.PreFill();
  }

  const SgBbtTable& Table() const { return m_table; }

 protected:
  // The required setting "Hardware ECC", posted as "ECC config for BBT %d \n".
  u32 HardwareEccRead() {
    u32 value = 0;
    SFValueGetPrivate("Hardware ECC", &value, __LINE__, File);
    char line[100] = "";
    TextAppend(line, sizeof line, "ECC config for BBT %d \n", (int)value);
    LogPost(line);
    return value;
  }
  // Takes the blocks between the image area [0, data_end) and the table
  // blocks out of the program map when data_end is given, then selects the
  // two table blocks (last block first) and applies.
  void TableBlocksSelect(u32 data_end) {
    FlashProgAPI* api = m_flashapi_p;
    if (data_end < m_dev_blocks - 2)
      bbm::ProgramMapSet(api, m_dev_blocks, data_end, m_dev_blocks - 2 - data_end, false);
    api->BlockFlagSet(BLOCK_MAP_PROGRAM, m_dev_blocks - 1, true);
    api->BlockFlagSet(BLOCK_MAP_PROGRAM, m_dev_blocks - 2, true);
    api->BlockFlagsApply();
  }

  SgBbtTable m_table;
};

}  // namespace sgbbt
