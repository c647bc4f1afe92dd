// The job set-up: Initialize reads the engine's settings (special features),
// sets up the hardware layer, has the registry construct the chosen
// bad-block scheme, decides on Super-Boost and tells the operator in the
// event log how the job is set up. InitAPIParams fills the sequencer's
// parameter record.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

// The source name errors carry.
static const char kFile[] = "StdNandInit";

bool StdNand::bDisable_SB = false;
u16 StdNand::default_BBmark_16bitsmallpage[SPECIAL_BBMARK_CODES] = {2, 0, 0, 0, 0, 0, 15};
const char* StdNand::strSFVerfiyAfterProg = "Verify After Programming";
const char* StdNand::strSFVerfiyLevel = "Verify Level";

namespace {

// Codes of the special mark table (whole word, high byte, low byte): the
// even code of a compare under mask, or 0 for a mask with no code.
u16 EvenCodeForMask(u16 mask) {
  switch (mask) {
    case 0x0000: return 2;
    case 0xFF00: return 4;
    case 0x00FF: return 6;
    default: return 0;
  }
}

}  // namespace

bool StdNand::Setting(const char* name, u32* value) {
  return m_FlashProgAPI_p->SpecialFeatureGet(name, value);
}

void StdNand::EvtLog(const char* fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  m_FlashProgAPI_p->EventLogPost(line);
}

void* StdNand::HostAlloc(u32 bytes, const char* text) {
  void* p = m_FlashProgAPI_p->MemAlloc(bytes);
  if (!p) Raise(553, __LINE__, kFile, text);
  return p;
}

void StdNand::SetUpHardwareLayer() {
  if (m_nand_api_p->SpeedUpInstalled()) {
    NAND_API_PARMS parms;
    InitAPIParams(&parms);
    m_nand_api_p->SetFPGADefaults();
    m_nand_api_p->SM_InitNandParameters(&parms);
  }
  m_nand_api_p->InitPins(m_pinCE, m_pinWE, m_pinOE, m_pinALE, m_pinCLE);
}

u32 StdNand::NumDies() const {
  return ((m_DevParms_p->mode_flags & MODEF_DIES_M1) >> MODEF_DIES_M1_SHIFT) + 1;
}

