#include "schemes/bbt/BBMgr_GMPF_NFC_IMX28_BBT.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ecc/bch.h"
#include "ecc/bits.h"
#include "ecc/crc.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = kGmpfNfcImx28File;
const char* const kMallocFailed = "Malloc is not successful.";
const u8 kDbbt[4] = {0x44, 0x42, 0x42, 0x54};  // "DBBT"

// BCH layout of a generated page.
const u32 kMeta = 10;
const u32 kUnitData = 512;
const u32 kCodeBytes = 13;
const u32 kUnitStride = kUnitData + kCodeBytes;  // 525
const u32 kUnit0Covered = kMeta + kUnitData;      // 522

// The boot ROM codec's work areas: two table areas, three polynomial areas.
const u32 kTableAreaBytes[BBMgr_GMPF_NFC_IMX28_BBT::kTableAreas] = {32768, 32768, 43268, 43268, 43268};
const char* const kTableAreaText[BBMgr_GMPF_NFC_IMX28_BBT::kTableAreas] = {
    "Malloc for index_of is not successful.", "Malloc for alpah_to is not successful.",
    "Malloc for TG is not successful.", "Malloc for TGR_Temp is not successful.",
    "Malloc for TGR is not successful."};
const u32 kDataBitsBytes = 32764;
const u32 kUnitAreaBytes = 32768;

// FCB page: checksum of 16 .. 523 at 12 .. 15, one parity byte per data
// byte 12 .. 523 from 524 on.
const u32 kFcbSumAt = 12;
const u32 kFcbDataAt = 16;
const u32 kFcbParityData = 12;
const u32 kFcbParityAt = 524;
const u32 kFcbParityBytes = 512;

// The expected code bytes of the DBBT header's last unit.
const u8 kLastUnitHead[3] = {0x92, 0x2A, 0xBD};
const u8 kLastUnitTail[3] = {0x22, 0x28, 0x92};

u32 Bit(u8 c, int i) { return (c >> i) & 1u; }

// The five parity bits of an FCB data byte.
u8 FcbParity(u8 c) {
  const u32 p0 = Bit(c, 6) ^ Bit(c, 5) ^ Bit(c, 3) ^ Bit(c, 2);
  const u32 p1 = Bit(c, 7) ^ Bit(c, 5) ^ Bit(c, 4) ^ Bit(c, 2) ^ Bit(c, 1);
  const u32 p2 = Bit(c, 7) ^ Bit(c, 6) ^ Bit(c, 5) ^ Bit(c, 1) ^ Bit(c, 0);
  const u32 p3 = Bit(c, 7) ^ Bit(c, 4) ^ Bit(c, 3) ^ Bit(c, 0);
  const u32 p4 = Bit(c, 6) ^ Bit(c, 4) ^ Bit(c, 3) ^ Bit(c, 2) ^ Bit(c, 1) ^ Bit(c, 0);
  return (u8)(p0 | p1 << 1 | p2 << 2 | p3 << 3 | p4 << 4);
}

}  // namespace

BadBlockMgr* BBMgr_GMPF_NFC_IMX28_BBT::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_GMPF_NFC_IMX28_BBT>(p);
}

BBMgr_GMPF_NFC_IMX28_BBT::~BBMgr_GMPF_NFC_IMX28_BBT() {
  u32 mask = 0x40;
  if (m_pDataBits) mask |= 1;
  for (u32 k = 0; k < kTableAreas; ++k)
    if (m_pTableArea[k]) mask |= 1u << (k + 1);
  for (u32 k = 0; k < kTableAreas; ++k) m_pTableArea[k].Free();
  m_pDataBits.Free();
  for (u32 k = 0; k < kUnitAreas; ++k) m_pDataP[k].Free();
  m_pPageBuf.Free();
  m_pDbbtHeaderPage.Free();
  m_pDbbtListPage.Free();
  m_pDbbtImagePage.Free();
  m_pTableBBInfo.Free();
  m_dwBlockMap.Free();
  m_pSpecialBBMark.Free();
  if (m_flashapi_p != nullptr) Post("IMX28 dtor %x", (unsigned)mask);
}

void BBMgr_GMPF_NFC_IMX28_BBT::Post(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(m_szLogBuf, sizeof m_szLogBuf, fmt, ap);
  va_end(ap);
  LogPost(m_szLogBuf);
}

