// NANDHardwareAPI: the engine's only path to the programmer's FPGA.
//
// The FPGA drives the NAND bus of the four sockets in parallel. This class
// identifies the FPGA and sets it up from the register windows the host hands
// out, drives the NAND control pins, runs command, address and data cycles on
// the gang port, compares data on the processor with per-socket bit-error
// counts, reads the per-sector bit-error records and runs the FPGA self-tests.
//
// Register map (FPGA base B = host resource 4 with its low 16 bits cleared):
//   resource 4   u32 control register: bit n drives FPGA address line An;
//                    bits 3..0 per-socket CE# on CE-switch adapters
//   resources 0-3 u16 socket address registers (per-DUT address byte)
//   resource 7   u16 address select (0xFFFF: per-socket address bytes apply)
//   resources 13-16 u16 DUT data registers (word last read from each DUT)
//   resource 26  u16 NAND mode    resource 21 u32 oscillator frequency
//   resource 8   u32 oscillator   resource 9  u16 auxiliary
//   resource 5   u16 programmer control        resource 12 u32 FPGA version
//   B + 0x80..0xB0  sequencer block (control, configuration, start address,
//                   compare result, switch masks 1-3, strobe routing,
//                   bit-error count, extra pins, busy wait, Super-Boost offset)
//   B + 0x250       Super-Boost BRAM address
//   B + 0x10000 / 0x12000 / 0x14000  BRAM windows 1, 2, 3
//                   (windows 1 and 3 at B + 0x18000 / 0x1A400 on Super-Boost)
//   B + 0x16000     bit-error record buffer (0xF116 and 0xF117 only)
//   0xFA800218..    mass-storage control and length registers
//
// Every access goes through the register handles of platform/hwreg.h.
// Buffers of 16-bit words are byte buffers: word k is byte 2k (bits 15..8)
// and byte 2k+1 (bits 7..0), the layout of a u16 array on the big-endian
// target, so both builds see the same words.
#pragma once
#include "frame/AlgorithmTypes.h"
#include "frame/DevRecords.h"
#include "platform/hwreg.h"
#include "platform/types.h"

class FlashProgAPI;

// Filled by the engine and read by the sequencer set-up.
struct NAND_API_PARMS {
  u32 PageSize;         // main + spare of a page, in bus words
  u32 NumAddrBytes;     // 3, 4 or 5
  u32 DataWidth;        // 8 or 16
  u32 WaitStates;       // sequencer wait states (3 bits)
  u8 TwoByteReadCmd;    // large page: read is 0x00 ... 0x30
  u32 uSdelayBusyPoll;  // microseconds to wait before the busy poll loop
};

class NANDHardwareAPI {
 public:
  // Places a new object in the LM_Phapi buffer pool; null when the pool has
  // no room (nothing is constructed then).
  static NANDHardwareAPI* CreateObj();
  // Runs the destructor without freeing and gives the pool buffer back.
  void DeleteObj();

  NANDHardwareAPI();
  // Restores the hardware defaults. An error met on the way is written to the
  // debug channel and does not leave the destructor.
  virtual ~NANDHardwareAPI();

  // Takes the host's register windows, identifies the FPGA, runs the
  // self-tests on speed-up FPGAs and reads the bit-error settings.
  // 1 when api is null, else 0.
  int Initialize(FlashProgAPI* api, bool ce_switch);

  bool SpeedUpInstalled() const { return m_bSpeedUpInstalled; }
  bool IsDUTSpecificCESupported() const { return m_bSpeedUpInstalled && m_FPGARevision > 4; }
  bool IsSBSupported() const { return m_SBRevision > 1 || m_FPGAVersion == 0xF117; }

  // The registers the engine drives itself for per-socket address cycles.
  vu16_p GetSktAddrReg(int dut);
  vu16_p GetAddrSelReg() const { return m_AddrSelReg_p; }
  vu16_p GetNandModeReg() const { return m_NandModeReg_p; }

