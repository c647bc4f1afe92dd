// BBMgr_EMP_SDKR2A: mark table 3, 3, 0, 0, 0, 3, 15 on both bus widths, in
// an allocation of 9 codes. A bad block 0 is reported twice: by the base
// check and by the MBBS line here.
#include "schemes/skip/BBMgr_EMP_SDKR2A.h"

#include "ecc/bits.h"
#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kEmpSdkr2aFile;
const u32 kEntries = 9;
}  // namespace

BadBlockMgr* BBMgr_EMP_SDKR2A::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_EMP_SDKR2A>(p);
}

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A() {
  m_pSpecialBBMark.Free();
  dbgprintf("BBMgr_EMP_SDKR2A:\tdtor\n");
}

void BBMgr_EMP_SDKR2A::Initialize() {
  BadBlockMgr::Initialize();
  if (!m_pSpecialBBMark.Create(m_flashapi_p, kEntries, __LINE__, kFile)) return;
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    Raise(553, __LINE__, kFile, "device\tdata width specified niether 16\tnor\t8!?");
    return;
  }
  static const u16 kCodes[7] = {
      skipfamily::BBMARK_CODE_LOW_AND, skipfamily::BBMARK_CODE_LOW_AND,
      skipfamily::BBMARK_CODE_SKIP,    skipfamily::BBMARK_CODE_SKIP,
      skipfamily::BBMARK_CODE_SKIP,    skipfamily::BBMARK_CODE_LOW_AND,
      skipfamily::BBMARK_CODE_END};
  for (u32 i = 0; i < 7; ++i) m_pSpecialBBMark[i] = kCodes[i];
}

int BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (u32 i = 0; i < m_num_listed[s]; ++i) {
      const u32 blk = m_bad_list_p[s][i].blk;
      char text[40] = "";
      if (blk == 0)
        TextAppend(text, sizeof text, "\tMBBS block of DUT%d\tis bad\n", (int)(s + 1));
      else if (blk == 1)
        TextAppend(text, sizeof text, "\tIFBS block of DUT%d\tis bad\n", (int)(s + 1));
      else
        continue;
      LogPost(text);
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 0) == 0) result = 1;
    }
  }
  return result;
}

void BBMgr_EMP_SDKR2A::SwapBuff(unsigned char* buf, unsigned long n) {
  ecc::SwapPairsCopy(buf, buf, (size_t)(n & ~1ul));
}

void BBMgr_EMP_SDKR2A::LLCalculateECC512(const unsigned char* data, unsigned char* out) {
  ecc::StdCode512(data, out, true);
}