qmp::QmpPartitionTable BBMgr_GMPF_NFC_IMX28_BBT::Table() {
  return qmp::QmpPartitionTable(*this, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength,
                                m_dwPartitionSize, kFile);
}

gmpf::PartitionRules BBMgr_GMPF_NFC_IMX28_BBT::Rules() {
  return gmpf::PartitionRules(Table(), m_dwBadBlocksInPartition, m_dwBlockMap, m_dwMaxPartitions,
                              m_szLogBuf);
}

void BBMgr_GMPF_NFC_IMX28_BBT::SwapEndianBuff(u8* buf, u32 n) { ecc::SwapEndianBuff(buf, n, 2); }

void BBMgr_GMPF_NFC_IMX28_BBT::Flexmemcpy(u8* dst, const u16* src, u32 n, u32 width) {
  if (width == 0) width = m_dev_word_size * 8;
  if (n == 0) n = m_page_sz_words;
  if (!bbm::BusWordsToBytes(dst, reinterpret_cast<const u8*>(src), n, width))
    Raise(553, __LINE__, kFile, "Flexmemcpy Error\n");
}

void BBMgr_GMPF_NFC_IMX28_BBT::BCH_8bits_m13(const u8* data, u8* out, int flag) {
  ecc::Imx28Code(flag ? data : data - kMeta, flag ? kUnitData : kUnit0Covered, out);
}

u32 BBMgr_GMPF_NFC_IMX28_BBT::Units() const {
  const u32 units = m_page_sz_bytes / kUnitData;
  u32 fit = 0;
  while (fit < units && kUnit0Covered + kUnitStride * fit + kCodeBytes <= m_page_sz_bytes) ++fit;
  return fit;
}

void BBMgr_GMPF_NFC_IMX28_BBT::UnitCodesAdd(u8* page) const {
  for (u32 j = 0; j < Units(); ++j)
    BCH_8bits_m13(page + kMeta + kUnitStride * j, page + kUnit0Covered + kUnitStride * j, (int)j);
}

bool BBMgr_GMPF_NFC_IMX28_BBT::Listed(u32 s, u32 b) const {
  for (u32 k = 0; k < m_num_listed[s]; ++k)
    if (m_bad_list_p[s][k].blk == b) return true;
  return false;
}

// ---- Initialize ----

