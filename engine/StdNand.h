// StdNand: the NAND programming engine, the one algorithm object the host
// drives for a job. It derives from FlashAlg64; the host holds its
// KVAlgorithm view, and calls through any view reach this object.
//
// The object lives in the LM_Phapi buffer pool: CreateObj places it there,
// and KVAlgorithm::AlgorithmDestruct runs the destructor in place and gives
// the storage back to the pool.
//
// The engine's own virtual operations follow those of AlgImagePaging in the
// primary table, in a fixed order (SetUpPrePowerUp .. GetRealBBMarkPage);
// the engine calls them through that table. Keep the order.
//
// Block, page and word numbers are 32-bit on every build (u32), the width of
// the device records and of the scheme interface.
//
// The member functions are spread over several sources by operation group:
//   StdNand.cpp         object, construction, small queries
//   StdNandInit.cpp     Initialize, the settings, InitAPIParams
//   StdNandBus.cpp      addressing, dies, sockets, resets, busy waits
//   StdNandPower.cpp    power sequencing and ID checks
//   StdNandScan.cpp     factory bad-block scan and mark checks
//   StdNandMark.cpp     bad-block marking and filling
//   StdNandErase.cpp    erase
//   StdNandProgram.cpp  program
//   StdNandVerify.cpp   verify and read
//   StdNandSM.cpp       sequencer program; StdNandVerifySM.cpp sequencer verify
//   StdNandBlank.cpp    blank check; StdNandOtp.cpp the OTP areas
//   StdNandSB.cpp       Super-Boost streaming
//   StdNandFreePages.cpp  free-page skipping and pre-programmed blocks
#pragma once
#include "bbm/BadBlockMgr.h"
#include "frame/AlgorithmTypes.h"
#include "frame/DevRecords.h"
#include "hw/NANDAPI.h"
#include "include/FlashAlg64.h"
#include "platform/types.h"

class StdNand : public FlashAlg64 {
 public:
  // Bad-block scan styles (m_BBMarkStyle).
  enum BBMARK_STYLE_E { BBMARK_DEFAULT = 0, BBMARK_PAGECHECK = 1, BBMARK_TABLE = 2 };

  // Sizes of the engine's fixed tables.
  enum { MAX_EXTRA_IDS = 10, SPECIAL_BBMARK_CODES = 33 };

