#include "schemes/partition/BBMgr_Skip_MPF_BTSS.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ecc/bch.h"
#include "ecc/crc.h"
#include "platform/endian.h"

const qmp::QmpDescriptor BBMgr_MPF_BTTS::kDescriptor =
    qmp::PlainQmpDescriptor(kSkipMpfBtssFile, "BBMgr_MPF_BTTS: dtor\n", qmp::kNotEnoughDut);

namespace {
const u16 kCrcStart = 0x4F4E;
const u8 kListSignature[4] = {0xBA, 0xDD, 0xB1, 0x0C};
const u8 kStatusHead[16] = {'S', 'T', 'A', 'T', 0, 0, 0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0};

void CrcStore(u8* page, u32 len) {
  const u16 crc = ecc::Crc16MsbUpdate(kCrcStart, page, len);
  st_le16(page + len, crc);
}
}  // namespace

BadBlockMgr* BBMgr_MPF_BTTS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MPF_BTTS>(p);
}

bool BBMgr_MPF_BTTS::AttributeRead(const qmp::QmpPartitionTable& t, u32 i) {
  auto& self = static_cast<BBMgr_MPF_BTTS&>(t.Scheme());
  self.SFValueGetPrivate(self.m_pszAttributeSF[i], &self.m_dwPartitionAttribute[i], __LINE__,
                         kSkipMpfBtssFile);
  return true;
}

void BBMgr_MPF_BTTS::Initialize() {
  if (m_dwMainBytes != kMain || m_dwPageBytes != kMain + kSpare || m_dev_blocks > kMaxBlocks ||
      m_blk_bad_max > kMaxListed) {
    Raise(552, __LINE__, kSkipMpfBtssFile,
          "Skip MPF BTSS needs 2048+64 byte pages, at most 65536 blocks and at most 1020 bad "
          "blocks");
    return;
  }
  BadBlockMgr::Initialize();
  qmp::SettingNamesFill(m_names, qmp::kQmpFormats, 1, m_pszStartSF, m_pszEndSF, m_pszLengthSF);
  for (u32 i = 0; i < qmp::kPartitions; ++i) {
    std::snprintf(m_szAttributeNames[i], sizeof m_szAttributeNames[i],
                  "QMP Partition %d Attribute", (int)i + 1);
    m_pszAttributeSF[i] = m_szAttributeNames[i];
  }
  if (!Table().Read(m_pszStartSF, m_pszEndSF, m_pszLengthSF, qmp::kPartitions, AttributeRead))
    return;
  if (!ProgramMapSelect()) return;
  m_dwWorkSpaceSize = m_flashapi_p->WorkSpaceGet(&m_pWorkSpace);
  if (m_dwWorkSpaceSize < kWorkSpaceMin || m_pWorkSpace == nullptr) {
    m_pWorkSpace = nullptr;
    Raise(545, __LINE__, kSkipMpfBtssFile, "Work Space not large enough, check Database !!!");
    return;
  }
  Table().MapsAlloc(m_pdwBlockMap);
}

bool BBMgr_MPF_BTTS::ProgramMapSelect() {
  const qmp::QmpPartitionTable t = Table();
  // Every used entry is checked before the map changes.
  for (u32 i = 0; i < qmp::kPartitions; ++i) {
    if (!t.Used(i)) continue;
    const char* text = nullptr;
    if (t.Start(i) > m_dev_blocks)
      text = "Partition Start Address is invalid value.";
    else if ((u64)t.Start(i) + t.Length(i) > m_dev_blocks)
      text = "Partition Length is invalid value.";
    else if (t.End(i) < t.Start(i))
      text = "Partition Start address exceeds end address.";
    else if (t.Length(i) > t.Size(i))
      text = "Partition length exceeds partition size.";
    else if (i > 0 && (!t.Used(i - 1) || t.Start(i) < (u64)t.Start(i - 1) + t.Length(i - 1)))
      text = "Partition overlap.";
    if (text != nullptr) {
      t.Raise553(text);
      return false;
    }
  }
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, m_dev_blocks, false);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, 0, true);
  for (u32 i = 0; i < qmp::kPartitions; ++i)
    if (t.Used(i)) bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, t.Start(i), t.Length(i), true);
  m_flashapi_p->BlockFlagsApply();
  return true;
}

void BBMgr_MPF_BTTS::PutWordIntoWorkspace(u16 word, u32 offset) {
  st_be16(m_pWorkSpace + offset, word);
}

void BBMgr_MPF_BTTS::SetWorkSpace_FF() { std::memset(m_pWorkSpace, 0xFF, m_dwWorkSpaceSize); }

void BBMgr_MPF_BTTS::CalcECC(const u8* page, u8* spare) { ecc::BttsCalcEcc(page, spare); }

void BBMgr_MPF_BTTS::PagesBuild(u32 s) {
  const u32 list_at = 2 * s * m_dwPageBytes;
  const u32 status_at = list_at + m_dwPageBytes;
  // The list page holds at most kMaxListed numbers; the base may list one
  // more than the maximum it allows.
  const u32 n = m_bad_list_p[s] != nullptr ? std::min<u32>(m_num_listed[s], kMaxListed) : 0;

  u8* list = m_pWorkSpace + list_at;
  std::memcpy(list, kListSignature, sizeof kListSignature);
  PutWordIntoWorkspace((u16)n, list_at + 4);
  for (u32 k = 0; k < n; ++k)
    PutWordIntoWorkspace((u16)m_bad_list_p[s][k].blk, list_at + 6 + 2 * k);
  CrcStore(list, 6 + 2 * n);

  u8* status = m_pWorkSpace + status_at;
  std::memcpy(status, kStatusHead, sizeof kStatusHead);
  PutWordIntoWorkspace((u16)n, status_at + 4);
  std::memset(status + kStatusZeroAt, 0x00, 4);
  CrcStore(status, kStatusCrcAt);

  CalcECC(list, list + kMain);
  CalcECC(status, status + kMain);
}

int BBMgr_MPF_BTTS::BadBlocksReadNotify() {
  const int result = QmpSchemeBody::BadBlocksReadNotify();
  if (m_pWorkSpace == nullptr) return result;
  SetWorkSpace_FF();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) PagesBuild(s);
  return result;
}

void BBMgr_MPF_BTTS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                 ImagePageInfo& impi) {
  if (blk != 0 || page > 3 || m_pWorkSpace == nullptr) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    data[s] = m_pWorkSpace + 2 * s * m_dwPageBytes + (page == 3 ? m_dwPageBytes : 0);
}
