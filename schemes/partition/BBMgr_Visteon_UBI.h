// BBMgr_Visteon_UBI: "BBM_Visteon_UBI": the 256-partition layout of
// "BBM_Visteon" for images whose upper partitions hold UBI volumes. From
// "MTD1 Start block" on, a partition short of good blocks does not fail the
// socket: its last image blocks, those whose block would fall past the
// partition's End, stay unmapped there and their pages are not written on
// that socket. Below it (and everywhere when the setting is absent) a short
// partition fails the socket as in the QMP layout. The page check accepts
// 512, 2048, 4096 and 8192 main bytes.
//
//   partition {40, 49, 9}, MTD1 40, bad 42 and 44 on the socket:
//   image   40 41 42 43 44 45 46 47 | 48
//   block   40 41 43 45 46 47 48 49 | -- (unmapped: written elsewhere only)
#pragma once
#include "schemes/partition/QmpSchemeBody.h"

inline constexpr char kVisteonUbiFile[] = "..\\BBMgr_Visteon_UBI";

class BBMgr_Visteon_UBI : public qmp::QmpSchemeBody<256> {
 public:
  static const qmp::QmpDescriptor kDescriptor;

  template <class... A>
  explicit BBMgr_Visteon_UBI(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // The body's Initialize, then the four optional MTD start blocks.
  void Initialize() override;
  // Past the device or the block: error 40 (no text); otherwise the image
  // page, sat out (null, per-socket mode) by each socket that has the block
  // unmapped.
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;

  u32 m_MTD1_StartBLK = qmp::kUnused;
  u32 m_MTD2_StartBLK = qmp::kUnused;
  u32 m_MTD3_StartBLK = qmp::kUnused;
  u32 m_MTD4_StartBLK = qmp::kUnused;
};