void StdNand::Initialize() {
  dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
  if (!m_FlashProgAPI_p) {
    // No host: nothing can be read or raised through it.
    ExcErrorMsg(553, __LINE__, kFile, "Initialization failed");
    return;
  }

  if (!m_PrimaryBadBlockInfo_p)
    m_PrimaryBadBlockInfo_p =
        (u8*)HostAlloc(m_DevBlocks, "No enough memory m_PrimaryBadBlockInfo_p");
  if (!m_SecondaryBadBlockInfo_p)
    m_SecondaryBadBlockInfo_p =
        (u8*)HostAlloc(m_DevBlocks, "No enough memory m_SecondaryBadBlockInfo_p");

  KVAlgorithm::Initialize();

  // The address style decides every command's address cycles; a style the
  // engine cannot address with must not get as far as a job.
  if (m_AleStyle > 7) Raise(552, __LINE__, kFile, "m_AleStyle invalid");

  if (!m_nand_api_p) m_nand_api_p = NANDHardwareAPI::CreateObj();
  if (!m_nand_api_p || m_nand_api_p->Initialize(m_FlashProgAPI_p, m_bCeSwitch) != 0) {
    Raise(552, __LINE__, kFile, "NandAPI initialize failed");
    return;
  }

  ReadMarkSettings();
  dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n",
            (int)m_BlkBadMax, (int)m_BadBlkmarkOffset, (unsigned)m_BBMarkCompMask);

  const u32 exp = (m_DevParms_p->reset_flags & RSTF_BUSYPOLL_EXP) >> RSTF_BUSYPOLL_EXP_SHIFT;
  m_uSdelayBusyPoll = 50 * ((1u << exp) - 1);
  dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", (int)m_uSdelayBusyPoll);

  SetUpHardwareLayer();

  BadBlockMgr::GetAllBBSchemes();
  if (!m_bb_mgr_p) {
    BadBlockMgr::BB_SCHEME_PARAMS params;
    params.dev_blocks = m_DevBlocks;
    params.img_blocks = m_ImgBlocks;
    params.pages_per_blk = m_PagesPerBlk;
    params.blk_bad_max = m_BlkBadMax;
    params.mainarea_sz = m_MainAreaWords;
    params.spare_sz = m_SpareWords;
    params.flashapi_p = m_FlashProgAPI_p;
    params.dev_width = m_DevParms_p->data_width;
    params.die_avail_start = (u32)m_DieAvailStart;
    params.die_data_start = (u32)m_DieDataStart;
    params.die_avail_end = (u32)m_DieAvailEnd;
    params.die_data_end = (u32)m_DieDataEnd;
    params.dev_avail_size = (u32)m_DevAvailSize;
    m_bb_mgr_p = BadBlockMgr::Construct(&params, m_BBTypeSFName);
    if (m_bb_mgr_p) {
      const u32 offset = m_bb_mgr_p->GetBadBlockMarkOffset();
      if (offset) m_BadBlkmarkOffset = offset & 0xFF;
      m_bb_mgr_p->Initialize();
      m_bb_mgr_p->NewImageDataNotify();
      m_bInitialized = true;
    }
  }
  if (!m_bInitialized) {
    Raise(553, __LINE__, kFile, "Initialization failed");
    return;
  }

  m_FlashProgAPI_p->SystemStringGet(SYSTEM_STRING_RESERVED_19);  // asked for, not used

  ReadErrorBitSettings();

  u32 v;
  if (Setting("Force OTP Blank Check", &v)) {
    m_bForceOtpBlankCheck = v != 0;
    if (m_bForceOtpBlankCheck) dbgprintf("Force OTP Blank Check Enabled \n");
  }
  m_BBType = 1;
  if (Setting("Bad block handling type", &v)) {
    m_BBType = v;
    if (v == 0)
      dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");
  }
  if (Setting("Fill00 to Initial BB", &v)) {
    m_bFill00InitialBB = v != 0;
    if (m_bFill00InitialBB) {
      if (m_FlashProgAPI_p->JobTypeGet() != 1)
        Raise(553, __LINE__, kFile, "\"Fill00 to Initial BB\" can only be used in Program Job");
      dbgprintf(
          "For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }
  }
  for (int n = 0; n < 4; ++n)
    m_DataRegs[n] = hw::At<u16>(m_FlashProgAPI_p->HwResourceGet((HW_RES_E)(HW_RES_DUT_DATA_1 + n)));

  m_ReadyBit = 0x40;
  const u32 bus = m_DevParms_p->bus_flags;
  if (bus & BUSF_READY_BIT_SEL) {
    m_ReadyBit = (u16)(1u << ((bus & BUSF_READY_BIT_MASK) >> BUSF_READY_BIT_SHIFT));
    dbgprintf("Ready Bit status is 0x%X\n", (unsigned)m_ReadyBit);
  }

  ReadVerifySettings();

  if (!m_MarkBadBuf) m_MarkBadBuf = (u8*)HostAlloc(m_PageBytes, "No enough memory m_MarkBadBuf");
  memset(m_MarkBadBuf, 0xFF, m_PageBytes);

  ReadFreePageSettings();
  ReadBBDetection();
  MakeDieTable();

  dbgprintf("bad block detection is #%d\n", (int)m_BBDetection);
  dbgprintf("StdNand::Initialize DieNumber = #%d\n", (int)NumDies());
  const u32 mode = m_DevParms_p->mode_flags;
  if (mode & SUBTRACT_STARTBLK) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
  if (mode & MODEF_FORCE_STD) dbgprintf("Force KEGII to use std mode\n");
  if (m_PageBytes % 4)
    dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", (int)m_PageBytes);

  if (m_bb_mgr_p->BBMDisturbBlankCheck())
    dbgprintf(
        "BBMDisturbBlankCheck return true, Please note it might not work properly while "
        "multi-die supportted!\n");

  const u32 pre = m_bb_mgr_p->GetNumBlocksPreProg();
  if (pre > 0) {
    if (m_PreProgFlags_p) {
      m_FlashProgAPI_p->MemFree(m_PreProgFlags_p);
      m_PreProgFlags_p = nullptr;
    }
    m_PreProgFlags_p = (u8*)HostAlloc(pre + 5, "No enough memory m_PreProgFlags_p");
    memset(m_PreProgFlags_p, 0, pre + 5);
    dbgprintf("#%d blocks needs to be pre-programmed!\n", (int)pre);
  }

  m_FlashProgAPI_p->EventLogPost("While an addressed error report, The address is formatted as:\n");
  m_FlashProgAPI_p->EventLogPost(
      "BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

  if (Setting("forcely close safety ID check", &v)) {
    m_bSafetyIdCheckOff = v != 0;
    if (m_bSafetyIdCheckOff)
      m_FlashProgAPI_p->EventLogPost(
          "safety ID check(what is designed to make sure the chip is properly working while "
          "detect BB) had been forcely closed, NOT recommend!\n");
  }
  if (Setting("Hardware ECC", &v)) m_bHardwareEcc = v == 1;

  GateSuperBoost();
  ReadExtraIds();
}

// Settings 1-3: the bad-block limit and where and how the mark is compared.
void StdNand::ReadMarkSettings() {
  u32 v;
  if (Setting("BB: max allowed", &v) && v < m_DevBlocks) m_BlkBadMax = v;

  // The default special mark table serves 16-bit small-page devices only.
  const bool small16 = m_DataWidth == 16 && m_MainAreaWords < 1024;
  u16* table = default_BBmark_16bitsmallpage;
  if (Setting("BB: mark position", &v) && v < m_SpareWords) {
    m_BadBlkmarkOffset = v;
    if (small16) {
      for (int i = 0; i < 32; ++i) table[i] = 0;
      table[32] = 15;
      // The table walks the first 32 spare words; a mark beyond them has no code.
      if (v < 32) table[v] = 2;
    }
  }
  if (Setting("BB: mark mask", &v) && v != 0xFFFF && m_DataWidth > 8 &&
      !m_bUse8BitBadBlockMarking) {
    m_BBMarkCompMask = (u16)v;
    const u16 even = EvenCodeForMask(m_BBMarkCompMask);
    if (small16 && even) {
      for (int i = 0; i < 32; ++i) {
        if (table[i] == 2 || table[i] == 4 || table[i] == 6)
          table[i] = even;
        else if (table[i] == 1 || table[i] == 3 || table[i] == 5)
          table[i] = (u16)(even - 1);
      }
    }
  }
}

// Settings 4-6 and the limits of the bit-error allowance.
void StdNand::ReadErrorBitSettings() {
  u32 v;
  m_bCheckImageBBMark = true;
  if (Setting("Check BB Marker In DataFile", &v) && v == 0) m_bCheckImageBBMark = false;
  if (Setting("Error bits allowed in one page", &v)) {
    m_ErrBitsPerPage = v;
    m_ErrBitsPerPageSetting = v;
    EvtLog("Error bits allowed in one page=#%d", (int)v);
  }
  if (Setting("Error bits allowed per chip", &v) && v != 0) {
    m_ErrBitsPerChip = v;
    EvtLog("Error bits allowed per chip=#%d", (int)v);
  }

  const u16 fpga = m_nand_api_p->m_FPGAVersion;
  if (m_ErrBitsPerPageSetting > 14 && fpga != 0xF116 && fpga != 0xF117)
    Raise(553, __LINE__, kFile, "Error bits allowed per page exceeds maximum of 14");
  if (m_ErrBitsPerPageSetting > 254) {
    if (m_nand_api_p->m_ErrBitsPerSector)
      m_FlashProgAPI_p->EventLogPost("We don't check SF <Error bits allowed in one page>");
    else
      Raise(553, __LINE__, kFile, "Error bits allowed per page exceeds maximum of 254");
  }
}

// Settings 10 and 11.
void StdNand::ReadVerifySettings() {
  char text[96];
  u32 v;
  if (Setting(strSFVerfiyAfterProg, &v)) {
    EvtLog("%s=%d", strSFVerfiyAfterProg, (int)v);
    if (v > 1) {
      snprintf(text, sizeof text, "Unexpected setting for %s", strSFVerfiyAfterProg);
      Raise(553, __LINE__, kFile, text);
    }
    m_bVerifyAfterProg = v == 1;
  }
  if (Setting(strSFVerfiyLevel, &v)) {
    EvtLog("%s=%d", strSFVerfiyLevel, (int)v);
    switch (v) {
      case 10: m_VerifyStride = 10; break;
      case 25: m_VerifyStride = 4; break;
      case 50: m_VerifyStride = 2; break;
      case 100: m_VerifyStride = 1; break;
      default:
        snprintf(text, sizeof text, "Unexpected setting for %s", strSFVerfiyLevel);
        Raise(553, __LINE__, kFile, text);
    }
  }
}

// Settings 12 and 13, with the free-page tables they need.
void StdNand::ReadFreePageSettings() {
  u32 v;
  if (Setting("Skip Free Pages", &v)) m_bSkipFreePages = v != 0;
  if (Setting("Skip Last Free Space", &v)) m_bSkipLastFreeSpace = v != 0;
  if (!m_bSkipFreePages && !m_bSkipLastFreeSpace) return;

  if (m_bSkipFreePages)
    dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
  if (m_bSkipLastFreeSpace)
    dbgprintf(
        "Within a block, The last Free spaces which all pages are filled with all 0xFF will "
        "skip programming\n");
  // One bit per image page, rounded up to whole bytes.
  const u32 bitmap_bytes = (m_ImgBlocks * m_PagesPerBlk + 7) / 8;
  if (!m_pPageFreeStatus)
    m_pPageFreeStatus = (u8*)HostAlloc(bitmap_bytes, "No enough space for m_pPageFreeStatus");
  if (!m_pBlockLastFreeSpaceBgnPage)
    m_pBlockLastFreeSpaceBgnPage =
        (u16*)HostAlloc(m_ImgBlocks * 2, "No enough space for m_pBlockLastFreeSpaceBgnPage");
  memset(m_pPageFreeStatus, 0, bitmap_bytes);
  memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, m_ImgBlocks * 2);
}

// Setting 14: the scheme's own bad-block detection style.
void StdNand::ReadBBDetection() {
  u32 v;
  if (Setting("bad block detection", &v)) m_BBDetection = v;
  m_BBMarkStyle = BBMARK_DEFAULT;
  if (!m_BBDetection) return;

  m_BBMarkStyle = (u32)m_bb_mgr_p->BB_QueryStyle();
  m_FlashProgAPI_p->EventLogPost(
      "WARNNING! Use BBM specified BB mark style, this should normally only be for "
      "RE-PROGRAMMING!\n");
  m_FlashProgAPI_p->EventLogPost("Please NOT insert programmed chips and blank chips together!\n");
  switch (m_BBMarkStyle) {
    case BBMARK_DEFAULT:
      m_FlashProgAPI_p->EventLogPost("BBM Use BBMARK_DEFAULT BB mark style\n");
      if (m_DevParms_p->mode_flags & MODEF_BBMARK_ZERO_BAD)
        m_FlashProgAPI_p->EventLogPost(
            "value 0x00 of BB mark means bad block, otherwise good block\n");
      break;
    case BBMARK_PAGECHECK:
      m_FlashProgAPI_p->EventLogPost("BBM Use BBMARK_PAGECHECK BB mark style\n");
      break;
    case BBMARK_TABLE:
      m_FlashProgAPI_p->EventLogPost("BBM Use BBMARK_TABLE BB mark style\n");
      break;
    default:
      Raise(553, __LINE__, kFile, "Error: Unknown BB MARK STYLE");
  }
}

// The die table: the records' own, or one die over the whole device.
void StdNand::MakeDieTable() {
  if (m_DieInfo_p) return;
  if (NumDies() > 1) {
    Raise(553, __LINE__, kFile, "Error: No die info while die numbers > 1");
    return;
  }
  m_OneDie = NandDieInfo();
  m_OneDie.device_id = m_DevParms_p->device_id;
  m_OneDie.pin_ce = m_pinCE;
  m_OneDie.first_blk = 0;
  m_OneDie.last_blk = m_DevBlocks - 1;
  m_DieInfo_p = &m_OneDie;
}

// Rules Super-Boost out for the rest of the module's life when a setting or
// the device needs what streaming cannot do.
void StdNand::GateSuperBoost() {
  if (m_bSkipFreePages || m_bSkipLastFreeSpace) {
    m_FlashProgAPI_p->EventLogPost("Disable SB as Skip Free Pages enabled.\n");
    bDisable_SB = true;
  }
  const u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
  for (u32 b = 0; b < blocks; ++b) {
    if (m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_PROGRAM, (u32)(b + m_HostBlkOffset)) &&
        QueryExpOnChipECCState((int)b)) {
      m_FlashProgAPI_p->EventLogPost("Disable SB as On-Chip ECC enabled.\n");
      bDisable_SB = true;
      break;
    }
  }
  if (NumDies() > 1) {
    m_FlashProgAPI_p->EventLogPost("Disable SB as Multi-Dies not supported yet\n");
    bDisable_SB = true;
  }
  u32 v;
  if (Setting("Disable Super-Boost", &v) && v != 0) {
    m_FlashProgAPI_p->EventLogPost("Disable SB as special feature disabled it\n");
    bDisable_SB = true;
  }
  if (IsSupported(AlgorithmTypes::ALG_SUPPORT_SUPER_BOOST, nullptr)) {
    m_FlashProgAPI_p->EventLogPost(
        "WARNNING: Super-Boost can't fully support checking BB mark within data file\n");
    m_FlashProgAPI_p->EventLogPost(
        "Super-Boost can be disabled via speical feature [Disable Super-Boost]\n");
  }
}

