// A small host for the frame's tests: records what the module asks of it and
// answers with configured values. Its ErrorRaise records the error and then
// either returns (to observe the defaults' fallback results) or throws
// HostError, as the programmer's firmware does.
#pragma once
#include <string>
#include <vector>

#include "platform/FlashProgAPI.h"
#include "platform/hwreg.h"

namespace test {

// One ErrorRaise call. A null text and an empty one both leave text empty, so has_text tells them
// apart.
struct RaisedError {
  u32 code;
  u16 line;
  std::string file;
  bool has_text;
  std::string text;
};

struct SupplyCall {
  char supply;  // 'A', 'B' or 'C'
  u16 level;
  bool apply;
  // Lets a test compare the whole recorded list, order included, with an expected one.
  bool operator==(const SupplyCall& o) const {
    return supply == o.supply && level == o.level && apply == o.apply;
  }
};

class FakeHost : public FlashProgAPI {
 public:
  // While false, ErrorRaise returns and the code that raised the error runs on; set it to test the
  // path where the error ends the call.
  bool throw_errors = false;
  u32 param_a = 0x5EED0001;
  // Four 16-bit registers, 2 bytes apart. HwResourceGet counts up from 0xFA800100 in steps of 4,
  // so a resource numbered 12 or 13 would share their addresses.
  vu16_p gang_base = hw::At<u16>(0xFA800130);
  vu16_p single_base = hw::At<u16>(0xFA800132);
  vu16_p comp_value = hw::At<u16>(0xFA800134);
  vu16_p comp_mask = hw::At<u16>(0xFA800136);

  std::vector<RaisedError> errors;
  std::vector<SupplyCall> supplies;

  void SupplyASet(u16 level, bool apply) override { supplies.push_back({'A', level, apply}); }
  void SupplyBSet(u16 level, bool apply) override { supplies.push_back({'B', level, apply}); }
  void SupplyCSet(u16 level, bool apply) override { supplies.push_back({'C', level, apply}); }
  void HostPinSet(PIN_NAME_E, PIN_LEVEL_E, u32, u32) override {}
  int SystemEventCheck() override { return 0; }
  void PinConfigure(PIN_NAME_E, u32, PIN_LEVEL_E) override {}
  void DelayA(u32) override {}
  void DelayB(u32) override {}
  u32 ParamAGet() override { return param_a; }
  vu16_p GangSocketBaseGet() override { return gang_base; }
  vu16_p SingleSocketBaseGet() override { return single_base; }
  vu16_p CompareValueRegGet() override { return comp_value; }
  vu16_p CompareMaskRegGet() override { return comp_mask; }
  const char* SystemStringGet(SYSTEM_STRING_E) override { return ""; }
  int OptionFlagGet(OPTION_FLAG_E) override { return 0; }
  void ControlPinsDeclare(u32, PIN_NAME_E, PIN_NAME_E, PIN_NAME_E, PIN_NAME_E) override {}
  int SocketsFail(AlgorithmTypes::DEV_OP_E, u8, u32, u16) override { return 4; }
  bool BlockFlagGet(BLOCK_MAP_E, u32) override { return true; }
  void BlockFlagSet(BLOCK_MAP_E, u32, bool) override {}
  void PinModeSet(u32) override {}
  // This host has no memory to give, so callers get null and MemFree has nothing to release.
  void* MemAlloc(u32) override { return nullptr; }
  void MemFree(void*) override {}
  // Returns false and leaves the output alone, so a caller must have its own default ready.
  bool SpecialFeatureGet(const char*, u32*) override { return false; }
  bool SpecialFeatureTextGet(const char*, const char**) override { return false; }
  void EventLogPost(const char*) override {}
  bool PinAvailable(PIN_NAME_E) override { return true; }
  void ErrorRaise(u32 code, u16 line, const char* file, const char* text) override {
    // Recorded before the throw, so the entry exists in both modes. A null file becomes an empty
    // string, because std::string cannot be built from null.
    errors.push_back({code, line, file ? file : "", text != nullptr, text ? text : ""});
    // HostError takes the has_text flag last, after the text, while RaisedError has it before the
    // text.
    if (throw_errors) throw HostError{code, line, file ? file : "", text ? text : "", text != nullptr};
  }
  void SocketStateSet(SOCKET_STATE_E, u8) override {}
  // Points into this host, so the record is valid only as long as the host lives.
  const HostOpRecord* CurrentOpGet() override { return &m_op; }
  int SocketStateGet(u16) override { return 1; }
  u32 WorkSpaceGet(u8** out) override {
    // The caller's pointer is set to null to go with the size of 0, so it does not keep an old
    // address.
    if (out) *out = nullptr;
    return 0;
  }
  u32 ImageBufGet(u32, u8**, u32) override { return 0; }
  void ReadModeSet(int) override {}
  // Every resource in one RAM area of the test bus, 4 bytes apart.
  hw::BusAddr HwResourceGet(HW_RES_E res) override { return 0xFA800100 + 4 * (u32)res; }
  void BadBlockMemOp(bool) override {}
  void DeviceIoEnable(bool) override {}
  void BlockFlagsApply() override {}
  int JobTypeGet() override { return 1; }
  int MassStorageOp(int, u64*, u64*, u64*) override { return 0; }

 private:
  HostOpRecord m_op{AlgorithmTypes::DEV_OP_NONE};
};

}  // namespace test
