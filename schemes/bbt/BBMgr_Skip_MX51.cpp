#include "schemes/bbt/BBMgr_Skip_MX51.h"

#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

constexpr u32 kUnitBytes = 538;
constexpr u32 kCodedBytes = 524;
constexpr u32 kCodeBytes = 14;
const u8 kBadt[4] = {0x42, 0x41, 0x44, 0x54};
const u8 kField40[4] = {0x02, 0x00, 0x00, 0xCB};
constexpr char kRefused[] = "No Enough memory allocated\n";
constexpr char kMarkOffsetRefused[] = "Invalid setting for \"Bad Block Marker Offset\"";

const ImxBootTableSkip::Layout kLayout = {
    kSkipMx51File, BBMgr_Skip_MX51::kTablePages, 4096, 224, 26, 40,
    "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n", nullptr, kRefused,
    "Wrong DPS Signature in data file", "Wrong DPS Signature.\n"};

}  // namespace

BBMgr_Skip_MX51::BBMgr_Skip_MX51(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                                 u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                                 u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                                 u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : ImxBootTableSkip(kLayout, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                       flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end, die_data_end,
                       dev_avail_size, bbmark_offset) {
  dbgprintf("page pattern: %d + %d\n", (int)m_main_bytes, (int)m_spare_bytes);
  u32 offset = 0;
  if (!m_flashapi_p->SpecialFeatureGet("Bad Block Marker Offset", &offset)) return;
  if (offset != 0 && offset != 2 && offset != 3) return;
  if (m_page_size != 4096) {
    Raise(553, __LINE__, kSkipMx51File, "Invalid setting for \"BB Marker Offset\"");
    return;
  }
  m_bbmark_offset = offset == 0 ? 0 : (offset == 2 ? 96 : 183);
}

BadBlockMgr* BBMgr_Skip_MX51::Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_Skip_MX51>(p); }

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() {
  dbgprintf("BBMgr_Skip_MX51: dtor\n");
  m_pPageBuf.Free();
  m_SpecialBBMark_p.Free();
}

bool BBMgr_Skip_MX51::Prepare() {
  // The list block ends the table's list of entries.
  m_list_block = kNoListBlock;
  for (u32 j = kEntries - 1; j >= 1; --j)
    if (m_entry_block[j] == 0 && m_entry_block[j - 1] != 0) {
      m_list_block = m_entry_block[j - 1];
      break;
    }
  // A list block outside the device is never asked for; keep it out.
  if (m_list_block != kNoListBlock && m_list_block >= m_dev_blocks) m_list_block = kNoListBlock;
  if (!m_SpecialBBMark_p && !MarkTableBuild()) return false;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_pPageBuf[s] && !m_pPageBuf[s].Alloc(m_flashapi_p, m_page_bytes, kRefused, __LINE__, kSkipMx51File))
      return false;
  return true;
}

bool BBMgr_Skip_MX51::MarkTableBuild() {
  u32 valid = 0, v = 0;
  if (!m_flashapi_p->SpecialFeatureGet("Special BB Mark Valid", &valid)) valid = 0;
  if (!m_flashapi_p->SpecialFeatureGet("Bad Block Marker Offset", &v)) v = 0;
  // Index v must leave the end code in place.
  if (valid != 0 && v > kMarkCodes - 2) {
    Raise(553, __LINE__, kSkipMx51File, kMarkOffsetRefused);
    return false;
  }
  u16 code = 0;
  u32 short_page = 0;
  if (m_dev_width == 8) {
    code = BBMARK_CODE_LOW_AND;
    short_page = 512;
  } else if (m_dev_width == 16) {
    code = BBMARK_CODE_WORD_AND;
    short_page = 256;
  } else {
    Raise(553, __LINE__, kSkipMx51File, "device data width specified neither 16 nor 8!?");
    return false;
  }
  u16* t = m_SpecialBBMark_p.Alloc(m_flashapi_p, kMarkCodes, kRefused, __LINE__, kSkipMx51File, 0);
  if (t == nullptr) return false;
  t[kMarkCodes - 1] = BBMARK_CODE_END;
  t[0] = code;
  if (m_page_size == short_page) t[5] = code;
  if (valid != 0) t[v] = code;
  return true;
}

void BBMgr_Skip_MX51::JobMapSet() {
  // The image area, logical dev - max - 4 and dev - 4 keep the host's
  // selection.
  const u32 behind = FirstBehind();
  if (m_dev_blocks > m_blk_bad_max + kTableBlocks)
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, behind + 1, m_dev_blocks - kTableBlocks - behind - 1, false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_dev_blocks - kTableBlocks + 1, kTableBlocks - 1, true);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_Skip_MX51::UnitCode(u8* unit) {
  u8 code[16];
  ECC_Skip_MX51_14BYTE(unit, code);
  std::memcpy(unit + kCodedBytes, code, kCodeBytes);
}

void BBMgr_Skip_MX51::Seal(u8* copy) {
  std::memcpy(copy + 40, kField40, sizeof kField40);
  st_le32(copy + 56, 1);
  st_le32(copy + 60, 1);
  for (u32 u = 0; u < 2; ++u) UnitCode(copy + kUnitBytes * u);
}

int BBMgr_Skip_MX51::BadBlocksReadNotify() {
  const int result = ImxBootTableSkip::BadBlocksReadNotify();
  if (result != 0) return result;
  // Logical dev - max - 4 keeps the host's selection; with the most bad
  // blocks it lands on the fourth copy's block.
  const u32 behind = FirstBehind();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s]) continue;
    u32 tables[kTableBlocks];
    for (u32 k = 0; k < kTableBlocks; ++k) tables[k] = m_dwBlockMap[s][m_dev_blocks - 1 - k];
    if (m_dev_blocks > m_blk_bad_max + kTableBlocks &&
        !bbm::TableOverlapCheck(*this, s, tables, kTableBlocks, m_dwBlockMap[s].get(), 0, behind + 1))
      return 1;
  }
  if (m_list_block == kNoListBlock) return 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    const u32 listed = m_bad_list_p[s] != nullptr ? m_num_listed[s] : 0;
    if (listed <= kListMax) continue;
    char line[80] = "";
    TextAppend(line, sizeof line, "Too many bad blocks for BADT page on SKT%d", (int)SocketNumChange(s + 1));
    m_flashapi_p->EventLogPost(line);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) return 1;
  }
  return 0;
}

void BBMgr_Skip_MX51::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4], ImagePageInfo& impi) {
  ImxBootTableSkip::PageDataGet(blk, page, mode, data, impi);
  if (IsTablePage(blk, page) || blk != m_list_block || page != 0 || data[0] == nullptr) return;
  const u8* image = data[0];
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!m_pPageBuf[s]) return;
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* buf = m_pPageBuf[s].get();
    std::memcpy(buf, image, m_page_bytes);
    data[s] = buf;
    const u32 listed = m_bad_list_p[s] != nullptr ? m_num_listed[s] : 0;
    if (listed == 0) continue;
    if (std::memcmp(buf, kBadt, sizeof kBadt) != 0) {
      char line[80] = "";
      TextAppend(line, sizeof line, "BBT Signature is not correct in SKT%d", (int)SocketNumChange(s + 1));
      m_flashapi_p->EventLogPost(line);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) return;
      continue;
    }
    const u32 n = listed < kListMax ? listed : kListMax;
    st_le32(buf + 4, n);
    for (u32 i = 0; i < n; ++i) st_le32(buf + 8 + 4 * i, m_bad_list_p[s][i].blk);
    UnitCode(buf);
  }
}
