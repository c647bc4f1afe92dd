// BBMgr_Skip_ECC_BL: "Skip ECC BL": the sixteen-partition QMP layout (no
// special mark table, no page check, "SKT %d") whose first image page, the
// target's boot loader, is rewritten for every socket:
//
//   main   0..7   image bytes
//          8..39  boot record: low byte of the physical block of image
//                 blocks 1..32 on that socket (FF: not mapped)
//          40..   image bytes
//   spare  4j, 4j+1, 4j+2 = ecc2, ecc1, ecc3 of main bytes 256j..256j+255
//          (SmartMedia code, j = 0..7), 4j+3 and 32.. = FF
//
// Pages need at least 2048 main and 32 spare bytes.
#pragma once
#include "schemes/partition/QmpPlainDescriptor.h"

inline constexpr char kSkipEccBlFile[] = "..\\BBMgr_Skip_ECC_BL";

class BBMgr_Skip_ECC_BL : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;
  enum { kRecordBytes = 34, kRecordOffset = 8, kRecordOnPage = 32, kUnits = 8 };

  template <class... A>
  explicit BBMgr_Skip_ECC_BL(A... a) : QmpSchemeBody(kDescriptor, a...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_ECC_BL() override;

  bbm::HostArraySet<u8> m_pBootRecord;
  bbm::HostArraySet<u8> m_pBootPage;

 private:
  void RecordsBuild();
};