void BBMgr_GMPF_NFC_IMX28_BBT::SignatureRead() {
  std::memset(m_abChipIdSignature, 0xFF, sizeof m_abChipIdSignature);
  const char* text = nullptr;
  if (!m_flashapi_p->SpecialFeatureTextGet("SIGNATURE", &text) || text == nullptr) return;
  const u8* sig = reinterpret_cast<const u8*>(text);
  // A shorter value is copied as far as it goes; FF fills the rest.
  std::memcpy(m_abChipIdSignature, sig, strnlen(text, kSignatureBytes));
  if (m_abChipIdSignature[0] != 0xFF)
    Post("BBMgr_CHIP_ID Signature found blk#: %d  %x %x %x...%x", (int)m_dwChipIdBlock,
         m_abChipIdSignature[0], m_abChipIdSignature[1], m_abChipIdSignature[2],
         m_abChipIdSignature[30]);
  m_flashapi_p->MemFree(const_cast<char*>(text));
  if (m_dwChipIdProgramming != 0) m_dwChipIdProgramming = 2;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::SettingsRead(gmpf::MarkSettings& marks) {
  FlashProgAPI* api = m_flashapi_p;
  api->SpecialFeatureGet("Debug Messages in Eventlog", &m_dwDebugLevel);
  api->SpecialFeatureGet("iMX FW Starting Block #", &m_dwFwStartBlock);
  api->SpecialFeatureGet("iMX DBBT Create?", &m_dwDbbtCreate);
  api->SpecialFeatureGet("iMX FCB Copies", &m_dwFcbCopies);
  api->SpecialFeatureGet("iMX DBBT Copies (if enabled)", &m_dwDbbtCopies);
  api->SpecialFeatureGet("iMX DBBT last partition included in DBBT", &m_dwDbbtLastPartition);
  api->SpecialFeatureGet("ChipID-Programming", &m_dwChipIdProgramming);
  api->SpecialFeatureGet("ChipID-Sector", &m_dwChipIdBlock);
  // The boot area and the named blocks must lie inside the device.
  bbm::SettingRangeCheck(api, "iMX FCB Copies", m_dwFcbCopies, 0, m_dwFwStartBlock, __LINE__, kFile);
  bbm::SettingRangeCheck(api, "iMX FW Starting Block #", m_dwFwStartBlock, 0, m_dev_blocks, __LINE__,
                         kFile);
  bbm::SettingRangeCheck(api, "iMX DBBT last partition included in DBBT", m_dwDbbtLastPartition, 0,
                         kPartitions, __LINE__, kFile);
  if (m_dwChipIdProgramming != 0)
    bbm::SettingRangeCheck(api, "ChipID-Sector", m_dwChipIdBlock, 0, m_dev_blocks - 1, __LINE__, kFile);
  return Rules().MarkSettingsRead(marks);
}

bool BBMgr_GMPF_NFC_IMX28_BBT::CodecAreasTake() {
  if (m_bBchReady) return true;
  // Both table areas and the three polynomial areas, then the second table
  // area and the first two polynomial areas go back.
  for (u32 k = 0; k < kTableAreas; ++k)
    if (!m_pTableArea[k].Alloc(m_flashapi_p, kTableAreaBytes[k], kTableAreaText[k], __LINE__, kFile))
      return false;
  for (u32 k = 1; k < 4; ++k) m_pTableArea[k].Free();
  if (!m_pDataBits.Alloc(m_flashapi_p, kDataBitsBytes, "Malloc for dataBits is not successful.", __LINE__,
                         kFile))
    return false;
  for (u32 k = 0; k < kUnitAreas; ++k)
    if (!m_pDataP[k].Alloc(m_flashapi_p, kUnitAreaBytes, "Malloc for dataP[j] is not successful.", __LINE__,
                           kFile))
      return false;
  Init_BCH_8bits_m13();
  m_bBchReady = true;
  return true;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::PartitionsRead() {
  const u32 dev = m_dev_blocks;
  for (u32 i = 0; i < kPartitions; ++i) {
    SFValueGetPrivate(m_pszStartSF[i], &m_dwPartitionStart[i], __LINE__, kFile);
    SFValueGetPrivate(m_pszEndSF[i], &m_dwPartitionEnd[i], __LINE__, kFile);
    SFValueGetPrivate(m_pszLengthSF[i], &m_dwPartitionLength[i], __LINE__, kFile);
    const u32 start = m_dwPartitionStart[i], end = m_dwPartitionEnd[i], len = m_dwPartitionLength[i];
    m_dwPartitionSize[i] = end - start + 1;
    if (end == qmp::kUnused) continue;
    const char* text = nullptr;
    if (end >= dev) {
      Post("Partition Table Error: Partition End Address exceeds device size %x  %d %d ", (unsigned)i, (int)dev,
           (int)end);
      text = "Partition End Address exceeds device size.";
    } else if (end < start) {
      Post("Partition Table Error: Partition Start address exceeds end address %x  %d %d %d", (unsigned)i,
           (int)dev, (int)start, (int)end);
      text = "Partition Start address exceeds end address.";
    } else if (m_dwPartitionSize[i] < len) {
      Post("Partition Table Error: Partition length exceeds partition size %x  %d %d %d", (unsigned)i,
           (int)dev, (int)start, (int)end);
      text = "Partition length exceeds partition size.";
    } else if (i > 0 && start <= m_dwPartitionEnd[i - 1]) {
      text = "Partition overlap.";
    }
    if (text != nullptr) {
      Raise(553, __LINE__, kFile, text);
      return false;
    }
  }
  m_dwMaxPartitions = 0;
  for (u32 i = 0; i < kPartitions; ++i)
    if (m_dwPartitionStart[i] != qmp::kUnused) m_dwMaxPartitions = (s32)i + 1;
  if (m_dwDbbtLastPartition != 0) m_dwDbbtLastBlock = m_dwPartitionEnd[m_dwDbbtLastPartition - 1];
  return true;
}

void BBMgr_GMPF_NFC_IMX28_BBT::Initialize() {
  gmpf::MarkSettings marks;
  if (!SettingsRead(marks)) return;
  SignatureRead();
  Post("BBMgr_IMX28_BBT built on %s %s - FW Blk:%d FCB:%x DBBT:%x %x %d %d dbg:%d", __DATE__, __TIME__,
       (int)m_dwFwStartBlock, (unsigned)m_dwFcbCopies, (unsigned)m_dwDbbtCopies, (unsigned)m_dwDbbtCreate,
       (int)m_dwChipIdProgramming, (int)m_dwChipIdBlock, (int)m_dwDebugLevel);
  BadBlockMgr::Initialize();
  if (!CodecAreasTake()) return;

  const u32 bytes = m_page_sz_bytes;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_pPageBuf[s] && !m_pPageBuf[s].Alloc(m_flashapi_p, bytes, kMallocFailed, __LINE__, kFile)) return;
    if (!m_pDbbtHeaderPage[s] &&
        !m_pDbbtHeaderPage[s].Alloc(m_flashapi_p, bytes, kMallocFailed, __LINE__, kFile))
      return;
    if (!m_pDbbtListPage[s] && !m_pDbbtListPage[s].Alloc(m_flashapi_p, bytes, kMallocFailed, __LINE__, kFile))
      return;
  }
  if (!m_pDbbtImagePage && !m_pDbbtImagePage.Alloc(m_flashapi_p, bytes, kMallocFailed, __LINE__, kFile, 0))
    return;

  if (m_dwDbbtCreate != 0) {
    const u64 off = (u64)m_dwFcbCopies * m_pages_per_blk * bytes;
    dbgprintf("BBMgr_GMPF_NFC_IMX28_BBT::Initialize: loading %d bytes from offset %08X\n", (int)bytes,
              (unsigned)off);
    u8* dst = m_pDbbtImagePage.get();
    if (off > 0xFFFFFFFFu || m_flashapi_p->ImageBufGet((u32)off, &dst, bytes) < bytes) {
      Raise(553, __LINE__, kFile, "ImageBufGet failed");
      return;
    }
    if (std::memcmp(m_pDbbtImagePage.get() + 14, kDbbt, sizeof kDbbt) != 0) {
      Raise(553, __LINE__, kFile, "Image: DBBT signature incorrect");
      return;
    }
  }

  if (!m_pTableBBInfo && !m_pTableBBInfo.Alloc(m_flashapi_p, m_dev_blocks, kMallocFailed, __LINE__, kFile, 0))
    return;

  qmp::SettingNamesFill(m_SettingNames, qmp::kQmpFormats, 1, m_pszStartSF, m_pszEndSF, m_pszLengthSF);
  if (!PartitionsRead()) return;

  if (m_dwChipIdProgramming != 0) {
    m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_dwChipIdBlock, true);
    Post("iMX28 - Enabled CHIP_ID Block: %d", (int)m_dwChipIdBlock);
    m_flashapi_p->BlockFlagsApply();
  }
  Table().MapsAlloc(m_dwBlockMap);
  if (!m_pSpecialBBMark) Rules().MarkTableBuild(m_pSpecialBBMark, marks);
}