  // Pins.
  void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
  void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);
  void ExtPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u8 dut_mask);
  void ExtPinEnable(bool on);
  void SetDataPins(u16 value, bool drive);
  void SetCLE(bool on);
  void SetALE(bool on);
  static u32 GetAdxRegValue(PIN_NAME_E pin);

  // Bus cycles.
  // One address cycle carrying addr[d] to DUT d+1.
  void AddrWriteSet(const u16 addr[4]);
  // One gang-port write per byte / per 16-bit word (count words of buf).
  void DataWriteBuff8(const u8* buf, u32 count);
  void DataWriteBuff16(const u8* buf, u32 count);

  // Processor-driven compare. The plain forms return the OR of the gang-port
  // mismatch flags (bit d = DUT d+1 differed). The tolerant forms count the
  // differing bits per DUT and return the DUTs whose count exceeds allowed;
  // out[d] (when given) gets the element offset where DUT d+1 first went over,
  // ORed with its count (saturated at 255) shifted left by 24.
  u16 DataCompareBuff8(const u8* buf, u32 count);
  u8 DataCompareBuff8(const u8* buf, u32 count, int allowed, u32 out[4]);
  u16 DataCompareBuff16(const u8* buf, u32 count);
  u8 DataCompareBuff16(const u8* buf, u32 count, int allowed, u32 out[4]);

  // Reads the bit-error count register (8 bits per DUT) and, with per-sector
  // checking on, adds the record buffer's counts into counts[sector][dut].
  u32 GetBitErrStatus(u8 counts[][4], u16 main_bytes);

  // Self-tests, run by Initialize on speed-up FPGAs.
  void FPGARegisterTest();
  void FPGATest_BRAM();

  void RestoreHWDefaults();
  void ExceptionThrow(unsigned code, unsigned short line, const char* file, const char* text);

  // Sequencer: page program and compare out of block RAM on speed-up FPGAs.
  void SM_InitNandParameters(NAND_API_PARMS* p);
  void SetFPGADefaults();
  void SM_Clear();
  // Address set 1 (second false) or 2: one word per address cycle, byte lane
  // d (bits 8d+7..8d) for DUT d+1.
  void SM_SetNandAddr(const u32 addr[5], bool second);
  void SM_SetInterleavedVerify(bool on);
  void SM_SetSwitchMask(int bram_mux, int data_input);
  void SM_ResetSwitchMask();
  // bytes of src into BRAM buffer 1 or 2, packed big-endian into 32-bit
  // words; the rest of the last word is 0xFF.
  void CopyData2BRAM(const u8* src, bool second, u32 bytes);
  void SM_DataWriteBuff8(u32 count, bool second);
  int SM_DataCompareBuff8(u32 count, bool second, bool compare_mode);
  // 0 when the page went through on every DUT, else the failing DUTs (low
  // nibble: failed, high nibble: timed out; 0xFF: the sequencer hung).
  u8 SM_ProgData_GetResult();
  u8 SM_VerData_GetResult();
  void SB_DataInputSel(int s);
  void SB_SetBRAM_Mux(int m);

  // Super-Boost streaming (NANDAPI_SB.cpp). The page ring holds
  // SB_PAGE_RAM_SIZE bytes; ring addresses are taken modulo its size.
  static constexpr u32 SB_PAGE_RAM_SIZE = 0x4800;
  // Starts a sequencer program (PROGRAM) or compare (VERIFY, BLANK_CHECK)
  // of count bus words from the ring at bram_addr; with set_length the
  // stream length registers take the page's byte count.
  void SB_StartOp(AlgorithmTypes::DEV_OP_E op, u32 count, u32 bram_addr, bool compare_mode,
                  bool set_length, bool second);
  // Copies bytes from the ring at bram_addr into dst (big-endian words).
  void SB_CopyBRAMBuffer(u8* dst, u32 bytes, u32 bram_addr, bool set_length);
  void SB_MassStorageSetBRAMAddr(u32 addr);
  void SB_MassStorageSetAddrWrapMode(int on);
  int SB_MassStorageGetCurrentBRAMBuffer();
  void SB_Reset();
  void SD_MassStorageLoad(bool second);
  void SD_MassStorageLoad(int pages);  // pages 1..64
  void SD_MassStorageSetNumPages(int pages);  // pages 1..64
  void SD_MassStorageWaitDone();

 private:
  friend struct NANDHardwareAPIPeek;  // white-box access for the tests

  void SM_Start(u32 count, bool second, u32 op);
  u8 SM_TimeoutResult(const char* who, u32 ctrl);

  template <int Bits>
  u8 CompareTolerant(const u8* buf, u32 count, int allowed, u32 out[4]);
  void ClassifyFPGA(hw::BusAddr base);
  void ReadErrBitSettings();
  void ObsoleteRevision(u8 revision);
  bool InitPinsStandard(PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
  bool BRAMWritePasses(u32& code);
  void MassStoragePagesCheck(int pages);
  void BRAMCopyPasses(u8* buf, u32 words, u32& code);

 public:
  // Read directly by the engine.
  vu16_p m_SingleSktData_p;  // single-socket data port
  vu16_p m_GangData_p;       // gang data port (write: all sockets; read: mismatch flags)

 private:
  vu16_p m_CompValueReg_p;
  vu32_p m_CtrlReg_p;
  vu16_p m_SktAddrReg_p[4];
  vu16_p m_DUTDataReg_p[4];
  vu16_p m_AddrSelReg_p;
  vu16_p m_NandModeReg_p;
  vu32_p m_OscFreqReg_p;
  vu32_p m_OscReg_p;
  vu16_p m_AuxReg_p;
  vu16_p m_ProgCtrlReg_p;
  vu32_p m_FPGAVerReg_p;

  // Sequencer block.
  vu32_p m_SM_CTRL_REG;
  vu32_p m_SM_CONFIG_REG;
  vu32_p m_SM_START_ADDR_REG;
  vu32_p m_SM_COMP_Q_REG;
  vu32_p m_SM_SWITCH_MASK_REG[3];
  vu32_p m_SM_STROBE_ROUTE_REG;
  vu32_p m_SM_BITERR_REG;
  vu32_p m_SM_EXTPIN_REG;
  vu32_p m_SM_BUSYWAIT_REG;
  vu32_p m_SB_OFFSET_REG;
  vu32_p m_SB_BRAM_ADDR_REG;
  vu32_p m_FPGA_BRAM_p;   // BRAM window 1
  vu32_p m_FPGA_BRAM2_p;  // BRAM window 2: sequencer address sets
  vu32_p m_FPGA_BRAM3_p;  // BRAM window 3

  // Mass-storage unit (fixed addresses).
  vu32_p m_MS_CTRL_REG;     // 0xFA800218
  vu32_p m_MS_REG_224;
  vu32_p m_MS_LENGTH1_REG;  // 0xFA800228
  vu32_p m_MS_REG_230;
  vu32_p m_MS_REG_234;
  vu32_p m_MS_REG_23C;
  vu32_p m_MS_LENGTH2_REG;  // 0xFA800240
  vu32_p m_MS_REG_248;
  vu32_p m_MS_REG_24C;

 public:
  vu32_p m_ErrBitBuf_p;  // bit-error record buffer; null when the FPGA has none

 private:
  u32 m_DataSwitchMask;    // 0xFF or 0xFFFF
  u32 m_StrobePinMask;     // bit n: FPGA address line An is a strobe
  u32 m_StdPinMask;        // bit 0: OE on a standard pin, bit 1: WE on a standard pin
  u32 m_ALEMask;           // control-register bit of ALE
  u32 m_CLEMask;           // control-register bit of CLE
  u32 m_SBBuf2Offset;      // Super-Boost second-buffer offset
  u32 m_SMBuf2Offset;      // sequencer second-buffer offset
  FlashProgAPI* m_flashapi_p;
  PIN_NAME_E m_Pins[5];    // CE, WE, OE, ALE, CLE

 public:
  u16 m_FPGAVersion;

 private:
  u8 m_FPGARevision;
  u8 m_SBRevision;
  u8 m_DataWidth;
  bool m_bCeSwitch;
  bool m_bSpeedUpInstalled;

 public:
  u8 m_ErrBitsPerSector;

 private:
  u8 m_ErrBitSectorStruct;
};
