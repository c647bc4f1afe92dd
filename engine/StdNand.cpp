// The engine object: construction, creation in the buffer pool, destruction
// and the small queries.
#include "engine/StdNand.h"

#include <new>

#include "frame/DeviceDef.h"
#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

// The source name errors carry.
static const char kFile[] = "StdNand";

// ------------------------------------------------------------ constructors

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
                 bool use_8bit_bb_marking)
    : FlashAlg64(parms, pins, sectors, AlgorithmTypes::ALGO_TYPE_STDNAND,
                 AlgorithmTypes::PROG_API_TYPE_FLASH),
      m_AleStyle(params->ale_style),
      m_DevBlocks(params->dev_blocks),
      m_ImgBlocks(params->img_blocks),
      m_BlkBadMax(params->blk_bad_max),
      m_PagesPerBlk(params->pages_per_blk),
      m_MainAreaWords(params->mainarea_sz),
      m_SpareWords(params->spare_sz),
      m_read_timeout(params->read_timeout),
      m_reset_timeout(params->reset_timeout),
      m_pinCE(PIN_CE),
      m_DataWidth(parms->data_width),
      m_VerifyStride(1),
      m_bUse8BitBadBlockMarking(use_8bit_bb_marking) {
  // CtorInit has to come first: it sets m_bCeSwitch, which the next test reads, and works out the
  // page sizes from the geometry in the initialiser list. The host block offset, wait states,
  // setting name and die limits keep the zero or null of their in-class initialisers in this form.
  CtorInit();
  if (m_bCeSwitch) {
    m_pinALE = PIN_A5;
    m_pinCLE = PIN_A4;
    m_pinSE = PIN_A9;
    m_pinWE = PIN_A6;
    m_pinOE = PIN_A7;
    return;
  }
  try {
    Raise(552, __LINE__, kFile, "Obsolete ctor used; please use Parameterset with Pins");
  } catch (...) {
    // C++ runs no destructor for an object whose constructor throws, so the arrays made by
    // CtorInit must be released by hand before the error travels on to PlaceInPool.
    FreeCtorArrays();
    throw;
  }
}

// Where unsigned long has 64 bits, the casts drop the upper half: 0x100000010 is stored as 0x10.
// Devices that need wider limits go through the form that takes DEVSECTORGROUPS, which keeps all
// 64 bits.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                 unsigned long die_avail_start, unsigned long die_data_start,
                 unsigned long die_avail_end, unsigned long die_data_end,
                 unsigned long dev_avail_size, bool use_8bit_bb_marking)
    : FlashAlg64(parms, pins, sectors, AlgorithmTypes::ALGO_TYPE_STDNAND,
                 AlgorithmTypes::PROG_API_TYPE_FLASH),
      // Only the low 32 bits of the caller's values count on every build.
      m_DieAvailStart((u32)die_avail_start),
      m_DieDataStart((u32)die_data_start),
      m_DevAvailSize((u32)dev_avail_size),
      m_DieAvailEnd((u32)die_avail_end),
      m_DieDataEnd((u32)die_data_end),
      m_DataWidth(parms->data_width),
      m_VerifyStride(1),
      m_bUse8BitBadBlockMarking(use_8bit_bb_marking) {
  // The order matters. CtorInit adds up the page size from the main and spare words copied here,
  // and would store 0 if it ran first; CheckSparePin needs the copied m_pinSE.
  TakeParams(params);
  CtorInit();
  CheckSparePin();
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, unsigned long die_avail_start, unsigned long die_data_start,
                 unsigned long die_avail_end, unsigned long die_data_end,
                 unsigned long dev_avail_size, bool use_8bit_bb_marking)
    : StdNand(parms, pins, sectors, params, die_avail_start, die_data_start, die_avail_end,
              die_data_end, dev_avail_size, use_8bit_bb_marking) {
  // Set after the delegated constructor has finished. CtorInit does not touch this member, so it
  // is null until here, and nothing during construction may rely on it.
  m_OtpInfo_p = otp;
}

StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
                 NAND_OTP_Info* otp, NandDieInfo* dies, unsigned long die_avail_start,
                 unsigned long die_data_start, unsigned long die_avail_end,
                 unsigned long die_data_end, unsigned long dev_avail_size,
                 bool use_8bit_bb_marking)
    : StdNand(parms, pins, sectors, params, otp, die_avail_start, die_data_start, die_avail_end,
              die_data_end, dev_avail_size, use_8bit_bb_marking) {
  m_DieInfo_p = dies;
}