// ---- maps ----

bool BBMgr_GMPF_NFC_IMX28_BBT::MapBlocks() {
  once = 0;
  programming = false;
  qmp::QmpPartitionTable t = Table();
  bool left = true;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_dwBlockMap[s].get();
    if (map == nullptr) continue;
    for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = b;
    for (u32 p = 0; p < kPartitions; ++p) m_dwBadBlocksInPartition[s][p] = 0;
    for (s32 p = 0; p < m_dwMaxPartitions; ++p) {
      if (!t.Used((u32)p)) continue;
      const u32 count = t.BadCount(s, (u32)p);
      m_dwBadBlocksInPartition[s][p] = count;
      // The boot-area partitions need one good block; the others room for
      // their data.
      const bool boot = p < 2;
      const bool short_of = boot ? count >= t.Size((u32)p) : count > t.Size((u32)p) - t.Length((u32)p);
      if (short_of &&
          !t.ShortReport(s, (u32)p,
                         boot ? "Not enough good blocks in partition %d on DUT%d \n" : qmp::kNotEnoughDut))
        left = false;
      const bool in_place = p == 0 || (p == 1 && m_dwDbbtCreate != 0);
      if (!in_place) {
        t.Walk(s, (u32)p, map);
        continue;
      }
      if (m_dwDebugLevel == 0) continue;
      for (u32 k = 0; k < m_num_listed[s]; ++k) {
        const u32 b = m_bad_list_p[s][k].blk;
        if (b < t.Start((u32)p) || b > t.End((u32)p)) continue;
        Post("BB found & ignored for Skt: %d P: %d i:%d LogB:%5d Map2:%5d EndP:%5d", (int)(4 - s), (int)p,
             (int)(k + 1), (int)b, (int)b, (int)t.End((u32)p));
      }
    }
  }
  return left;
}

