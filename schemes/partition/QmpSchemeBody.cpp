// QmpSchemeBody: Initialize reads the table, takes the blocks without data
// out of the job, takes the maps and builds the mark table; each power-up
// builds the maps.
//
//   partitions {0, 19, 18} {20, 39, 18} {40, 63, 20} on 64 blocks:
//   program map  0..17 | 18 19 out | 20..37 | 38 39 out | 40..59 | 60..63 out
#include "schemes/partition/QmpSchemeBody.h"

#include <cstdio>

#include "platform/rtos.h"

namespace qmp {

template <u32 N>
QmpSchemeBody<N>::~QmpSchemeBody() {
  dbgprintf("%s", m_desc.dtor_line);
  m_pdwBlockMap.Free();
  m_pSpecialBBMark.Free();
  m_pBlankPage.Free();
}

template <u32 N>
void QmpSchemeBody<N>::BlankPageTake() {
  // Runs from the constructor, so a refused take is not reported here; the handle stays empty and
  // TableRead raises 553 for it.
  if (m_desc.blank_page) m_pBlankPage.Take(m_flashapi_p, m_page_sz_bytes, 0xFF);
}

template <u32 N>
void QmpSchemeBody<N>::Initialize() {
  // JobSet counts on checked entries: a raised read or an unused entry 0 ends here, before blocks
  // are deselected or maps taken.
  if (TableRead()) JobSet();
}

template <u32 N>
bool QmpSchemeBody<N>::TableRead() {
  QmpPartitionTable t = Table();
  if (m_desc.blank_page && !m_pBlankPage) {
    t.Raise553("Malloc is not successful.");
    return false;
  }
  BadBlockMgr::Initialize();
  const EntryCheck check =
      m_desc.entry_check != nullptr ? m_desc.entry_check : QmpPartitionTable::QmpLimitsCheck;
  char first_start[SettingNameStore::kNameMax];
  if (m_desc.names_formatted) {
    if (!t.ReadFormatted(m_desc.names, 1, N, check)) return false;
    // These members fill no name table, so the name of partition 1 is formatted again for the text
    // of UsedPartitionCheck.
    std::snprintf(first_start, sizeof first_start, m_desc.names.start, 1);
  } else {
    SettingNamesFill(m_names, m_desc.names, 1, m_pszStartSF, m_pszEndSF, m_pszLengthSF);
    const u32 count = N < kPartitions ? N : kPartitions;  // the fixed names are sixteen
    if (!t.Read(m_pszStartSF, m_pszEndSF, m_pszLengthSF, count, check, m_desc.optional_reads))
      return false;
    std::snprintf(first_start, sizeof first_start, "%s", m_pszStartSF[0]);
  }
  return t.UsedPartitionCheck(first_start);
}

template <u32 N>
void QmpSchemeBody<N>::JobSet() {
  QmpPartitionTable t = Table();
  t.Deselect(m_dwUnusedBlocks, m_desc.ubi_walk);
  if (m_desc.keep_data_pass) t.KeepDataRanges(0);
  t.MapsAlloc(m_pdwBlockMap);
  // A refused page size leaves with the maps taken but no mark table.
  if (m_desc.page_check && !t.PageSizeCheck()) return;
  // Page and spare sizes are held in bus words: 1024 words of 2 bytes give 2048 main bytes, for
  // which MARK_BY_PAGE takes 64 entries. An 8192-byte page matches none of its three sizes and
  // uses the spare byte count.
  const u32 main_bytes = m_page_size * m_dev_word_size;
  const u32 spare_bytes = m_spare_sz_words * m_dev_word_size;
  switch (m_desc.mark) {
    case MARK_BY_SPARE:
      t.MarkTableBuild(m_pSpecialBBMark, spare_bytes);
      break;
    case MARK_BY_PAGE:
      t.MarkTableBuild(m_pSpecialBBMark, main_bytes == 512    ? 16
                                         : main_bytes == 2048 ? 64
                                         : main_bytes == 4096 ? 224
                                                              : spare_bytes);
      break;
    case MARK_64:
      t.MarkTableBuild(m_pSpecialBBMark, 64);
      break;
    case MARK_FIXED:
      t.MarkTableFixed(m_pSpecialBBMark, m_desc.fixed8, m_desc.fixed16);
      break;
    case MARK_V21:
      // The true argument halves the mark position on a 16-bit bus: position 10 marks entry 5.
      t.MarkTableV21(m_pSpecialBBMark, true);
      break;
    case MARK_NONE:
      break;
  }
}

template <u32 N>
void QmpSchemeBody<N>::BlockNumTranslate(u32 logical, u32 phys[4]) {
  MapTranslate(*this, m_pdwBlockMap, logical, phys, m_desc.file);
}

template <u32 N>
int QmpSchemeBody<N>::BadBlocksReadNotify() {
  // The maps are built from the bad-block lists, so the base goes first; its nonzero result is
  // passed on and no map is rebuilt.
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return MapBlocks() ? 0 : 1;
}

template <u32 N>
bool QmpSchemeBody<N>::MapBlocks() {
  QmpPartitionTable t = Table();
  // While m_dwNoFailFrom is kUnused it exempts no partition, since a used Start is never
  // 0xFFFFFFFF.
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!t.MapSocket(s, m_pdwBlockMap[s].get(), m_dwBadBlocksInPartition[s], m_desc.wording,
                     m_desc.count_check, m_desc.ubi_walk, m_dwNoFailFrom))
      return false;
  return true;
}

// The template bodies are visible only in this file, so another N needs its own instantiation here
// or it fails to link.
template class QmpSchemeBody<16>;
template class QmpSchemeBody<256>;

}  // namespace qmp
