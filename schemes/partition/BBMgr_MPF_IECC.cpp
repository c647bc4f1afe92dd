#include "schemes/partition/BBMgr_MPF_IECC.h"

#include "platform/FlashProgAPI.h"

BadBlockMgr* BBMgr_MPF_IECC::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_MPF_IECC>(p);
}

BBMgr_MPF_IECC::~BBMgr_MPF_IECC() {
  m_dwBlockMap.Free();
  m_pSpecialBBMark.Free();
}

qmp::QmpPartitionTable BBMgr_MPF_IECC::Table() {
  return qmp::QmpPartitionTable(*this, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength,
                                m_dwPartitionSize, kMpfIeccFile);
}

gmpf::PartitionRules BBMgr_MPF_IECC::Rules() {
  return gmpf::PartitionRules(Table(), m_dwBadBlocksInPartition, m_dwBlockMap, max_partitions,
                              m_szLogBuf);
}

void BBMgr_MPF_IECC::Initialize() {
  alg_debug = 1;
  m_flashapi_p->SpecialFeatureGet("Debug Messages in Eventlog", &alg_debug);
  m_dwIntEccStartBlock = 0;
  m_flashapi_p->SpecialFeatureGet("Internal ECC Starting Block #", &m_dwIntEccStartBlock);
  // The mark settings are checked before anything is set up; the table is
  // built from them once, by the first Initialize.
  gmpf::MarkSettings marks;
  if (!m_pSpecialBBMark && !Rules().MarkSettingsRead(marks)) return;
  Rules().Post("BBMgr_MPF_IECC was built on %s %s  Int. ECC Block# :%d dbg:%d", __DATE__,
               __TIME__, (int)m_dwIntEccStartBlock, (int)alg_debug);

  BadBlockMgr::Initialize();

  qmp::SettingNamesFill(m_SettingNames, qmp::kQmpFormats, 1, m_pszStartSF, m_pszEndSF,
                        m_pszLengthSF);
  if (!Rules().PartitionsRead(m_pszStartSF, m_pszEndSF, m_pszLengthSF)) return;
  Rules().JobMapSelect(gmpf::PartitionRules::kNone);
  m_flashapi_p->BlockFlagsApply();
  Table().MapsAlloc(m_dwBlockMap);
  if (!m_pSpecialBBMark) Rules().MarkTableBuild(m_pSpecialBBMark, marks);
}

void BBMgr_MPF_IECC::BlockNumTranslate(u32 logical, u32 phys[4]) {
  Rules().Translate(logical, phys);
}

bool BBMgr_MPF_IECC::MapBlocks() {
  bool left = true;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (!Rules().MapSocket(s, gmpf::PartitionRules::kNone)) left = false;
  return left;
}

int BBMgr_MPF_IECC::BadBlocksReadNotify() {
  const int r = BadBlockMgr::BadBlocksReadNotify();
  if (r != 0) return r;
  if (!MapBlocks()) return 1;
  Rules().Listing(true);
  return 0;
}

int BBMgr_MPF_IECC::BB_TableQueryPage(int idx, int& blk, int& page) {
  return gmpf::PartitionRules::TablePageQuery(m_dev_blocks, idx, blk, page);
}