u32 BBMgr_GMPF_NFC_IMX28_BBT::DbbtEntries(u32 s) const {
  u32 n = 0;
  for (u32 k = 0; k < m_num_listed[s]; ++k)
    if (m_dwDbbtLastBlock == 0 || m_bad_list_p[s][k].blk <= m_dwDbbtLastBlock) ++n;
  return n;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() {
  const u32 t0 = rtos::UsClock();
  const u32 bytes = m_page_sz_bytes;
  bool left = true;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_bDbbtRefused[s] = false;
    u8* head = m_pDbbtHeaderPage[s].get();
    u8* list = m_pDbbtListPage[s].get();
    if (head == nullptr || list == nullptr) continue;
    const u32 n = DbbtEntries(s);
    // The entries must stay inside the first unit's data.
    if (n > kMaxListed) {
      Post("DBBT list too long (%d blocks) on DUT%d", (int)n, (int)SocketNumChange(s + 1));
      m_bDbbtRefused[s] = true;
      if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) left = false;
      continue;
    }
    std::memcpy(head, m_pDbbtImagePage.get(), bytes);
    if (std::memcmp(head + 14, kDbbt, sizeof kDbbt) != 0) {
      Raise(552, __LINE__, kFile, "DBBT->ECC Signature error!");
      return false;
    }
    st_le32(head + 22, n);
    st_le32(head + 26, 4 * n / 2048 + 1);
    ecc::Imx28Checksum(head, head + 10, 14, (int)(kUnit0Covered - 14));
    UnitCodesAdd(head);
    const u32 units = Units();
    const u8* last = units > 0 ? head + kUnit0Covered + kUnitStride * (units - 1) : nullptr;
    if (once++ == 0 && last != nullptr)
      Post("DBBT Page:%d Added CRC: %2X %2X %2X %2X,  ECC: %2X%2X%2X%2X  %2X%2X%2X%2X  %2X%2X%2X%2X %2X ", 0,
           head[10], head[11], head[12], head[13], last[0], last[1], last[2], last[3], last[4], last[5], last[6],
           last[7], last[8], last[9], last[10], last[11], last[12]);
    if (last == nullptr || std::memcmp(last, kLastUnitHead, 3) != 0 || std::memcmp(last + 10, kLastUnitTail, 3) != 0) {
      Raise(552, __LINE__, kFile, "DBBT->ECC Generation error!");
      return false;
    }
    if (m_dev_word_size == 2) SwapEndianBuff(head, bytes);

    std::memset(list, 0, bytes);
    std::memset(list + 1, 0xFF, 9);
    if (m_mainarea_sz_bytes < bytes) list[m_mainarea_sz_bytes] = 0xFF;
    st_le32(list + 14, n);
    u32 k = 0;
    for (u32 e = 0; e < m_num_listed[s] && k < n; ++e) {
      const u32 b = m_bad_list_p[s][e].blk;
      if (m_dwDbbtLastBlock != 0 && b > m_dwDbbtLastBlock) continue;
      st_le32(list + 18 + 4 * k++, b);
    }
    UnitCodesAdd(list);
    if (m_dev_word_size == 2) SwapEndianBuff(list, bytes);
  }
  dbgprintf("BBMgr_GMPF_NFC_IMX28_BBT::CreateDBBTPage() took %04d ms\n", (int)((rtos::UsClock() - t0) / 1000));
  return left;
}

void BBMgr_GMPF_NFC_IMX28_BBT::PrintMappedBlocks(u32 s) {
  if (!m_dwBlockMap[s]) return;
  for (u32 k = 0; k < m_num_listed[s]; ++k) {
    const u32 b = m_bad_list_p[s][k].blk;
    if (b >= m_dev_blocks) continue;
    const u32 to = m_dwBlockMap[s][b];
    if (to != b)
      Post("SKT:%d, Blocks mapped %d --> %d", (int)(4 - s), (int)b, (int)to);
    else if (m_dwDebugLevel >= 2)
      Post("SKT:%d, Blocks mapped %d --> Not used", (int)(4 - s), (int)b);
  }
}

