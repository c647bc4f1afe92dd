#include "schemes/bbt/BBMgr_Skip_SG_BBT_MPF_V2.h"

#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/rtos.h"
#include "schemes/bbt/Bbt0Table.h"

namespace {
const char kBuffersRefused[] = "Allocation of SG BBT buffers Failed.";
const u8 kHeaderSignature[4] = {0x42, 0x42, 0x54, 0x00};  // "BBT" and its NUL
}  // namespace

BadBlockMgr* BBMgr_Skip_SG_BBT_MPF_V2::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_SG_BBT_MPF_V2>(p);
}

void BBMgr_Skip_SG_BBT_MPF_V2::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_bb_info) m_bb_info.Alloc(m_flashapi_p, m_dev_blocks, kBuffersRefused, __LINE__, kSgBbtMpfV2File, 0);
  if (!m_read_page)
    m_read_page.Alloc(m_flashapi_p, m_table.PageBytes(), kBuffersRefused, __LINE__, kSgBbtMpfV2File);
  m_partitions.Read(sgbbt::SgPartitionTable::ASCENDING);
  m_table.MapsAlloc("No engoht memory for m_dwBlockMap\n", 545);
  m_partitions.GapsDeselect();
  TableBlocksSelect(m_dev_blocks);
  m_table.WorkSpaceTake();
  std::memset(m_header_seen, 0, sizeof m_header_seen);
}

void BBMgr_Skip_SG_BBT_MPF_V2::NewDevicesNotify() {
  for (u32& b : m_found_block) b = 0;
  m_no_socket_left = false;
  SgBbtScheme::NewDevicesNotify();
}

int BBMgr_Skip_SG_BBT_MPF_V2::BadBlocksReadNotify() {
  if (m_no_socket_left) return 1;
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  if (!m_partitions.Layout(m_table)) return 1;
  m_table.BchRewrite(Ecc_bch_1kIn_Out32Byte);
  return 0;
}

int BBMgr_Skip_SG_BBT_MPF_V2::BB_InitialHandleBBMark() {
  m_found_page = sgbbt::kUnmapped;
  if (m_bb_info) std::memset(m_bb_info.get(), 0, m_dev_blocks);
  std::memset(m_header_seen, 0, sizeof m_header_seen);
  m_no_socket_left = false;
  return 1;
}

int BBMgr_Skip_SG_BBT_MPF_V2::BB_TableQueryPage(int idx, int& blk, int& page) {
  if (idx < 0 || idx >= (int)sgbbt::kTablePages) return 0;
  blk = (int)(m_dev_blocks - 1 - (u32)idx / 2);
  page = idx & 1;
  return 1;
}

int BBMgr_Skip_SG_BBT_MPF_V2::BB_TableAnalyzeResult(int idx, u16** data) {
  if (idx < 0 || idx >= (int)sgbbt::kTablePages) return 0;
  const u32 copy = (u32)idx / 2;
  const u32 own = m_dev_blocks - 1 - copy;  // the block the page was read from
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  u8* page = m_read_page.get();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || m_found_block[s] != 0 || data[s] == nullptr || page == nullptr)
      continue;
    if ((idx & 1) != 0 && !m_header_seen[copy][s]) continue;
    BBTable_Flexmemcpy(page, reinterpret_cast<u8*>(data[s]), 0, 0);
    if ((idx & 1) == 0) {
      if (std::memcmp(page, kHeaderSignature, sizeof kHeaderSignature) == 0)
        m_header_seen[copy][s] = true;
      continue;
    }
    u8* info = m_bb_info.get();
    // Only the bitmap bytes the BCH layout carries; a table block's own
    // mark is left out, the other table block's is kept.
    Bbt0Table::Decode(page, m_table.PageBytes(), 2 * sgbbt::kBchUnit, m_dev_blocks,
                      sgbbt::SgBbtTable::BchPosition, [&](u32 b) {
                        if (b != own && info != nullptr) info[b] |= (u8)(1u << s);
                      });
    m_found_block[s] = own;
    m_found_page = (u32)idx;
  }
  return active != 0 ? 1 : 0;
}

int BBMgr_Skip_SG_BBT_MPF_V2::BB_GetBadBlockInfo(u8* info) {
  return sgbbt::MixedTablesInfo(*this, info, m_bb_info.get(), m_found_page, m_found_block, &m_no_socket_left);
}

BBMgr_Skip_SG_BBT_MPF_V2::~BBMgr_Skip_SG_BBT_MPF_V2() {
  dbgprintf("BBMgr_Skip_SG_BBT_MPF_V2: dtor\n");
}
