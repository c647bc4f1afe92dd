#include "schemes/partition/BBMgr_QMP_v21_En_with_BB_Limitation.h"

#include <cstdio>

#include "platform/FlashProgAPI.h"

const qmp::QmpDescriptor BBMgr_QMP_v21_En_with_BB_Limitation::kDescriptor = {
    kQmpBblFile,
    "BBMgr_QMP_v21_En_with_BB_Limitation: dtor\n",
    {"BBL Partition %d Start", "BBL Partition %d End",
     "BBL Partition %d Maximum Num of BB Allowed"},
    false,
    qmp::kNotEnoughDut,
    false,
    qmp::MARK_V21,
    {},
    {},
    0,
    true,
    EntryCheck,
    LimitCheck,
    true};

BadBlockMgr* BBMgr_QMP_v21_En_with_BB_Limitation::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_QMP_v21_En_with_BB_Limitation>(p);
}

bool BBMgr_QMP_v21_En_with_BB_Limitation::EntryCheck(const qmp::QmpPartitionTable& t, u32 i) {
  if (!t.Used(i)) return true;
  auto& m = static_cast<BBMgr_QMP_v21_En_with_BB_Limitation&>(t.Scheme());
  char text[qmp::kLogBufSize] = "";
  const int n = (int)(i + 1);
  const u32 maximum = t.Length(i);  // read where the QMP table reads Length
  if (t.End(i) == qmp::kUnused)
    std::snprintf(text, sizeof text, "Missing parameter: BBL Partition %d End", n);
  else if (maximum == qmp::kUnused)
    std::snprintf(text, sizeof text,
                  "Missing parameter: BBL Partition %d Maximum Num of BB Allowed", n);
  else if (t.End(i) < t.Start(i))
    std::snprintf(text, sizeof text, "Partition Start address exceeds end address.");
  else if (maximum > t.Size(i))
    std::snprintf(text, sizeof text,
                  "Parameter out of range: BBL Partition %d Maximum Num of BB Allowed", n);
  if (text[0] != '\0') {
    t.Raise553(text);
    return false;
  }
  m.m_dwMaxBadBlocks[i] = maximum;
  m.m_dwPartitionLength[i] = t.Size(i) - maximum;
  return qmp::QmpPartitionTable::QmpLimitsCheck(t, i);
}

bool BBMgr_QMP_v21_En_with_BB_Limitation::LimitCheck(const qmp::QmpPartitionTable& t, u32 s, u32 i,
                                                     u32 count) {
  auto& m = static_cast<BBMgr_QMP_v21_En_with_BB_Limitation&>(t.Scheme());
  if (count <= m.m_dwMaxBadBlocks[i]) return true;
  char line[qmp::kLogBufSize] = "";
  std::snprintf(line, sizeof line,
                "Actual numbers of BB are over max number of BB allowed in the Special Area  %d on "
                "DUT%d \n",
                (int)(i + 1), (int)SocketNumChange(s + 1));
  m.m_flashapi_p->EventLogPost(line);
  m.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1);
  t.Raise553(
      "the Actual numbers of BB are greater than max number of BB allowed in the BB Partition.");
  return false;
}
