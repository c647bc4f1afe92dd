// BBMgr_GenericMPF: Initialize reads and checks the table, leaves only the
// partitions' data blocks in the program map, takes the maps and the mark
// table; each power-up builds the maps.
//
//   partitions {0, 19, 18} {20, 39, 18} {40, 63, 20} on 64 blocks:
//   program map  0..17 | 18 19 out | 20..37 | 38 39 out | 40..59 | 60..63 out
//   socket list {5, 17}: logical 0..4 -> 0..4, 5..15 -> 6..16, 16..19 -> 18..21
#include "schemes/partition/BBMgr_GenericMPF.h"

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = kGenericMPFFile;

// The mark table, the same on both buses: spare bytes (8-bit bus) or
// spare words (16-bit bus) 0 and 5 carry the factory mark, then the end code.
const qmp::FixedMarks kMarks = {7, 2, {0, 5, 0}};

}  // namespace

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GenericMPF>(p);
}

BBMgr_GenericMPF::~BBMgr_GenericMPF() {
  dbgprintf("BBMgr_GenericMPF: dtor\n");
  m_pdwBlockMap.Free();
  m_pSpecialBBMark.Free();
}

void BBMgr_GenericMPF::Initialize() {
  BadBlockMgr::Initialize();
  char line[qmp::kLogBufSize] = "";
  TextAppend(line, sizeof line, "Generic Multiple Partition was built on %s %s", __DATE__,
             __TIME__);
  LogPost(line);

  qmp::SettingNamesFill(m_names, qmp::kQmpFormats, 1, m_pszStartSF, m_pszEndSF, m_pszLengthSF);
  qmp::QmpPartitionTable t = Table();
  if (!t.Read(m_pszStartSF, m_pszEndSF, m_pszLengthSF, qmp::kPartitions, nullptr)) return;

  // One series: every block out, then the data blocks back in.
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, m_dev_blocks, false);
  if (!DataBlocksSelect()) return;
  m_flashapi_p->BlockFlagsApply();

  t.MapsAlloc(m_pdwBlockMap);
  t.MarkTableFixed(m_pSpecialBBMark, kMarks, kMarks);  // a later Initialize keeps the first
}

bool BBMgr_GenericMPF::DataBlocksSelect() {
  qmp::QmpPartitionTable t = Table();
  for (u32 i = 0; i < qmp::kPartitions; ++i) {
    if (!t.Used(i)) continue;
    const u32 start = t.Start(i), end = t.End(i), length = t.Length(i);
    const u32 data_end = start + length;
    const char* text = nullptr;
    if ((s32)start < 0 || start > m_dev_blocks)
      text = "Partition Start Address is invalid value.";
    else if ((s32)data_end < 0 || data_end > m_dev_blocks)
      text = "Partition Length is invalid value.";
    else if (length > 0 && (end < start || (u64)length > (u64)end - start + 1))
      // The data would run past End: those blocks would be selected but
      // mapped by no partition, and written in place.
      text = "Partition length exceeds partition size.";
    if (text != nullptr) {
      t.Raise553(text);
      return false;
    }
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, start, length, true);
  }
  return true;
}

void BBMgr_GenericMPF::BlockNumTranslate(u32 logical, u32 phys[4]) {
  qmp::MapTranslate(*this, m_pdwBlockMap, logical, phys, kFile);
}

int BBMgr_GenericMPF::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return MapBlocks() ? 0 : 1;
}

bool BBMgr_GenericMPF::MapBlocks() {
  qmp::QmpPartitionTable t = Table();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!t.MapSocket(s, m_pdwBlockMap[s].get(), m_dwBadBlocksInPartition[s], qmp::kNotEnoughDut))
      return false;
  return true;
}