// The limits are stored unchanged as u64, unlike the unsigned long forms. The two table pointers
// are set in the initialiser list, so they are already in place when CtorInit runs.
StdNand::StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                 StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                 DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type, u64 die_avail_start,
                 u64 die_data_start, u64 die_avail_end, u64 die_data_end, u64 dev_avail_size,
                 bool use_8bit_bb_marking)
    : FlashAlg64(parms, pins, groups, parms64, type, AlgorithmTypes::PROG_API_TYPE_FLASH),
      m_DieAvailStart(die_avail_start),
      m_DieDataStart(die_data_start),
      m_DevAvailSize(dev_avail_size),
      m_DieAvailEnd(die_avail_end),
      m_DieDataEnd(die_data_end),
      m_OtpInfo_p(otp),
      m_DataWidth(parms->data_width),
      m_VerifyStride(1),
      m_bUse8BitBadBlockMarking(use_8bit_bb_marking),
      m_DieInfo_p(dies) {
  TakeParams(params);
  CtorInit();
  CheckSparePin();
}

// Overwrites the zeros of the in-class initialisers and checks nothing; p must not be null. It
// must run before CtorInit, which reads the geometry.
void StdNand::TakeParams(const StdNandParamsPins* p) {
  m_AleStyle = p->ale_style;
  m_DevBlocks = p->dev_blocks;
  m_ImgBlocks = p->img_blocks;
  m_BlkBadMax = p->blk_bad_max;
  m_HostBlkOffset = p->host_blk_offset;
  m_PagesPerBlk = p->pages_per_blk;
  m_MainAreaWords = p->mainarea_sz;
  m_SpareWords = p->spare_sz;
  m_read_timeout = p->read_timeout;
  m_reset_timeout = p->reset_timeout;
  m_WaitStates = p->fpga_wait_states;
  m_pinCE = p->pin_ce;
  m_pinWE = p->pin_we;
  m_pinOE = p->pin_oe;
  m_pinALE = p->pin_ale;
  m_pinCLE = p->pin_cle;
  m_pinSE = p->pin_se;
  // Only the pointer is kept, so the storage of the name has to outlive the engine's use of it.
  m_BBTypeSFName = p->bb_sf_name;
}

// Needs the base class's m_DevParms_p, the geometry, m_DataWidth and m_bUse8BitBadBlockMarking to
// be set. Run it once per object: it allocates two arrays without releasing earlier ones, so a
// second call would leak them.
void StdNand::CtorInit() {
  dbgprintf("StdNand CtorInit\n");
  // The flag shares m_AlgoType with the algorithm type proper; AlgoTypeGet masks it off by
  // returning the low 16 bits.
  m_AlgoType |= ALGO_TYPE_IN_LM_BUFFER;

  m_BBType = 0;
  m_bFill00InitialBB = false;
  m_pPageFreeStatus = nullptr;
  m_pBlockLastFreeSpaceBgnPage = nullptr;
  m_BBMarkStyle = BBMARK_DEFAULT;
  m_BBDetection = 0;
  m_PreProgFlags_p = nullptr;
  m_bSafetyIdCheckOff = false;
  m_bReadJobRan = false;
  m_PrimaryCopy_p = nullptr;
  m_uSdelayBusyPoll = 0;
  m_NumExtraIds = 0;
  m_ChipEccState = 0xF0;

  // Where the factory mark sits in the spare area, and how it is compared.
  const u32 pos = m_DevParms_p->bbmark_pos;
  // A position given by the device record wins over the defaults below, and the 8-bit marking
  // choice is then ignored. The low 15 bits are the offset, so low bits of 3 place the mark at
  // offset 3.
  if (pos & BBMARK_POS_VALID) {
    m_BadBlkmarkOffset = pos & 0x7FFF;
    m_DefBBMarkCompMask = m_DataWidth == 8 ? 0xFF00 : 0x0000;
  } else if (m_DataWidth == 8) {
    m_BadBlkmarkOffset = 5;
    m_DefBBMarkCompMask = 0xFF00;
  } else {
    // The only place where the 8-bit marking choice moves the mark: a device that is not 8 bits
    // wide, without a position of its own, uses offset 2 with it and 0 without.
    m_BadBlkmarkOffset = m_bUse8BitBadBlockMarking ? 2 : 0;
    m_DefBBMarkCompMask = 0x0000;
  }
  m_BBMarkCompMask = m_DefBBMarkCompMask;

  m_bResetBeforeProg = (m_DevParms_p->reset_flags & RSTF_BEFORE_PROG) != 0;
  m_bResetBeforeRead = (m_DevParms_p->reset_flags & RSTF_BEFORE_READ) != 0;
  m_bCeSwitch = devdef::AdapterSwitchesCe(m_DevParms_p->adapter_id);

  m_PrimaryBadBlockInfo_p = nullptr;
  m_SecondaryBadBlockInfo_p = nullptr;
  m_ErrBitsPerPage = 0;
  m_ErrBitsPerPageSetting = 0;
  m_ErrBitsPerChip = 0x0FFFFFFF;

  // The trailing parentheses zero both arrays: four counts of 0 and four null list pointers. These
  // are the allocations FreeCtorArrays undoes, so anything added here with new needs its release
  // there too.
  m_MarkBadCounts = new int[4]();
  m_MarkBadLists = new u32*[4]();

  m_PageWords = m_MainAreaWords + m_SpareWords;
  // A word is one unit of the device's data width. With 1024 + 32 words at 16 bits a page has 1056
  // words and 2112 bytes; with 2048 + 64 words at 8 bits it has 2112 of both.
  m_PageBytes = m_PageWords * (m_DataWidth / 8);
}

