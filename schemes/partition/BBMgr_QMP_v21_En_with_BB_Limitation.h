// BBMgr_QMP_v21_En_with_BB_Limitation: "QMP v21 En with BB Limitation": the
// QMP layout on the settings "BBL Partition N Start" / "End" / "Maximum Num
// of BB Allowed" (read optionally; absent entries are unused).
//
//   partition  Start ............................ End
//              | data: Size - maximum blocks | reserve: maximum blocks |
//
// A socket with more listed bad blocks in a partition than its maximum is
// reported and the scan ends with an error. The 64-code mark table of the
// counted tables; after the QMP deselection a further pass keeps only the
// data ranges (a 17th BlockFlagsApply).
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kQmpBblFile[] = "..\\BBMgr_QMP_v21_En_with_BB_Limitation";

class BBMgr_QMP_v21_En_with_BB_Limitation : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_QMP_v21_En_with_BB_Limitation(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // Per partition: the most listed bad blocks it allows; its last blocks.
  u32 m_dwMaxBadBlocks[qmp::kPartitions] = {};

 private:
  // The BBL entry rules, then the QMP limits on the data length.
  static bool EntryCheck(const qmp::QmpPartitionTable& t, u32 i);
  // More listed bad blocks than the maximum: the line, the socket report,
  // and the error that ends the scan.
  static bool LimitCheck(const qmp::QmpPartitionTable& t, u32 s, u32 i, u32 count);
};