int BBMgr_GMPF_NFC_IMX28_BBT::BadBlocksReadNotify() {
  if (m_bNoSocketLeft) return 1;
  if (BadBlockMgr::BadBlocksReadNotify() != 0) return 1;
  if (!MapBlocks()) return 1;
  if (m_dwDbbtCreate != 0 && !CreateDBBTPage()) return 1;
  gmpf::PartitionRules rules = Rules();
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = MAX_SOCKET_NUM; s-- > 0;) {
    if (!(active & (1u << s))) continue;
    for (s32 p = 0; p < m_dwMaxPartitions; ++p) rules.PartitionLine(s, (u32)p);
  }
  for (u32 s = MAX_SOCKET_NUM; s-- > 0;) PrintMappedBlocks(s);
  return 0;
}

// ---- translation and page data ----

void BBMgr_GMPF_NFC_IMX28_BBT::BlockNumTranslate(u32 logical, u32 phys[4]) { Rules().Translate(logical, phys); }

bool BBMgr_GMPF_NFC_IMX28_BBT::NoData(u32 s, u32 blk) const {
  if (!m_dwBlockMap[s] || blk >= m_dev_blocks) return false;
  const u32 to = m_dwBlockMap[s][blk];
  if (to == blk) return Listed(s, blk);
  // A skip-mapped block past the partition's data whose block lies past its
  // End would land on the next partition's blocks.
  for (s32 p = 0; p < m_dwMaxPartitions; ++p) {
    const u32 start = m_dwPartitionStart[p];
    if (start == qmp::kUnused || blk < start || blk > m_dwPartitionEnd[p]) continue;
    return blk - start >= m_dwPartitionLength[p] && to > m_dwPartitionEnd[p];
  }
  return false;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::FcbCheck(const u8* page, u32 blk, u32 page_no) {
  if (page == nullptr || m_page_sz_bytes < kFcbParityAt + kFcbParityBytes) return true;
  u8 sum[4];
  ecc::Imx28Checksum(page, sum, (int)kFcbDataAt, (int)(kFcbParityAt - kFcbDataAt));
  char line[160];
  for (int l = 0; l < ecc::Imx28LineCount((int)m_dwDebugLevel, (int)(kFcbParityAt - kFcbDataAt)); ++l)
    if (ecc::Imx28Line(line, sizeof line, l, page, m_page_sz_bytes, (int)kFcbDataAt,
                       (int)(kFcbParityAt - kFcbDataAt), sum) > 0)
      LogPost(line);
  if (std::memcmp(sum, page + kFcbSumAt, 4) != 0) return true;
  programming = true;
  Post("FCB  Blk:%d P:%d S:%x ChkSum32: %X%X%X%X recalculated & matched image.", (int)blk, (int)page_no,
       (unsigned)m_page_sz_bytes, sum[0], sum[1], sum[2], sum[3]);
  for (u32 d = 0; d < kFcbParityBytes; ++d) {
    const u8 want = FcbParity(page[kFcbParityData + d]);
    if (page[kFcbParityAt + d] == want) continue;
    Post("FCB  Blk:%d P:%d S:%x ECC: %X <-> %X does not match image!", (int)blk, (int)page_no,
         (unsigned)m_page_sz_bytes, page[kFcbParityAt + d], want);
    Raise(552, __LINE__, kFile, "FCB ECC error in Image!");
    return false;
  }
  Post("FCB  Blk:%d P:%d S:%x ECC-SED: recalculated & Verified with image.", (int)blk, (int)page_no,
       (unsigned)m_page_sz_bytes);
  return true;
}

void BBMgr_GMPF_NFC_IMX28_BBT::ChipIdPages(u32 blk, u32 page, const u8* window, u8* data[4]) {
  const u32 bytes = m_page_sz_bytes;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  const bool overlay = !(m_abChipIdSignature[0] == 0xFF && m_abChipIdSignature[1] == 0xFF);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || !m_pPageBuf[s] || data[s] == nullptr) continue;
    u8* buf = m_pPageBuf[s].get();
    std::memcpy(buf, window, bytes);
    if (overlay) std::memcpy(buf, m_abChipIdSignature, kSignatureBytes);
    bool blank = true;
    for (u32 i = 0; i < kSignatureBytes; ++i) blank = blank && buf[i] == 0xFF;
    if (!blank) {
      const u8 first[4] = {buf[0], buf[1], buf[2], buf[3]};
      std::memmove(buf + kMeta, buf, kSignatureBytes);
      std::memset(buf, 0xFF, kMeta);
      UnitCodesAdd(buf);
      Post("CHIP-ID - Blk:%d P:%d - Relocated to offset %d  %2X %2X %2X %2X", (int)blk, (int)page, (int)kMeta,
           first[0], first[1], first[2], first[3]);
      const u32 units = Units();
      static const u8 kNone[kCodeBytes] = {};
      const u8* c = units > 0 ? buf + kUnit0Covered + kUnitStride * (units - 1) : kNone;
      const u8* d = buf + kMeta;
      Post("CID B:%d P:%d d: %2X%2X%2X%2X %2X%2X%2X%2X  %2X%2X%2X%2X  crc: %2X%2X%2X%2X %2X%2X%2X%2X  "
           "%2X%2X%2X%2X %2X ",
           (int)blk, (int)page, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7], d[8], d[9], d[10], d[11], c[0],
           c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], c[9], c[10], c[11], c[12]);
    }
    if (m_dev_word_size == 2) SwapEndianBuff(buf, bytes);
    data[s] = buf;
  }
}

