// BBMgr_PantechH9_Skip: settings, areas and maps, the system block and its
// coded image, served per socket on pages 0..7 of logical block 0.
//
// The layout is fixed: a device with another block count or page size is
// refused, as is a bad-block limit the 507-entry tables cannot hold. A map
// entry at or past the device end (area 2 has no limit of its own) raises
// 40 when an active socket would be addressed there.
#include "schemes/skip/BBMgr_PantechH9_Skip.h"

#include <cstdio>
#include <cstring>

#include "ecc/rs.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

const char kAllocFailed[] = "Allocation of Pantech buffers Failed.";
const char kUnusedBlock[] = "A bad block (unused) padding sector is being translated.";
const char kPastFsStart[] = "Device Block in block map exceeds device FS start.";

const u32 kLayoutBlocks = 2048;
const u32 kLayoutMain = 2048;
const u32 kLayoutSpare = 64;

}  // namespace

const char* const BBMgr_PantechH9_Skip::m_sBootDMSSSize =
    "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData1Size = "Pantech_Skip: Data 1 Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData2Size = "Pantech_Skip: Data 2 Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_nand_nfs_id = "OKNFS1S0";
const char* const BBMgr_PantechH9_Skip::m_OKNFS_SYS_VER = "OKNFS_SYS_FAT_100S";

BadBlockMgr* BBMgr_PantechH9_Skip::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_PantechH9_Skip>(p);
}

BBMgr_PantechH9_Skip::~BBMgr_PantechH9_Skip() {
  dbgprintf("BBMgr_PantechH9_Skip: dtor\n");
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_sys_block_p[s].Free();
    m_sys_image_p[s].Free();
    m_map_p[s].Free();
  }
  m_cur_sys_block_p = nullptr;
}

void BBMgr_PantechH9_Skip::Initialize() {
  struct Limit {
    const char* name;
    u32 most;
    const char* text;
    u32* member;
  };
  const Limit limits[3] = {
      {m_sBootDMSSSize, 384, "Too many bytes in Boot and DMSS Code", &m_boot_size},
      {m_sData1Size, 640, "Data 1 Size too large", &m_data1_size},
      {m_sData2Size, 1023, "Data 2 Size too large", &m_data2_size}};
  for (const Limit& l : limits) {
    u32 v = 0;
    m_flashapi_p->SpecialFeatureGet(l.name, &v);
    if (v > l.most) {
      Raise(553, __LINE__, kPantechH9File, l.text);
      return;
    }
    *l.member = v;
  }

  // The areas, the system block and the program map are those of one
  // device size; elsewhere they would name blocks that are not there.
  if (m_dev_blocks != kLayoutBlocks || m_mainarea_sz_bytes != kLayoutMain ||
      m_spare_sz_bytes != kLayoutSpare) {
    Raise(552, __LINE__, kPantechH9File, "Pantech H9 layout needs 2048 blocks of 2048 + 64 bytes");
    return;
  }
  // Every listed bad block may land in one table; one more would overwrite
  // the table's end mark.
  if ((u64)m_blk_bad_max + 1 > kTableEntries) {
    Raise(552, __LINE__, kPantechH9File, "Pantech H9 bad-block table too small");
    return;
  }

  m_data1_start = 384;
  m_data2_start = 1024;
  m_data2_end = 2047;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_map_p[s]) m_map_p[s].Alloc(m_flashapi_p, m_dev_blocks, kAllocFailed, __LINE__,
                                      kPantechH9File);

  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_boot_size, m_data1_start - m_boot_size, false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_data1_start + m_data1_size,
                     m_data2_start - (m_data1_start + m_data1_size), false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_data2_start + m_data2_size,
                     m_data2_end - (m_data2_start + m_data2_size), false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, 1, true);
  m_flashapi_p->BlockFlagsApply();

  BadBlockMgr::Initialize();
  dbgprintf("Initialize Function Out\n");
}

