// BBMgr_PantechH9_Skip: the three-area layout of a target whose 2048-block
// device holds boot and DMSS code in blocks 0..383, data 1 in 384..1023 and
// data 2 from 1024 on. Each area is filled from its first block by skipping
// bad blocks; pages 0..7 of logical block 0 carry, per socket, the target
// file system's 16 KB system block (partitions and each area's bad blocks),
// encoded per 520 bytes with the PantechH9 Reed-Solomon code.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"

inline constexpr char kPantechH9File[] = "..\\BBMgr_PantechH9_Skip";

class BBMgr_PantechH9_Skip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  static const char* const m_sBootDMSSSize;
  static const char* const m_sData1Size;
  static const char* const m_sData2Size;
  static const char* const m_nand_nfs_id;
  static const char* const m_OKNFS_SYS_VER;

  enum : u32 {
    kSysBlockBytes = 16384,  // the system block
    kSysPages = 8,           // pages of logical block 0 that carry it
    kUnitBytes = 528,        // one coded unit: 520 message bytes, 8 parity bytes
    kImagePageBytes = 4 * kUnitBytes,
    kSysImageBytes = kSysPages * kImagePageBytes,
    kTableOffset = 2560,  // area p's bad-block table at kTableOffset + kTableBytes p
    kTableBytes = 2048,
    kTableEntries = 507,  // entries a table holds before its end mark
    kUnused = 0xFFFFFFFFu
  };

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_PantechH9_Skip() override;

  // Builds socket s's system block, map and encoded image.
  void BMPBufferGenerate(u32 s);
  // Allocates socket s's system block and encoded image when absent; both
  // filled with 0xFF.
  void init_system_block(u32 s);
  // Makes socket s's system block the current one and writes its fixed
  // content, with every table empty.
  void fill_h9_system_parameters(u32 s);
  // Socket s's map of the three areas; bad blocks passed are entered in
  // their area's table of the current system block.
  void MapBlocks(u32 s);
  // Enters block in area's table of the current system block.
  void add_bad_block(u32 area, u32 block);
  // The area that holds block: 2 from 1024 on, 1 from 384 on, else 0.
  u32 getLogicalPartion(u32 block);
  // The eight coded pages of socket s's system block.
  void gen_nand_system_block_image(u32 s);

  // The PantechH9 code of one unit: in[0..519] give out[0..527].
  void shm_gen_ecc520(u8* in, u8* out);
  // The field tables are compile-time data of the codec library: nothing
  // to build.
  void init_gf_table();
  void ecc_gen_ecc(u8* in, u8* out);
  void cal_ecc8bit_code(int* par, int* out);
  int gimulti(int e, int v);
  void adjust_bit(int* v);

  u32 m_data1_start = 0;
  u32 m_data2_start = 0;
  u32 m_data2_end = 0;
  u32 m_boot_size = 0;
  u32 m_data1_size = 0;
  u32 m_data2_size = 0;
  bbm::HostArray<u32> m_map_p[4];
  bbm::HostArray<u8> m_sys_block_p[4];
  bbm::HostArray<u8> m_sys_image_p[4];
  u8* m_cur_sys_block_p = nullptr;

 private:
  // Skips from phys over listed blocks of socket s, entering each one
  // passed in its area's table; the first block not listed.
  u32 NextGood(u32 s, u32 phys);
  bool Listed(u32 s, u32 block) const;
};