void BBMgr_GMPF_NFC_IMX28_BBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                           ImagePageInfo& impi) {
  // The chip-ID block's page is the window's page of that block, as for
  // every block: the host's windows hold whole blocks.
  const bool chip_id = m_dwChipIdProgramming != 0 && blk == m_dwChipIdBlock;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  const u8* window = data[0];

  if (blk < m_dwFwStartBlock) {
    if (blk < m_dwFcbCopies) {
      if (blk == 0 && page == 0 && !FcbCheck(data[0], blk, page)) return;
    } else if (m_dwDbbtCreate != 0 && (page == 0 || page == 4)) {
      mode = DATA_MODE_PER_SOCKET;
      for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
        bbm::HostArray<u8>& p = page == 0 ? m_pDbbtHeaderPage[s] : m_pDbbtListPage[s];
        data[s] = m_bDbbtRefused[s] ? nullptr : p.get();
      }
    }
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (!Listed(s, blk)) continue;
      mode = DATA_MODE_PER_SOCKET;
      data[s] = nullptr;
      if (m_dwDebugLevel != 0 && page == 0)
        Post("PageDataGet-Device bad block igored DUT %x block: %x", (unsigned)(4 - s), (unsigned)blk);
    }
    return;
  }

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!NoData(s, blk)) continue;
    mode = DATA_MODE_PER_SOCKET;
    data[s] = nullptr;
  }
  if (chip_id && page == 0 && programming && window != nullptr) {
    mode = DATA_MODE_PER_SOCKET;
    ChipIdPages(blk, page, window, data);
  }
}

// ---- the table read-back ----

int BBMgr_GMPF_NFC_IMX28_BBT::BB_InitialHandleBBMark() {
  m_iDbbtFound = -1;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    m_dwDbbtCount[s] = 0;
    m_dwDbbtListCount[s] = qmp::kUnused;
    m_bDbbtHeader[s] = m_bDbbtList[s] = false;
  }
  if (m_pTableBBInfo) std::memset(m_pTableBBInfo.get(), 0, m_dev_blocks);
  m_bNoSocketLeft = false;
  return 1;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableQueryPage(int idx, int& blk, int& page) {
  if (idx < 0 || idx >= kTablePages) return 0;
  blk = 4 + idx / 4;
  page = idx % 5;
  if (m_dwDebugLevel > 2) Post("TableQuery  pI, bchkI, pchkI  %d %d %d", idx, blk, page);
  return 1;
}