// Passes at once unless the adapter needs spare enable on A9 and the record names another pin.
// Otherwise it raises 552, after which the constructor is abandoned and its arrays are released
// here.
void StdNand::CheckSparePin() {
  if (!devdef::AdapterNeedsSpareEnableA9(m_DevParms_p->adapter_id) || m_pinSE == PIN_A9) return;
  try {
    Raise(552, __LINE__, kFile, "m_pinSE must be A9 on adapter W318");
  } catch (...) {
    FreeCtorArrays();
    throw;
  }
}

// Used by failing constructors and by the destructor. Clearing the pointers makes a repeated call
// harmless, as delete[] on null does nothing. Only the table of list pointers goes, not what its
// entries point to.
void StdNand::FreeCtorArrays() {
  delete[] m_MarkBadLists;
  m_MarkBadLists = nullptr;
  delete[] m_MarkBadCounts;
  m_MarkBadCounts = nullptr;
}

// text may be null, as in IsSupported. Callers with a return value still return after it rather
// than count on it never coming back.
void StdNand::Raise(u32 code, u16 line, const char* file, const char* text) {
  if (m_FlashProgAPI_p)
    m_FlashProgAPI_p->ErrorRaise(code, line, file, text);
  else
    ExcErrorMsg(code, line, file, text);
}

// ---------------------------------------------------------------- creation

namespace {

// Runs make() in pool storage of sizeof(StdNand) bytes; an error raised by
// the constructor gives the storage back first, so the pool stays LIFO.
template <class Make>
StdNand* PlaceInPool(Make make) {
  void* mem = LM_Phapi::AlignedBufGet((unsigned)sizeof(StdNand));
  // A full pool is reported by null and not by an error, so callers of CreateObj have two failures
  // to handle: a null result and an exception from the constructor.
  if (!mem) return nullptr;
  try {
    return make(mem);
  } catch (...) {
    // Placement new does not release storage when the constructor throws, so the block is given
    // back here. The rethrow keeps the original error for the caller.
    LM_Phapi::AlignedBufFree(mem);
    throw;
  }
}

}  // namespace

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParams* params, bool use_8bit_bb_marking) {
  // Capturing by reference is enough, since PlaceInPool calls the lambda before it returns and
  // never stores it.
  return PlaceInPool([&](void* mem) {
    return new (mem) StdNand(parms, pins, sectors, params, use_8bit_bb_marking);
  });
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* params, unsigned long die_avail_start,
                            unsigned long die_data_start, unsigned long die_avail_end,
                            unsigned long die_data_end, unsigned long dev_avail_size,
                            bool use_8bit_bb_marking) {
  return PlaceInPool([&](void* mem) {
    return new (mem) StdNand(parms, pins, sectors, params, die_avail_start, die_data_start,
                             die_avail_end, die_data_end, dev_avail_size, use_8bit_bb_marking);
  });
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* params, NAND_OTP_Info* otp,
                            unsigned long die_avail_start, unsigned long die_data_start,
                            unsigned long die_avail_end, unsigned long die_data_end,
                            unsigned long dev_avail_size, bool use_8bit_bb_marking) {
  return PlaceInPool([&](void* mem) {
    return new (mem) StdNand(parms, pins, sectors, params, otp, die_avail_start, die_data_start,
                             die_avail_end, die_data_end, dev_avail_size, use_8bit_bb_marking);
  });
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            unsigned long die_avail_start, unsigned long die_data_start,
                            unsigned long die_avail_end, unsigned long die_data_end,
                            unsigned long dev_avail_size, bool use_8bit_bb_marking) {
  return PlaceInPool([&](void* mem) {
    return new (mem) StdNand(parms, pins, sectors, params, otp, dies, die_avail_start,
                             die_data_start, die_avail_end, die_data_end, dev_avail_size,
                             use_8bit_bb_marking);
  });
}