  // ---- construction ----
  // 1: obsolete; only for adapters with chip enable per socket.
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParams* params,
          bool use_8bit_bb_marking);
  // 2: the reference form (AlgoCreate: five zeros and false).
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
          unsigned long die_avail_start, unsigned long die_data_start,
          unsigned long die_avail_end, unsigned long die_data_end, unsigned long dev_avail_size,
          bool use_8bit_bb_marking);
  // 3: as 2, with the device's OTP areas.
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
          NAND_OTP_Info* otp, unsigned long die_avail_start, unsigned long die_data_start,
          unsigned long die_avail_end, unsigned long die_data_end, unsigned long dev_avail_size,
          bool use_8bit_bb_marking);
  // 4: as 3, with the die table.
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors, StdNandParamsPins* params,
          NAND_OTP_Info* otp, NandDieInfo* dies, unsigned long die_avail_start,
          unsigned long die_data_start, unsigned long die_avail_end, unsigned long die_data_end,
          unsigned long dev_avail_size, bool use_8bit_bb_marking);
  // 5: the 64-bit description; no DEVSECTORS, the algorithm type given.
  StdNand(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups, StdNandParamsPins* params,
          NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
          AlgorithmTypes::ALGO_TYPE_E type, u64 die_avail_start, u64 die_data_start,
          u64 die_avail_end, u64 die_data_end, u64 dev_avail_size, bool use_8bit_bb_marking);

  // One per constructor: builds the engine in exactly sizeof(StdNand) bytes
  // of pool storage. Null when the pool has no room. A constructor that
  // raises returns the storage to the pool before the error leaves.
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParams* params, bool use_8bit_bb_marking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* params, unsigned long die_avail_start,
                            unsigned long die_data_start, unsigned long die_avail_end,
                            unsigned long die_data_end, unsigned long dev_avail_size,
                            bool use_8bit_bb_marking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* params, NAND_OTP_Info* otp,
                            unsigned long die_avail_start, unsigned long die_data_start,
                            unsigned long die_avail_end, unsigned long die_data_end,
                            unsigned long dev_avail_size, bool use_8bit_bb_marking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            unsigned long die_avail_start, unsigned long die_data_start,
                            unsigned long die_avail_end, unsigned long die_data_end,
                            unsigned long dev_avail_size, bool use_8bit_bb_marking);
  static StdNand* CreateObj(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                            StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                            u64 die_avail_start, u64 die_data_start, u64 die_avail_end,
                            u64 die_data_end, u64 dev_avail_size, bool use_8bit_bb_marking);

  // Frees the scheme, then the hardware layer, then the engine's host buffers.
  ~StdNand() override;

  // ---- host operations (KVAlgorithm / FlashAlg view) ----
  void Initialize() override;
  u32 AlgoTypeGet() override;  // the type without the pool flag
  void PowerUp() override;
  void PowerDown() override;
  bool IDCheck() override;
  int BlankCheck() override;
  int Erase() override;
  int Protect() override;

  // ---- host operations (AlgImagePaging view) ----
  using FlashAlg64::Program;
  using FlashAlg64::Verify;
  using FlashAlg64::Read;
  using FlashAlg64::EraseBlock;
  int Program(ImagePageInfo& impi) override;
  int Verify(ImagePageInfo& impi) override;
  int VerifySecProt() override;
  int Read(ImagePageInfo& impi) override;
  bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E q, void** out) override;
  int ReadSecProt() override;

  // ---- the engine's own virtual operations, in their fixed order ----
  virtual int SetUpPrePowerUp();
  virtual int SetUpPostPowerUp();
  virtual int ProgStatusCheck();
  virtual int GetProgResult(u32 block, u32 dieblocks[4], u32 page);
  virtual int EraseBlock(u32 block, u32 dieblocks[4], u32 phys[4]);
  virtual int ProgramBlock_Std(ImagePageInfo& impi, u32 block, u32 dieblocks[4]);
  virtual int ProgramBlock_SM(ImagePageInfo& impi, u32 block, u32 dieblocks[4]);
  virtual int VerifyBlock_Std(ImagePageInfo& impi, u32 block, u32 dieblocks[4]);
  virtual int VerifyBlock_SM(ImagePageInfo& impi, u32 block, u32 dieblocks[4]);
  virtual int PreProgVeriBlocks();
  virtual void PreProgVeriBlocksFlagRestore();
  virtual int BlankCheckOTP();
  virtual int ProgramOTP(ImagePageInfo& impi);
  virtual int VerifyOTP(ImagePageInfo& impi);
  virtual int ReadOTP(ImagePageInfo& impi);
  // Always 1; phys and dies may be null.
  virtual int BlockNumTranslate(u32 logical, u32 phys[4], u32 dieblocks[4], u32 dies[4]);
  // Nonzero: the job goes on.
  virtual u8 MisCompare(AlgorithmTypes::DEV_OP_E op, u8 mask, u32 addr, u16 value);
  // True when the device has one die, dies is null, or a socket's entry is die.
  virtual bool CheckDieExist(u32 die, u32 dies[4]);
  virtual bool SwitchToDie(u32 die, u32 dies[4]);
  virtual int GetBBMarkPages(int blk);
  virtual int GetRealBBMarkPage(int blk, int idx);

  // ---- set-up ----
  void InitAPIParams(NAND_API_PARMS* parms);
  // The hardware layer's sequencer parameters (on a speed-up FPGA) and pins.
  void SetUpHardwareLayer();

  // ---- small queries ----
  // The scheme's on-chip ECC mask for the block, 0xF added with "Hardware ECC".
  u8 QueryExpOnChipECCState(int blk);
  void SetChipECC(u8 state);

  // ---- addressing, dies, sockets and busy waits ----
  int BlkAddSet(u8 cmd, bool wait_repeat, u32 blk, u32 dieblocks[4], u32 page, u32 timeout,
                bool row_only);
  int BlkAddSet(u8 cmd, bool wait_repeat, u32 blk, u32 page, u32 timeout, bool row_only);
  u32 DeviceAddrCompute(u32 blk, u32 page);
  bool SetDutsState(u32 mask);
  void DisableAllDutsExcept(int socket, bool disabled[4]);
  void EnableDutsExcept(int socket, bool disabled[4]);
  int GetSocketEnumFromWord(u16 n);
  u8 ResetDevice();
  int ResetDie();
  int BusyWait(int polls, AlgorithmTypes::DEV_OP_E op, u32 addr, bool report);
  int PageProgramDut(int socket, u32 blk, u32 phys[4], u32 page, u8* data, u32 words);
  void GetDutsValue(u16 values[4]);

  // ---- power sequencing and ID checks ----
  bool IDCheckLoop(int count);

  // ---- factory bad-block scan ----
  int BadBlockMemUpdate(u8* info);
  u16 SpecialBBmarkCompare(u16* table);
  void CheckPageImageMarks(u32 block, u32 p, u32 words, u8** data,
                           BadBlockMgr::DATA_MODE_E mode);
  void CheckImageBadBlkmark(u32 words, u8** data, BadBlockMgr::DATA_MODE_E mode, u32 blk,
                            u32 page, u16* table);
  bool IsBlockBad(u32 socket, u32 blk);
  void AddNewBadBlocksToTable(u8* info);

  // ---- bad-block marking and filling ----
  void WriteNewBadBlocks();
  void FillBadBlock();
  void MarkBadBlock();
  void SetBadBlockMarks();

  // ---- erase ----
  int EraseFullDevice();
  int EraseUsingBBM();

  // ---- program ----
  int Program_Std(ImagePageInfo& impi);
  int Program_SM(ImagePageInfo& impi);
  u8 CheckDutlife(BadBlockMgr::DATA_MODE_E mode, u8* const data[4]);
  void PageProgramGang(u8* buf, u32 words);
  void PageProgramSet(u8* bufs[4], u32 words);
  void GenerateDevAddr(u32 dieblocks[4], u32 page, u32 out[5]);
  // The status check of a page the processor wrote in sequencer mode.
  int CpuPageStatus(u32 addr);
  // A page with per-socket data, written by the processor inside a sequencer
  // walk: 0, 2 (address set-up failed) or 6 (busy or status failure).
  int ProgramPagePerSocket(u32 block, u32 dieblocks[4], u32 page, u8* data[4], u32 words,
                           u32 polls);

  // ---- verify and read ----
  int Verify_Std(ImagePageInfo& impi);
  int Verify_SM(ImagePageInfo& impi);
  int PageVerifyGang(u32 block, u32 page, u8* buf, u32 words);
  int PageVerifySet(u32 block, u32 page, u8* bufs[4], u32 words);
  // counts null: the counts come from the sequencer and flags is its result.
  u16 ProcessVerifyBitFail(u32 block, u32 page, u16 flags, int counts[4]);
  // The page read set-up of verify and read: 0 done, 1 a busy wait failed.
  int PageReadSetUp(u32 block, u32 dieblocks[4], u32 page, bool mask_irq);
  // Collects the sequencer compare of page p - 1 (0, or 11: no socket left).
  int CollectVerify(u32 block, u32 p);
  // The end of a verify walk: the window cut at the scheme's program range,
  // or its read range in a read-back job.
  u64 VerifyEnd(const ImagePageInfo& impi);
  // The block walk of both verifies over [first, end): 0, 1 stopped, 11.
  int VerifyBlocks(ImagePageInfo& impi, u64 end, bool sequencer);
  // The scheme's data of a page and the sockets that take it
  // (CheckDutlife & 0xF; 0: none).
  u8 PageDataFor(ImagePageInfo& impi, u32 block, u32 page, BadBlockMgr::DATA_MODE_E& mode,
                 u8* data[4]);
  // Where logical block 0 lives on each socket; learnt once per read job.
  struct BlockZeroHome {
    bool known = false;
    u32 phys[4] = {0, 0, 0, 0};
  };
  bool NamesNoBlock(u32 logical, u32 phys, int s, BlockZeroHome& home);

  // ---- blank check ----
  int BlankCheck_Std();
  int BlankCheck_SM();
  // The sockets that take part in block l of a blank check, from the
  // scheme's page-0 data in win (0: none, the block is skipped; 0xF: all).
  // A partial set is switched on; SetDutsState(0xFF) after the block.
  u8 BlankCheckSockets(u32 l, ImagePageInfo& win);
  // The block walk of both blank checks: page(l, dieblocks) for every
  // selected block on each of its dies (defined with the blank check).
  template <class Page>
  int BlankCheckWalk(ImagePageInfo* win, Page page);

  // ---- OTP areas ----
  // One OTP operation (BLANK_CHECK, PROGRAM, VERIFY or READ) over the
  // device's areas; impi is the host's window (null for the blank check).
  int OtpWalk(AlgorithmTypes::DEV_OP_E op, ImagePageInfo* impi);

  // ---- Super-Boost streaming ----
  int PV_SB(ImagePageInfo& impi, AlgorithmTypes::DEV_OP_E op);
  // True when the pass streams the window (PV_SB); a mode-4 window that the
  // pass cannot stream holds no image and is refused (553).
  bool StreamsWindow(const ImagePageInfo& impi);
  bool SB_Seek(u64 pos, int& fill, int& required, int& spare, u32& ring_addr);
  bool CreatePseudoImagePageInfo(ImagePageInfo& win, int block, int page);
  void DestroyPseudoImagePageInfo(ImagePageInfo& win);

  // ---- free pages ----
  bool CheckBlockFreePages(ImagePageInfo& impi, u32 block);
  bool SkipPageAsFree(u32 block, u32 page);
  bool CheckPageFree(u8* data, u32 block, u32 page, u32 words);

  // Module-wide state, kept while the module stays loaded.
  static bool bDisable_SB;  // Super-Boost ruled out by a setting or the device
  static u16 default_BBmark_16bitsmallpage[SPECIAL_BBMARK_CODES];
  static const char* strSFVerfiyAfterProg;  // "Verify After Programming"
  static const char* strSFVerfiyLevel;      // "Verify Level"

 protected:
  friend struct StdNandPeek;  // white-box access for the tests

  // The part common to every constructor.
  void CtorInit();
  // Copies the geometry, time-outs, pins and setting name of the record.
  void TakeParams(const StdNandParamsPins* p);
  // Common to constructors 2-5 after the pins are copied: the W318 check.
  void CheckSparePin();
  // Raises through the host (LM_Phapi without one); does not return with a host.
  void Raise(u32 code, u16 line, const char* file, const char* text);
  // Releases the array allocations of CtorInit (a constructor that raises).
  void FreeCtorArrays();

  // Pieces of Initialize.
  void ReadMarkSettings();
  void ReadErrorBitSettings();
  void ReadVerifySettings();
  void ReadFreePageSettings();
  void ReadBBDetection();
  void MakeDieTable();
  void GateSuperBoost();
  void ReadExtraIds();
  bool Setting(const char* name, u32* value);
  // Posts one formatted line to the host's event log.
  void EvtLog(const char* fmt, ...) PRINTF_LIKE(2, 3);
  // Host memory; a null answer raises 553 with text.
  void* HostAlloc(u32 bytes, const char* text);
  // Dies of the device, from the mode flags.
  u32 NumDies() const;

  // Pieces of the bad-block scan.
  bool BBScanIdCheck(u32 blk);
  bool BBScanReadPage(u32 blk, u32 dieblocks[4], u32 page);
  void BBScanTableStyle();
  void BBScanPageCheckStyle();
  int BBScanDefault(u8* info, bool& close);
  // Piece of PowerDown.
  void ReportChangedBadBlocks();

  // The walk of the fills: visit(blk, dieblocks) for every initial bad
  // block, die by die (defined with the marking and filling).
  template <class Visit>
  void ForEachInitialBadBlock(Visit visit);

  BadBlockMgr* m_bb_mgr_p{};
  NANDHardwareAPI* m_nand_api_p{};
  u32 m_AleStyle{};
  u32 m_DevBlocks{};
  u32 m_ImgBlocks{};
  u32 m_BlkBadMax{};
  u64 m_DieAvailStart{};
  u64 m_DieDataStart{};
  u64 m_DevAvailSize{};
  u64 m_DieAvailEnd{};
  u64 m_DieDataEnd{};
  u64 m_HostBlkOffset{};
  u64 m_SBImagePos{};
  NAND_OTP_Info* m_OtpInfo_p{};
  u32 m_PagesPerBlk{};
  u32 m_MainAreaWords{};
  u32 m_SpareWords{};
  u32 m_PageWords{};
  u32 m_PageBytes{};
  u32 m_read_timeout{};
  u32 m_reset_timeout{};
  u32 m_WaitStates{};
  u32 m_ErrBitsPerPage{};
  u32 m_ErrBitsPerPageSetting{};
  u32 m_pdwErrorBitsAllowLeftInBlock[4]{};
  u32 m_ErrBitsPerChip{};
  u32 m_pErrorBitsAllowLeftPerChip[4]{};
  PIN_NAME_E m_pinCE{};
  PIN_NAME_E m_pinWE{};
  PIN_NAME_E m_pinOE{};
  PIN_NAME_E m_pinALE{};
  PIN_NAME_E m_pinCLE{};
  PIN_NAME_E m_pinSE{};
  const char* m_BBTypeSFName{};
  u16 m_DefBBMarkCompMask{};
  u16 m_ReadyBit{};
  u8 m_DataWidth{};
  u32 m_BadBlkmarkOffset{};
  u16 m_BBMarkCompMask{};
  u8 m_VerifyStride{};
  bool m_bUse8BitBadBlockMarking{};
  bool m_bCeSwitch{};
  bool m_bCheckImageBBMark{};
  bool m_bInitialized{};
  bool m_bVerifyAfterProg{};
  bool m_bResetBeforeProg{};
  bool m_bResetBeforeRead{};
  bool m_bForceOtpBlankCheck{};
  bool m_bReadJobRan{};
  bool m_bImageMarksChecked{};
  u8* m_PrimaryBadBlockInfo_p{};
  u8* m_SecondaryBadBlockInfo_p{};
  vu16_p m_DataRegs[4]{};
  int m_MarkBadResult{};
  int* m_MarkBadCounts{};
  u32** m_MarkBadLists{};
  u8* m_MarkBadBuf{};
  int m_MarkBadPages{};
  u8* m_PrimaryCopy_p{};
  u32 m_EngineOffSockets{};
  NandDieInfo* m_DieInfo_p{};
  u8 m_FirstOpFlags{};
  u32 m_BBType{};
  bool m_bFill00InitialBB{};
  u8* m_pPageFreeStatus{};
  u16* m_pBlockLastFreeSpaceBgnPage{};
  bool m_bSkipFreePages{};
  bool m_bSkipLastFreeSpace{};
  u32 m_uSdelayBusyPoll{};
  u32 m_BBMarkStyle{};
  u32 m_BBDetection{};
  u8* m_PreProgFlags_p{};
  u8 m_ChipEccState{};
  bool m_bHardwareEcc{};
  bool m_bSafetyIdCheckOff{};
  u32 m_NumExtraIds{};
  u16 m_ExtraIds[MAX_EXTRA_IDS]{};

  // The one-die table Initialize makes when the records give none.
  NandDieInfo m_OneDie{};
};

// The number of 512-byte units that hold n bytes, rounded up.
int GetNum512bPages(int n);

// Writes back and invalidates the data cache over [addr, addr + len).
void _FLUSH_CACHE(unsigned long addr, unsigned long len);
