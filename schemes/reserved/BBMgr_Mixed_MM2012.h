// BBMgr_Mixed_MM2012: a mixed layout with one block map per socket, built
// after every bad-block scan.
//
// Partitions are settings N = 1 .. 256 ("MM2012 Partition %d Attribute",
// top byte the kind, low nibble or offset the instance), read up to the
// first attribute 0xFFFFFFFF:
//   0x20..0x22  boot-loader copies 0..2, programmed in blocks 1, 2, 3
//   0x30        the RAW persistence partition at R: a three-block window
//               that moves past bad blocks (R + 2 below the device end)
//   0x40 + j    RSC partition j, skipped past bad blocks inside 25 blocks
//   0x70 + j    its companion (values that travel into the page only)
//   0xA0 + k    ARM DSP instance k (k = 0, 1), skipped inside 80 blocks
//   0xB0 + k    its companion, whose end block must stay inside that window
// Every other block keeps its own number on every socket, bad or not; a bad
// block 1, 2 or 3 maps to 0xFFFFFFFF and gets no data on that socket.
//
// Block 0's last page and page 0 of logical block R carry each socket's
// partition information page; page 0 of blocks 1..3 the boot-loader header,
// the block's image pages following one page later. The last n blocks
// ("MON: Number of Reserved blocks") leave the program map. Large-page
// devices only (2048 main bytes or more, 64 spare bytes).
//
// The layout rules are checked when the settings are read: every instance
// number below its kind's count and given once, one RAW partition, at most
// two ARM DSP instances, a companion for every RSC partition and ARM DSP
// instance and none without one, windows inside the device.
#pragma once
#include <memory>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"

namespace reserved {
inline constexpr char kMixedMm2012File[] = "..\\BBMgr_Mixed_MM2012.cpp";

namespace mm2012 {

// One partition as its settings give it.
struct Partition {
  u32 start_blk;
  u32 start_page;
  u32 size_byte;
  u32 pages;      // ceil(size_byte / main bytes)
  u32 end_blk;    // start_blk + ceil(pages / pages per block)
  u32 attr_low;   // low 24 bits of the attribute
};

// The words of the information page a socket's blocks decide.
struct RawRecord {
  u32 start;     // the socket's RAW window
  u32 end;
  u32 dsp_end;   // StartBlk of the last ARM DSP instance + 80
  u32 last_blk;  // device blocks - 1
};
enum { kRscRecordWords = 8, kDspRecordWords = 4 + 6 };

constexpr u32 kHeaderWords = 128;
constexpr u32 kHeaderBytes = kHeaderWords * 4;
constexpr u32 kInfoPageMinMain = 2048;  // the marker sits at 2044

// The 128 words of a boot-loader header of version 0, 1 or 2; false for any
// other version.
bool HeaderWords(u32* words, u32 version, u32 start_boot_addr, const Partition& copy);
// page_bytes of 0xFF, then the header words little-endian into bytes
// 0..511 (page_bytes at least 512).
void HeaderPage(u8* page, u32 page_bytes, const u32* words);
// The socket's information page: page_bytes of 0xFF (at least 2048), then
// the RAW record at 400, the RSC records at 420 + 32j with their count at
// 416, the ARM DSP records at 200k and 200k + 100 and the marker at 2044.
void InfoPage(u8* page, u32 page_bytes, const RawRecord& raw, const u32* rsc, u32 rsc_count,
              const u32* dsp, u32 dsp_count);

}  // namespace mm2012
}  // namespace reserved

class BBMgr_Mixed_MM2012 : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum { kPartitions = 256, kMaxDsp = 2 };
  // Descriptor tables, one per kind.
  enum KIND_E { KIND_BOOT, KIND_RSC, KIND_RSC_COMP, KIND_DSP, KIND_DSP_COMP, KIND_COUNT };

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override { return true; }
  ~BBMgr_Mixed_MM2012() override;

  u32 m_reserved_blocks = 16;  // n
  std::unique_ptr<u32[]> m_attr_p;  // the 256 attributes
  u32 m_count[KIND_COUNT] = {};     // partitions per kind
  u32 m_sized_count[KIND_COUNT] = {};  // the counts the tables were taken for
  bbm::HostArray<reserved::mm2012::Partition> m_part_p[KIND_COUNT];
  u32 m_raw_start = 0;  // R
  u32 m_startRaw[4] = {};
  u32 m_endRaw[4] = {};
  u32 m_header_words = 0;
  u32 m_rscWindowBlocks = 0;
  u32 m_dspWindowBlocks = 0;
  u32 m_boot_header_version = 0;
  u32 m_start_boot_addr = 0;
  bbm::HostArray<u32> m_dsp_checksum_p;  // "ARMDSP Checksum %d " per instance
  bbm::HostArraySet<u32> m_dwBlockMap;   // per socket: physical block of each block
  bbm::HostArraySet<u8> m_info_page_p;   // per socket: information page, main + spare
  bbm::HostArraySet<u32> m_rsc_rec_p;    // per socket: eight words per RSC partition
  bbm::HostArraySet<u32> m_dsp_rec_p;    // per socket: records A and B per instance
  bbm::HostArraySet<reserved::mm2012::RawRecord> m_raw_rec_p;
  bbm::HostArray<u32> m_header_p[3];     // per boot-loader copy: the header words
  bbm::HostArray<u8> m_boot_page_p[3];   // per boot-loader copy: page 0 of its block

 private:
  bool ReadAttributes();
  bool CheckLayout();
  bool ReadPartitions();
  bool Allocate(bool maps);
  // The socket's map, RAW window and records; false once an error was raised.
  bool BuildMap(u32 s, bool refused);
  bool SkipWindow(u32 s, u32 start, u32 blocks);
  void BuildRecords(u32 s);
  u32 PhysOf(u32 s, u32 blk) const;
  bool InWindow(u32 blk) const;
  // 553 with format (one unsigned number) and value.
  void RaiseNumbered(u16 line, const char* format, u32 value);
};