void BBMgr_PantechH9_Skip::BlockNumTranslate(u32 logical, u32 phys[4]) {
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_map_p[s] || logical >= m_dev_blocks) {
      Raise(40, __LINE__, kPantechH9File, nullptr);
      return;
    }
    const u32 entry = m_map_p[s][logical];
    if (entry == kUnused) {
      Raise(553, __LINE__, kPantechH9File, kUnusedBlock);
      return;
    }
    // Area 2 is filled without a limit: an entry past the device is never
    // addressed on a socket that takes part.
    if (entry >= m_dev_blocks && (active & (1u << s))) {
      Raise(40, __LINE__, kPantechH9File, nullptr);
      return;
    }
    phys[s] = entry;
  }
}

u32 BBMgr_PantechH9_Skip::NumBlocksProgGet() {
  const u32 room = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_PantechH9_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_PantechH9_Skip::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                       ImagePageInfo& impi) {
  const u64 offset = ((u64)blk * m_pages_per_blk + page) * m_page_sz_bytes;
  const u64 img_end = (u64)m_img_blocks * m_pages_per_blk * m_page_sz_bytes;
  if (offset >= img_end || blk > NumBlocksProgGet() || page > m_pages_per_blk) {
    Raise(40, __LINE__, kPantechH9File, nullptr);
    return;
  }
  dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", (int)blk, (int)page);
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk != 0 || page >= kSysPages) return;

  // Without a scan there is no system image to hand out.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_sys_image_p[s]) {
      Raise(40, __LINE__, kPantechH9File, nullptr);
      return;
    }
  }
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* p = m_sys_image_p[s].get() + kImagePageBytes * page;
    data[s] = p;
    dbgprintf("\n\n\n SKT num = %d\n\n", (int)s);
    for (u32 off = 0; off < kImagePageBytes; off += 16) {
      char line[8 + 2 + 16 * 3 + 2] = "";
      TextAppend(line, sizeof line, "%08X :", (unsigned)off);
      for (u32 i = 0; i < 16; ++i) TextAppend(line, sizeof line, "%02X ", (unsigned)p[off + i]);
      TextAppend(line, sizeof line, "\n");
      dbgprintf("%s", line);
    }
  }
}

int BBMgr_PantechH9_Skip::BadBlocksReadNotify() {
  // No socket left: the job ends here, and so does the building.
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) BMPBufferGenerate(s);
  return 0;
}

void BBMgr_PantechH9_Skip::BMPBufferGenerate(u32 s) {
  init_system_block(s);
  fill_h9_system_parameters(s);
  MapBlocks(s);
  gen_nand_system_block_image(s);
}

void BBMgr_PantechH9_Skip::init_system_block(u32 s) {
  if (!m_sys_block_p[s] && !m_sys_image_p[s]) {
    m_sys_block_p[s].Alloc(m_flashapi_p, kSysBlockBytes, kAllocFailed, __LINE__, kPantechH9File);
    m_sys_image_p[s].Alloc(m_flashapi_p, kSysImageBytes, kAllocFailed, __LINE__, kPantechH9File);
  }
  if (!m_sys_block_p[s] || !m_sys_image_p[s]) return;
  memset(m_sys_block_p[s].get(), 0xFF, kSysBlockBytes);
  memset(m_sys_image_p[s].get(), 0xFF, kSysImageBytes);
}

void BBMgr_PantechH9_Skip::fill_h9_system_parameters(u32 s) {
  m_cur_sys_block_p = m_sys_block_p[s].get();
  u8* b = m_cur_sys_block_p;
  if (b == nullptr) return;
  const size_t ver_len = strlen(m_OKNFS_SYS_VER) + 1;
  memcpy(b, m_OKNFS_SYS_VER, ver_len);
  memcpy(b + 15872, m_OKNFS_SYS_VER, ver_len);

  struct Field {
    u32 at, value;
  };
  // Three partitions in 16-unit blocks: 1..383, 384..1023, from 1024 on.
  const Field fields[] = {{512, 3},        {516, 13},       {520, 11},
                          {528, 0x00010001}, {532, 16},     {536, 6128},
                          {692, 0x00010001}, {696, 6144},   {700, 10240},
                          {856, 0x00010001}, {860, 16384},  {864, 16384}};
  // The target's file system reads these fields little-endian.
  for (const Field& f : fields) st_le32(b + f.at, f.value);

  for (u32 area = 0; area < 3; ++area) {
    u8* t = b + kTableOffset + kTableBytes * area;
    memcpy(t, m_nand_nfs_id, 8);
    st_le32(t + 8, 0);
    memcpy(t + kTableBytes - 8, m_nand_nfs_id, 8);
  }
}