// Settings 18 and 19: extra ID words for the ID check.
void StdNand::ReadExtraIds() {
  u32 v;
  if (!Setting("extra ID: check extra IDs", &v)) return;
  m_NumExtraIds = v >= 1 && v <= MAX_EXTRA_IDS ? v : 0;
  char text[128];
  snprintf(text, sizeof text, "check #%d extra IDs: ", (int)m_NumExtraIds);
  for (u32 n = 1; n <= m_NumExtraIds; ++n) {
    char name[40];
    snprintf(name, sizeof name, "extra ID: %dth ID value", (int)n);
    u32 id = 0xFFFF;
    Setting(name, &id);
    m_ExtraIds[n - 1] = (u16)id;
    const size_t len = strlen(text);
    snprintf(text + len, sizeof text - len, "_0x%X", (unsigned)m_ExtraIds[n - 1]);
  }
  if (m_NumExtraIds > 0) m_FlashProgAPI_p->EventLogPost(text);
}

void StdNand::InitAPIParams(NAND_API_PARMS* parms) {
  *parms = NAND_API_PARMS();
  parms->PageSize = m_MainAreaWords + m_SpareWords;
  switch (m_AleStyle) {
    case 0: parms->NumAddrBytes = 3; break;
    case 1: case 2: case 4: parms->NumAddrBytes = 4; break;
    case 3: case 5: case 6: case 7: parms->NumAddrBytes = 5; break;
    default: Raise(552, __LINE__, kFile, "m_AleStyle invalid");
  }
  parms->TwoByteReadCmd = (m_DevParms_p->bus_flags & (BUSF_LARGE_PAGE | BUSF_LARGE_PAGE_X)) != 0;
  parms->DataWidth = m_DataWidth;
  parms->WaitStates = m_WaitStates;
  parms->uSdelayBusyPoll = m_uSdelayBusyPoll;
}