bool BBMgr_GMPF_NFC_IMX28_BBT::ListRead(u32 s, const u8* page, int idx) {
  u8* info = m_pTableBBInfo.get();
  const u32 n = m_dwDbbtListCount[s], v = m_dwDbbtCount[s];
  // The generated form first, then the form with 16-bit entries from byte 8.
  const bool generated = n != qmp::kUnused && ld_le32(page + 10) == 0 && ld_le32(page + 14) == n;
  // A counted list's entries (four bytes apart from byte 8) must all lie in
  // the page: a count running past it is no list.
  const bool counted = !generated && v != 0 && page[4] == v && 8 + 4 * v <= m_page_sz_bytes;
  if (m_dwDebugLevel > 1)
    Post("Searching DBBT table-      Dut %d  indx: %d  count: %x adr:0x0 BB Count: %x %x %x %x ", (int)(4 - s), idx,
         (unsigned)v, page[4], page[5], page[6], page[7]);
  if (!generated && !counted) return false;
  const u32 count = generated ? n : v;
  Post("DBBT-Table found in Dut: %d  indx: %d  BB Count: %x", (int)(4 - s), idx, (unsigned)count);
  for (u32 k = 0; k < count; ++k) {
    const u32 b = generated ? ld_le32(page + 18 + 4 * k) : page[8 + 4 * k] + 256u * page[9 + 4 * k];
    if (m_dwDebugLevel > 1)
      Post("  Tables here: DUT:  %x %x BB-cnt %d   BB-Blk#: %d %d", (unsigned)(4 - s), (unsigned)s, (int)count,
           (int)k, (int)b);
    if (b < m_dev_blocks) info[b] |= (u8)(1u << s);
  }
  return true;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_TableAnalyzeResult(int idx, u16** data) {
  if (m_dwDebugLevel != 0 && idx == 0)
    Post("Searching DBBT pageindex:#%d MaxBlk#:%d Psize:%X", idx, (int)kTablePages, (unsigned)m_page_size);
  if (m_dwDebugLevel > 2 && idx < 10)
    Post("Searching DBBT pageindex:#%d MaxBlk#:%x Psize:%X", idx, (unsigned)m_dev_blocks, (unsigned)m_page_size);
  if (idx < 0 || idx >= kTablePages) return 0;
  const u32 bytes = m_page_sz_bytes;
  // The list's entries reach byte 18 + 4 x 126 = 522 at most.
  if (bytes < kUnit0Covered || !m_pTableBBInfo) return 1;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || data[s] == nullptr || !m_pPageBuf[s] || m_bDbbtList[s]) continue;
    u8* page = m_pPageBuf[s].get();
    Flexmemcpy(page, data[s], 0, 0);
    BBMgr_SwapEndian(page, bytes, nullptr, 0);
    if (m_dwDebugLevel > 1)
      Post("Dut:%d Indx:%d, p_size:%x Active_dut:%x dut:%x, Adr:%x data: %x %x %x %x", (int)(4 - s), idx,
           (unsigned)m_page_size, (unsigned)active, (unsigned)s, 14u, page[14], page[15], page[16], page[17]);
    if (!m_bDbbtHeader[s]) {
      if (std::memcmp(page + 14, kDbbt, sizeof kDbbt) != 0) continue;
      m_bDbbtHeader[s] = true;
      const u32 n = ld_le32(page + 22);
      m_dwDbbtListCount[s] = n <= kMaxListed ? n : qmp::kUnused;
      m_dwDbbtCount[s] = page[18];
      m_iDbbtFound += 1;
      if (m_dwDebugLevel != 0 && idx < 5)
        Post("DBBT-Signature found-      Dut:%d  indx:%d  Adr: %x BB Countt: %x", (int)(4 - s), idx, 0x12u,
             page[18]);
      continue;
    }
    if (ListRead(s, page, idx)) m_bDbbtList[s] = true;
  }
  return 1;
}

int BBMgr_GMPF_NFC_IMX28_BBT::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr || !m_pTableBBInfo) return 0;
  bool any = false;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) any = any || m_bDbbtList[s];
  if (!any) return 0;
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!(active & (1u << s)) || m_bDbbtList[s]) continue;
    Post("Fresh and Reprogram devices are mixed  skt:%x badDUT:%x %x", (unsigned)(4 - s), (unsigned)(1u << s),
         (unsigned)m_iDbbtFound);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0x4242, 1) == 0) m_bNoSocketLeft = true;
  }
  std::memcpy(info, m_pTableBBInfo.get(), m_dev_blocks);
  return 1;
}
