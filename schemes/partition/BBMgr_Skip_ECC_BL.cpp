#include "schemes/partition/BBMgr_Skip_ECC_BL.h"

#include <cstring>

#include "ecc/free_functions.h"

const qmp::QmpDescriptor BBMgr_Skip_ECC_BL::kDescriptor =
    qmp::PlainQmpDescriptor(kSkipEccBlFile, "BBMgr_Skip_ECC_BL: dtor\n", qmp::kNotEnoughSkt);

namespace {
const char* const kMallocFailed = "Malloc is not successful.";
const u32 kUnitBytes = 256;
}  // namespace

BadBlockMgr* BBMgr_Skip_ECC_BL::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_ECC_BL>(p);
}

// The body's destructor then writes the descriptor's line and frees the maps.
BBMgr_Skip_ECC_BL::~BBMgr_Skip_ECC_BL() {
  m_pBootRecord.Free();
  m_pBootPage.Free();
}

void BBMgr_Skip_ECC_BL::Initialize() {
  // The eight code units cover main bytes 0..2047 and spare bytes 0..31.
  if (m_mainarea_sz_bytes < kUnits * kUnitBytes || m_spare_sz_bytes < 4 * kUnits) {
    Raise(552, __LINE__, kSkipEccBlFile,
          "Skip ECC BL needs pages of at least 2048 main and 32 spare bytes");
    return;
  }
  QmpSchemeBody::Initialize();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pBootRecord[s] && m_pBootRecord[s].Alloc(m_flashapi_p, kRecordBytes, kMallocFailed,
                                                    __LINE__, kSkipEccBlFile, 0xFF) == nullptr)
      return;
    if (!m_pBootPage[s] && m_pBootPage[s].Alloc(m_flashapi_p, m_pagebuf_sz_bytes + 100,
                                                kMallocFailed, __LINE__, kSkipEccBlFile,
                                                0xFF) == nullptr)
      return;
  }
}

void BBMgr_Skip_ECC_BL::RecordsBuild() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* record = m_pBootRecord[s].get();
    const u32* map = m_pdwBlockMap[s].get();
    if (record == nullptr || map == nullptr) continue;
    for (u32 i = 0; i < kRecordBytes; ++i)
      record[i] = i + 1 < m_dev_blocks ? (u8)(map[i + 1] & 0xFF) : 0xFF;
  }
}

int BBMgr_Skip_ECC_BL::BadBlocksReadNotify() {
  const int result = QmpSchemeBody::BadBlocksReadNotify();
  RecordsBuild();
  return result;
}

void BBMgr_Skip_ECC_BL::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                    ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (blk != 0 || page != 0 || data[0] == nullptr) return;
  const u8* image = data[0];
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* out = m_pBootPage[s].get();
    if (out == nullptr || !m_pBootRecord[s]) {
      data[s] = nullptr;
      continue;
    }
    std::memset(out, 0xFF, m_pagebuf_sz_bytes);
    std::memcpy(out, image, m_mainarea_sz_bytes);
    std::memcpy(out + kRecordOffset, m_pBootRecord[s].get(), kRecordOnPage);
    u8* spare = out + m_mainarea_sz_bytes;
    for (u32 j = 0; j < kUnits; ++j) {
      u8 ecc1 = 0, ecc2 = 0, ecc3 = 0;
      SmartMediaEcc21(out + kUnitBytes * j, &ecc1, &ecc2, &ecc3);
      spare[4 * j] = ecc2;
      spare[4 * j + 1] = ecc1;
      spare[4 * j + 2] = ecc3;
    }
    data[s] = out;
  }
}
