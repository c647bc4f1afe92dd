// Test bench of the NAND hardware layer: one simulated programmer, its host
// registered with LM_Phapi, and one NANDHardwareAPI object in the pool.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "hw/NANDAPI.h"
#include "sim/AddressMap.h"
#include "sim/Host.h"
#include "sim/Programmer.h"

// White-box view of the fields the engine does not read.
struct NANDHardwareAPIPeek {
  const NANDHardwareAPI& a;
  u32 ALEMask() const { return a.m_ALEMask; }
  u32 CLEMask() const { return a.m_CLEMask; }
  u32 StrobePinMask() const { return a.m_StrobePinMask; }
  u32 StdPinMask() const { return a.m_StdPinMask; }
  u8 FPGARevision() const { return a.m_FPGARevision; }
  u8 SBRevision() const { return a.m_SBRevision; }
  hw::BusAddr Bram1() const { return a.m_FPGA_BRAM_p.addr(); }
  hw::BusAddr Bram3() const { return a.m_FPGA_BRAM3_p.addr(); }
  u8 ErrBitSectorStruct() const { return a.m_ErrBitSectorStruct; }
  static void ReadErrBitSettings(NANDHardwareAPI& api) { api.ReadErrBitSettings(); }
  static void SetErrBits(NANDHardwareAPI& api, u8 per_sector, u8 structure, u8 width) {
    api.m_ErrBitsPerSector = per_sector;
    api.m_ErrBitSectorStruct = structure;
    api.m_DataWidth = width;
  }
};

namespace hwtest {

constexpr u32 B = sim::addr::kFpgaBase;
constexpr u32 kSM_CTRL = B + 0x80;
constexpr u32 kSM_START = B + 0x88;
constexpr u32 kSM_COMP_Q = B + 0x8C;
constexpr u32 kSwitchMask1 = B + 0x90;
constexpr u32 kStrobeRoute = B + 0xA0;
constexpr u32 kBitErr = B + 0xA4;
constexpr u32 kExtPin = B + 0xA8;
constexpr u32 kMassStorageCtrl = 0xFA800218;

struct FpgaKind {
  u16 version;
  u8 revision;
};

// A configuration with this build's four devices and the given FPGA.
sim::Config MakeConfig(FpgaKind kind, bool ce_switch = false);

class Bench {
 public:
  explicit Bench(const sim::Config& cfg);
  explicit Bench(FpgaKind kind, bool ce_switch = false) : Bench(MakeConfig(kind, ce_switch)) {}
  ~Bench();

  // Initialize as the engine runs it, inside a host operation.
  sim::OpResult Init();
  // Initialize on a speed-up FPGA that stops right after the register test
  // (a stuck compare-value bit), so that the million-access block-RAM test is
  // left out. The handles and the FPGA kind are set as after a full
  // Initialize; the error-bit settings are not read.
  void InitWithoutSelfTest();
  // Runs fn as a host operation.
  sim::OpResult Run(const std::function<void()>& fn);

  sim::Programmer& prog() { return *m_prog; }
  sim::Host& host() { return m_prog->GetHost(); }
  sim::Bus& bus() { return m_prog->GetBus(); }
  NANDHardwareAPI& api() { return *m_api; }
  // Hands the object over: the bench no longer deletes it.
  NANDHardwareAPI* Release() {
    NANDHardwareAPI* p = m_api;
    m_api = nullptr;
    return p;
  }
  NANDHardwareAPIPeek peek() const { return NANDHardwareAPIPeek{*m_api}; }

  // Processor-side register access, as a test sees the board.
  u32 Rd32(hw::BusAddr a) { return hw::At<u32>(a)[0]; }
  u16 Rd16(hw::BusAddr a) { return hw::At<u16>(a)[0]; }
  void Wr32(hw::BusAddr a, u32 v) { hw::At<u32>(a)[0] = v; }
  void Wr16(hw::BusAddr a, u16 v) { hw::At<u16>(a)[0] = v; }

  bool ce_switch;

 private:
  std::unique_ptr<sim::Programmer> m_prog;
  NANDHardwareAPI* m_api = nullptr;
};

// Expects op to have raised code with text (null: no text).
void ExpectError(const sim::OpResult& r, u32 code, const char* text);

}  // namespace hwtest
