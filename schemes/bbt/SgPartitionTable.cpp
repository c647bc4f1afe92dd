#include "schemes/bbt/SgPartitionTable.h"

#include <cstdio>
#include <cstring>

#include "bbm/SchemeSupport.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "schemes/bbt/SgBbtTable.h"

namespace sgbbt {

namespace {
const char kAttributeFormat[] = "QMP Partition %d Attribute";
}  // namespace

void SgPartitionTable::Read(Order order, bool attribute) {
  const qmp::SettingFormats& f = qmp::kQmpFormats;
  const char* const formats[4] = {f.start, f.end, f.length, kAttributeFormat};
  const u32 dev = m_scheme.m_dev_blocks;
  for (u32 i = 0; i < qmp::kPartitions; ++i) {
    u32* const values[4] = {&m_start[i], &m_end[i], &m_length[i], &m_attribute[i]};
    for (u32 k = 0; k < (attribute ? 4u : 3u); ++k) {
      char name[qmp::SettingNameStore::kNameMax];
      std::snprintf(name, sizeof name, formats[k], (int)i + 1);
      m_scheme.SFValueGetPrivate(name, values[k], __LINE__, m_view.File());
    }
    m_size[i] = m_end[i] - m_start[i] + 1;
    const char* text = nullptr;
    if (m_end[i] != qmp::kUnused && m_end[i] > dev) {
      text = "Partition End Address exceeds device size.";
    } else if (m_view.Used(i)) {
      if (m_end[i] < m_start[i]) {
        text = "Partition Start address exceeds end address.";
      } else if (m_size[i] < m_length[i]) {
        text = "Partition length exceeds partition size.";
      } else if (order == ASCENDING) {
        if (i > 0 && (!m_view.Used(i - 1) || m_start[i] <= m_end[i - 1])) text = "Partition overlap.";
      } else {
        for (u32 j = 0; j < i && text == nullptr; ++j)
          if (m_view.Used(j) && m_start[i] <= m_end[j] && m_start[j] <= m_end[i])
            text = "Partition overlap.";
      }
    }
    if (text != nullptr) {
      m_view.Raise553(text);
      return;
    }
  }
}

bool SgPartitionTable::DataCheck(u32 i) const {
  const u32 dev = m_scheme.m_dev_blocks;
  const char* text = nullptr;
  const u64 data_end = (u64)m_start[i] + m_length[i];
  if ((s32)m_start[i] < 0 || m_start[i] > dev)
    text = "Partition Start Address is invalid value.";
  else if ((s32)data_end < 0 || data_end > dev)
    text = "Partition Length is invalid value.";
  else if (data_end > dev - 2)
    text = "Partition data overlap the BB-table blocks.";
  if (text == nullptr) return true;
  m_view.Raise553(text);
  return false;
}

void SgPartitionTable::SelectData() {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  const u32 dev = m_scheme.m_dev_blocks;
  bbm::ProgramMapSet(api, dev, 0, dev, false);
  for (u32 i = 0; i < qmp::kPartitions; ++i) {
    if (!m_view.Used(i)) continue;
    if (!DataCheck(i)) return;
    bbm::ProgramMapSet(api, dev, m_start[i], m_length[i], true);
  }
}

void SgPartitionTable::GapsDeselect() {
  for (u32 i = 0; i < qmp::kPartitions; ++i)
    if (m_view.Used(i) && !DataCheck(i)) return;
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  const u32 dev = m_scheme.m_dev_blocks;
  // The entries are ascending without holes: below entry i lies the gap
  // from the end of entry i - 1's data (block 0 for entry 0).
  for (u32 i = qmp::kPartitions; i-- > 0;) {
    const u32 below = i > 0 && m_view.Used(i - 1) ? m_start[i - 1] + m_length[i - 1] : 0;
    if (m_view.Used(i)) {
      const u32 data_end = m_start[i] + m_length[i];
      if (i == qmp::kPartitions - 1) bbm::ProgramMapSet(api, dev, data_end, dev - data_end, false);
      bbm::ProgramMapSet(api, dev, below, m_start[i] - below, false);
    } else if (i > 0 && m_view.Used(i - 1)) {
      bbm::ProgramMapSet(api, dev, below, dev - below, false);
    } else if (i == 0) {
      // No entry in use: no block carries data.
      bbm::ProgramMapSet(api, dev, 0, dev, false);
    }
    api->BlockFlagsApply();
  }
}

bool SgPartitionTable::MapSocket(u32 s, u32* map, const char* wording) const {
  for (u32 i = 0; i < qmp::kPartitions; ++i) {
    if (!m_view.Used(i)) continue;
    if (!m_view.EnoughCheck(s, i, m_view.BadCount(s, i), wording)) return false;
    if (map != nullptr) m_view.Walk(s, i, map);
  }
  return true;
}

bool SgPartitionTable::OverlapCheck(SgBbtTable& table, u32 s) const {
  const u32* map = table.Map(s);
  return map == nullptr || OverlapCheck(s, map);
}

bool SgPartitionTable::OverlapCheck(u32 s, const u32* map) const {
  const u32 dev = m_scheme.m_dev_blocks;
  const u32 tables[2] = {map[dev - 1], map[dev - 2]};
  // One report per socket: the first partition that meets a table fails it.
  bool reported = false;
  for (u32 i = 0; i < qmp::kPartitions && !reported; ++i)
    if (m_view.Used(i) &&
        !bbm::TableOverlapCheck(m_scheme, s, tables, 2, map, m_start[i], m_length[i], &reported))
      return false;
  return true;
}

bool SgPartitionTable::Layout(SgBbtTable& table) const {
  table.MapsClear();
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
    if (!MapSocket(s, table.Map(s))) return false;
  table.Build();
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
    if (!OverlapCheck(table, s)) return false;
  return true;
}

int MixedTablesInfo(BadBlockMgr& scheme, u8* info, const u8* bb_info, u32 found_page,
                    const u32 found_block[BadBlockMgr::MAX_SOCKET_NUM], bool* no_socket_left) {
  if (info == nullptr || found_page == kUnmapped || bb_info == nullptr) return 0;
  FlashProgAPI* api = scheme.m_flashapi_p;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || found_block[s] != 0) continue;
    char line[100];
    std::snprintf(line, sizeof line, "Fresh and Reprogram devices are mixed %x", (unsigned)found_page);
    api->EventLogPost(line);
    if (api->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0x4242, 1) == 0) *no_socket_left = true;
  }
  std::memcpy(info, bb_info, scheme.m_dev_blocks);
  return 1;
}

}  // namespace sgbbt
