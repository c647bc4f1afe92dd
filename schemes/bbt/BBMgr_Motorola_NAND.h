// BBMgr_Motorola_NAND: "Motorola NAND": the image keeps its block numbers, a
// bad block below the reserve is replaced, socket by socket, from a reserve
// at the top of the device, and five table blocks sit on the five highest
// good blocks, found by the target through markers in the spare area.
//
//   D device blocks, I image blocks, X maximum bad blocks, M main bytes,
//   P page bytes, E = I - X, R = D - X - 1
//
//   0 .. E - 6          image blocks in place; a listed bad block b goes to
//                       its replacement (the list entry's aux word)
//   R - 4 ..            the reserve: the j-th listed bad block below it takes
//                       the (j + 1)-th good block counted upward from R - 4
//   E - 5 .. E - 1      NFI, BBT0, BBT1, BBM0, BBM1 on the 1st .. 5th highest
//                       good blocks (markers "fN0i", "bB0t", "t1Bb", "bB0m",
//                       "m1Bb" in the last four page bytes of page 0)
//   R + 1 .. D - 1      erased, never programmed from the image
//
// NFI, BBT0 and BBT1 carry the bad-block table: two bits per block, 11 good
// and 00 bad, block b in main byte (b / 4) mod M (8-bit bus) or in bus word
// (b / 8) mod (M / 2) (16-bit bus), 4M blocks per page. BBM0 and BBM1 carry
// the replacement map: two bytes per block at main offset 2b mod M, FF FF
// without replacement, else the replacement's index in the reserve (8-bit
// bus low byte first, 16-bit bus one bus word). A bus word lies in a page
// buffer high byte first, as the engine reads 16-bit page buffers.
//
// Spare area of every served table page: FF, then the 3-byte Hamming code of
// each 512-byte main unit u at spare bytes 40 + 3u (16-bit bus: byte pairs
// swapped); page 0 also has 00 at spare byte 1 and its marker at the end.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "ecc/hamming.h"
#include "platform/types.h"

inline constexpr char kMotorolaNandFile[] = "..\\BBMgr_Motorola_NAND.cpp";

class BBMgr_Motorola_NAND : public BadBlockMgr {
 public:
  BBMgr_Motorola_NAND(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                      u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                      u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                      u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum { kTables = 5, kMarkCodes = 64, kMaxBlocks = 8192, kCodeAt = 40, kUnitBytes = 512 };
  static constexpr u32 kNone = 0xFFFFFFFFu;  // aux of an entry without replacement

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  ~BBMgr_Motorola_NAND() override;

  // The tables and replacements of every socket from its bad-block list.
  void MapTableGenerate();
  // Counting socket s's good blocks upward from R - 4, the (j + 1)-th one; a
  // walk that would pass the device raises 32 and gives kNone.
  u32 FindReplacement(u32 blk, u16 j, u32 s);
  // Clears blk's two bits in the table pages at buf.
  void UPDATE_BBT(u32 blk, u8* buf);
  // Writes repl's reserve index into blk's entry of the map pages at buf.
  void UPDATE_BBM(u32 blk, u8* buf, u32 repl);
  // Spare byte 1 = 00 and the marker of logical block l at the page's end.
  void InsertTableMarker(u32 l, u8* page);
  bool ECC_Hamming_3BYTE(const u8* src, u8* out, u32 type) {
    return ecc::MotorolaCode512(src, out, type);
  }

  static const char* const NFI_MARKER;
  static const char* const BBT0_MARKER;
  static const char* const BBT1_MARKER;
  static const char* const BBM0_MARKER;
  static const char* const BBM1_MARKER;

  bbm::HostArray<u8> m_pBlankPage;
  u32 m_dwBbtPages = 0;  // table pages per socket
  u32 m_dwBbmPages = 0;  // map pages per socket
  bbm::HostArraySet<u8> m_pBbtBuf;
  bbm::HostArraySet<u8> m_pBbmBuf;
  bbm::HostArray<u16> m_pSpecialBBMark;
  u32 m_dwReserveLimit;
  u16 m_wMarkerLen;

 private:
  u32 TableFirst() const { return m_img_blocks - m_blk_bad_max - kTables; }  // E - 5
  u32 ReserveStart() const { return m_dwReserveLimit - 4; }                  // R - 4
  // Socket s's list entry of block b, null when b is not listed.
  BB_LIST_ENTRY* Entry(u32 s, u32 b) const;
  // Spare area of a served table page: FF, then the unit codes.
  void UnitCodesWrite(u8* page);
};