StdNand* StdNand::CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                            u64 die_avail_start, u64 die_data_start, u64 die_avail_end,
                            u64 die_data_end, u64 dev_avail_size, bool use_8bit_bb_marking) {
  // The caller's type goes to the base class as given; CtorInit then adds the pool flag to it, as
  // in the other forms.
  return PlaceInPool([&](void* mem) {
    return new (mem) StdNand(parms, pins, groups, params, otp, dies, parms64, type,
                             die_avail_start, die_data_start, die_avail_end, die_data_end,
                             dev_avail_size, use_8bit_bb_marking);
  });
}

// ------------------------------------------------------------- destruction

StdNand::~StdNand() {
  dbgprintf("StdNand dtor\n");
  // Pool objects go in reverse order of creation: the scheme (made last by
  // Initialize), then the hardware layer. Errors stay inside.
  if (m_bb_mgr_p) {
    // Destructors are noexcept by default, so a HostError that got out would end the program.
    // Catching it at each step also lets the remaining releases run.
    try {
      m_bb_mgr_p->DeleteObj();
    } catch (HostError& e) {
      dbgprintf("StdNand dtor: error %u while deleting the scheme\n", (unsigned)e.code);
    }
    m_bb_mgr_p = nullptr;
  }
  if (m_nand_api_p) {
    try {
      m_nand_api_p->DeleteObj();
    } catch (HostError& e) {
      dbgprintf("StdNand dtor: error %u while deleting the hardware layer\n", (unsigned)e.code);
    }
    m_nand_api_p = nullptr;
  }
  // Takes the pointer by reference so that it can clear the member, whatever its element type.
  // Null buffers are skipped, and without a host the pointer is only cleared. Use it just for host
  // memory, never for arrays made with new[].
  auto host_free = [this](auto*& p) {
    if (!p) return;
    if (m_FlashProgAPI_p) {
      try {
        m_FlashProgAPI_p->MemFree(p);
      } catch (HostError& e) {
        dbgprintf("StdNand dtor: error %u while freeing host memory\n", (unsigned)e.code);
      }
    }
    p = nullptr;
  };
  host_free(m_PrimaryBadBlockInfo_p);
  host_free(m_SecondaryBadBlockInfo_p);
  // The power-up copy of the scan lives on the module's heap; a job that ends
  // without PowerDown still owns it here.
  delete[] m_PrimaryCopy_p;
  m_PrimaryCopy_p = nullptr;
  // The table was handed in through the constructor and is not the engine's to free; only the
  // reference is dropped.
  m_OtpInfo_p = nullptr;
  host_free(m_MarkBadBuf);
  FreeCtorArrays();
  host_free(m_pPageFreeStatus);
  host_free(m_pBlockLastFreeSpaceBgnPage);
  host_free(m_PreProgFlags_p);
}

// ----------------------------------------------------------- small queries

u32 StdNand::AlgoTypeGet() { return m_AlgoType & 0xFFFF; }

bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) {
  // Cleared for every query, supported or not, so a caller never reads a stale pointer. out itself
  // may be null.
  if (out) *out = nullptr;
  switch (q) {
    case AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING:
      return true;
    case AlgorithmTypes::ALG_SUPPORT_SUPER_BOOST:
      // The answer depends on the hardware layer, so asking before that layer exists is an error
      // (552) and not a plain no.
      if (!m_nand_api_p) {
        Raise(552, __LINE__, kFile, nullptr);
        return false;
      }
      // bDisable_SB is static: once set, it turns the answer to no for every engine in the module,
      // whatever the hardware layer says.
      return m_nand_api_p->IsSBSupported() && !bDisable_SB;
    default:
      return false;
  }
}

bool StdNand::CheckDieExist(u32 die, u32 dies[4]) {
  if (!(m_DevParms_p->mode_flags & MODEF_DIES_M1) || !dies) return true;
  // One matching socket is enough: with dies {0, 1, 1, 0}, die 1 gives true and die 2 gives false.
  // A true result therefore does not mean that all four sockets have the die.
  for (int n = 0; n < 4; ++n)
    if (dies[n] == die) return true;
  return false;
}

u8 StdNand::QueryExpOnChipECCState(int blk) {
  // Without a scheme the mask starts at 0. Hardware ECC then sets the low four bits and keeps the
  // upper ones, so 0x10 becomes 0x1F and 0 becomes 0x0F.
  u8 state = m_bb_mgr_p ? m_bb_mgr_p->QueryExpOnChipECCState(blk) : 0;
  if (m_bHardwareEcc) state |= 0xF;
  return state;
}

// Replaces the whole byte, including the 0xF0 that CtorInit put there.
void StdNand::SetChipECC(u8 state) { m_ChipEccState = state; }

// The remainder test rounds up without adding to n first, so a large n cannot overflow: 0 gives 0,
// 512 gives 1, 513 gives 2 and 2112 gives 5.
int GetNum512bPages(int n) { return n / 512 + (n % 512 ? 1 : 0); }