bool BBMgr_PantechH9_Skip::Listed(u32 s, u32 block) const {
  for (u32 i = 0; i < m_num_listed[s]; ++i)
    if (m_bad_list_p[s][i].blk == block) return true;
  return false;
}

u32 BBMgr_PantechH9_Skip::NextGood(u32 s, u32 phys) {
  while (Listed(s, phys)) {
    add_bad_block(getLogicalPartion(phys), phys);
    ++phys;
  }
  return phys;
}

void BBMgr_PantechH9_Skip::MapBlocks(u32 s) {
  dbgprintf("MapBlocks Function In Socket Count = %d\n", (int)s);
  u32* map = m_map_p[s].get();
  if (map == nullptr) return;
  for (u32 l = 0; l < m_dev_blocks; ++l) map[l] = kUnused;

  // Area 0, then area 1: each must end inside its area.
  u32 phys = 0;
  for (u32 l = 0; l < m_boot_size; ++l) {
    phys = NextGood(s, phys);
    map[l] = phys++;
  }
  if (phys > m_data1_start) {
    Raise(553, __LINE__, kPantechH9File, kPastFsStart);
    return;
  }
  phys = m_data1_start;
  for (u32 l = m_data1_start; l < m_data1_start + m_data1_size; ++l) {
    phys = NextGood(s, phys);
    map[l] = phys++;
  }
  if (phys > m_data2_start) {
    Raise(553, __LINE__, kPantechH9File, kPastFsStart);
    return;
  }
  // Area 2 takes every logical block the job programs from 1024 on.
  phys = m_data2_start;
  const u32 count = NumBlocksProgGet();
  for (u32 l = m_data2_start; l < count && l < m_dev_blocks; ++l) {
    phys = NextGood(s, phys);
    map[l] = phys++;
  }
}

void BBMgr_PantechH9_Skip::add_bad_block(u32 area, u32 block) {
  if (m_cur_sys_block_p == nullptr || area > 2) return;
  u8* t = m_cur_sys_block_p + kTableOffset + kTableBytes * area;
  const u32 n = ld_le32(t + 8);
  // Initialize keeps the lists within a table; never write over its end mark.
  if (n >= kTableEntries) return;
  st_le32(t + 12 + 4 * n, block * 16);
  st_le32(t + 8, n + 1);
}

u32 BBMgr_PantechH9_Skip::getLogicalPartion(u32 block) {
  if (block >= m_data2_start) return 2;
  if (block >= m_data1_start) return 1;
  return 0;
}

void BBMgr_PantechH9_Skip::gen_nand_system_block_image(u32 s) {
  const u8* sys = m_sys_block_p[s].get();
  u8* img = m_sys_image_p[s].get();
  if (sys == nullptr || img == nullptr) return;
  for (u32 i = 0; i < kSysPages; ++i) {
    for (u32 k = 0; k < 4; ++k) {
      u8 unit[kUnitBytes];
      memcpy(unit, sys + 2048 * i + 512 * k, 512);
      memset(unit + 512, 0xFF, kUnitBytes - 512);
      if (i < 2 && k == 0) memcpy(unit + 512, sys + 2048 * i + 2000, 4);
      shm_gen_ecc520(unit, img + kImagePageBytes * i + kUnitBytes * k);
    }
  }
}

void BBMgr_PantechH9_Skip::shm_gen_ecc520(u8* in, u8* out) {
  init_gf_table();
  ecc_gen_ecc(in, out);
}

void BBMgr_PantechH9_Skip::init_gf_table() {}

void BBMgr_PantechH9_Skip::ecc_gen_ecc(u8* in, u8* out) { ecc::PantechH9Code(in, out); }

void BBMgr_PantechH9_Skip::cal_ecc8bit_code(int* par, int* out) { ecc::PantechH9Pack(par, out); }

int BBMgr_PantechH9_Skip::gimulti(int e, int v) { return ecc::PantechH9Gimulti(e, v); }

void BBMgr_PantechH9_Skip::adjust_bit(int* v) { ecc::PantechH9AdjustBit(v); }
