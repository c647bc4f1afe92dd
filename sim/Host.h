// The simulated host firmware: the programming interface the module calls,
// serving one job from construction to EndJob (its destructor calls EndJob if
// nobody did). Everything the module asks and does is recorded for tests.
//
// The RTOS shim's hand-off orders the calls of the test thread and of the
// module's process, so the host takes no locks.
//
// Misuse by the module (null pointers, blocks or sockets out of range, bad
// frees, leaks) is a checker violation of component "host", with the kinds
// listed in HostViolation; the call then gives a safe answer.
#pragma once
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "frame/AlgorithmTypes.h"
#include "frame/DevRecords.h"
#include "platform/FlashProgAPI.h"
#include "sim/HostConfig.h"
#include "sim/HostHardware.h"

namespace sim {

// Checker kinds of component "host".
namespace HostViolation {
constexpr const char* kComponent = "host";
constexpr const char* kNullPointer = "null pointer";
constexpr const char* kBlockOutOfRange = "block out of range";
constexpr const char* kBadMap = "bad block map";
constexpr const char* kBadSocket = "bad socket";
constexpr const char* kBadSocketState = "bad socket state";
constexpr const char* kBadString = "bad system string";
constexpr const char* kBadResource = "bad resource";
constexpr const char* kDoubleFree = "double free";
constexpr const char* kForeignFree = "foreign free";
constexpr const char* kLeak = "leak";
constexpr const char* kForeignException = "foreign exception";
constexpr const char* kBadMassStorageOp = "bad mass-storage op";
}  // namespace HostViolation

// The outcome of one operation run through Host::Run.
struct OpResult {
  int code = 0;                    // what the operation returned
  bool error_raised = false;       // ErrorRaise ended it; see error
  HostError error{0, 0, "", "", false};
  bool foreign_exception = false;  // something other than HostError escaped
  // No error and result 0, the success of the paged operations (IDCheck
  // answers true = 1 on success).
  bool ok() const { return !error_raised && !foreign_exception && code == 0; }
  std::string Describe() const;
};

// A HostError that ended a module process (outside any Run).
struct ProcessError {
  std::string process;
  HostError error;
  // "error raised in process <name>: code C, line L, file F[, text T]"
  std::string Text() const;
};

enum class SocketState { Active, Disabled, Failed, NotInJob };

struct SocketFailRecord {
  u32 op;
  u32 addr;
  u16 value;
};

struct SocketsFailCall {
  u32 op;
  u8 mask;  // the whole byte as passed; only bits 3..0 name sockets
  u32 addr;
  u16 value;
  int result;
};

enum class HwOp {
  SupplyA, SupplyB, SupplyC, HostPinSet, PinConfigure, ControlPinsDeclare, PinModeSet,
  ReadModeSet, DeviceIoEnable, BadBlockMemOp, MassStorageOp, Count
};

// One recorded call with hardware effects; args as passed (unused ones 0).
struct HwCall {
  HwOp op;
  u32 args[5];
  bool by_host;  // made by the host itself (read mode switched off after an operation)
};

// One MassStorageOp call: the arguments as passed and as answered.
struct MassStorageCall {
  int op;
  u64 state_in, position_in;
  u64 state_out, position_out;
  int result;
};

struct DelayCall {
  bool ms;  // DelayB (milliseconds) or DelayA (microseconds)
  u32 count;
};

struct SettingQuery {
  std::string name;
  bool text;
  bool found;
};

struct LeakRecord {
  u32 size;
  u32 serial;  // 1-based number of the MemAlloc call that made it
};

struct WindowSpan {
  u32 first;
  u32 count;
};

class Host : public FlashProgAPI {
 public:
  explicit Host(HostConfig cfg = HostConfig());
  ~Host() override;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Attaches the simulated hardware (null detaches); the hardware learns the
  // current socket states at once.
  void AttachHardware(HostHardware* hw);
  HostHardware* Hardware() const { return m_hw; }
  // The configuration as the host now uses it (the image moved out at construction).
  const HostConfig& Config() const { return m_cfg; }

  // Runs one algorithm operation as the host's current operation op.
  OpResult Run(AlgorithmTypes::DEV_OP_E op, const std::function<int()>& fn);
  // Runs a paged operation over blocks [first, first + count), one Run per
  // window of the configured size; stops after the first result that is not
  // ok. A Read window comes back into the read-back image after its call.
  std::vector<OpResult> RunPaged(AlgorithmTypes::DEV_OP_E op, u32 first, u32 count,
                                 const std::function<int(ImagePageInfo&)>& fn);
  // Ends the job: frees what the module left allocated and reports it.
  void EndJob();
  bool Ended() const { return m_ended; }

  // ---- Windows ----
  // The windows RunPaged makes for blocks [first, first + count).
  std::vector<WindowSpan> WindowPlan(u32 first, u32 count) const;
  // Fills the host's window buffer with blocks [first, first + count) of the
  // padded image (0xA5 for a read window) and describes it. The buffer is
  // reused by the next window.
  ImagePageInfo WindowBuild(u32 first, u32 count, bool for_read);
  // Copies a read window's buffer into the read-back image.
  void WindowReadBack(const ImagePageInfo& w);
  // The block list windows are cut from (the algorithm's GetDevSectors).
  void SetSectors(const DEVSECTORS* sectors, u32 num_sectors);
  void SetWindowBlocks(u32 n);
  void SetPagingMode(u32 mode) { m_cfg.paging_mode = mode; }
  void SetOffset64AllOnes(bool on) { m_cfg.offset64_all_ones = on; }

  // ---- Image ----
  u64 DeviceSize() const { return m_dev_size; }
  const std::vector<u8>& Image() const { return m_image; }
  u8 ImageByte(u64 off) const { return off < m_image.size() ? m_image[off] : 0xFF; }
  // The read-back image; bytes no read window reached read 0xFF.
  std::vector<u8> ReadBack(u64 off, u64 len) const;
  void SetImageCopyCap(u32 cap) { m_cfg.image_copy_cap = cap; }

  // ---- Inspection ----
  const std::vector<HostError>& Errors() const { return m_errors; }
  bool ErrorRaisedInJob() const {
    return !m_errors.empty() || !m_process_errors.empty() || !m_setting_refusal.empty();
  }
  // The line the host ended the job with when the module read a setting as a
  // number whose value is not one (HostConfig::not_numbers); empty otherwise.
  const std::string& SettingRefusal() const { return m_setting_refusal; }
  const std::vector<ProcessError>& ProcessErrors() const { return m_process_errors; }
  const std::vector<std::string>& EventLog() const { return m_event_log; }
  const std::vector<SettingQuery>& SettingQueries() const { return m_queries; }
  // Configured settings no query asked for, numeric and text, sorted.
  std::vector<std::string> UnreadSettings() const;

  size_t LiveBlocks() const;  // MemAlloc blocks live (text copies excluded)
  u64 LiveBytes() const { return m_live_bytes; }
  u32 AllocCalls() const { return m_alloc_calls; }
  u32 FailedAllocs() const { return m_failed_allocs; }
  const std::vector<LeakRecord>& Leaks() const { return m_leaks; }
  void SetAllocFailure(u32 at, bool sticky);

  bool BlockSelected(BLOCK_MAP_E map, u32 block) const;
  void BlockSelect(BLOCK_MAP_E map, u32 block, bool on);  // test-side, not recorded
  u32 MapBlocks() const { return (u32)m_maps[0].size(); }
  // One entry per BlockFlagsApply: the BlockFlagSet calls it closed.
  const std::vector<u32>& Applies() const { return m_applies; }
  u32 BlockFlagSets() const { return m_flag_sets; }

  // Host socket k = 1..4.
  SocketState StateOf(int host_socket) const;
  const SocketFailRecord* FailOf(int host_socket) const;
  const std::vector<SocketsFailCall>& SocketsFailCalls() const { return m_fail_calls; }
  u8 ActiveMask() const;  // bit d = internal socket d

  const std::vector<HwCall>& HwCalls() const { return m_hw_calls; }
  u32 HwCount(HwOp op) const { return m_hw_counts[(int)op]; }
  void SetRecordHwCalls(bool on) { m_cfg.record_hw_calls = on; }
  // Supply levels latched by the last apply: index 0 = A, 1 = B, 2 = C.
  u16 SupplyLatched(int i) const { return m_supply_latched[i]; }
  int ReadMode() const { return m_read_mode; }

  // ---- Mass-storage stream ----
  // The position a query answers; a prime, a seek or an advance sets it.
  u64 StreamPosition() const { return m_ms_pos; }
  void SetStreamPosition(u64 pos) { m_ms_pos = pos; }
  void SetAutoPrime(bool on) { m_cfg.ms_auto_prime = on; }
  void SetQueryState(u64 state) { m_cfg.ms_query_state = state; }
  // Loads 16 units of the stream at pos into the next ring half (see
  // HostConfig); false when the FPGA has no stream unit.
  bool StreamPrime(u64 pos);
  const std::vector<MassStorageCall>& MassStorageCalls() const { return m_ms_calls; }

  const std::vector<DelayCall>& Delays() const { return m_delays; }
  u32 StopChecks() const { return m_stop_checks; }
  void SetStopFromCall(u32 n) { m_cfg.stop_from_call = n; }
  void SetStopWhen(std::function<bool(u32)> f) { m_cfg.stop_when = std::move(f); }

  // ---- ProgAPI ----
  void SupplyASet(u16 level, bool apply) override;
  void SupplyBSet(u16 level, bool apply) override;
  void SupplyCSet(u16 level, bool apply) override;
  void HostPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u32 arg3, u32 arg4) override;
  int SystemEventCheck() override;
  void PinConfigure(PIN_NAME_E pin, u32 mode, PIN_LEVEL_E idle) override;
  void DelayA(u32 count) override;
  void DelayB(u32 count) override;
  u32 ParamAGet() override { return m_cfg.param_a; }
  vu16_p GangSocketBaseGet() override;
  vu16_p SingleSocketBaseGet() override;
  vu16_p CompareValueRegGet() override;
  vu16_p CompareMaskRegGet() override;
  const char* SystemStringGet(SYSTEM_STRING_E id) override;
  int OptionFlagGet(OPTION_FLAG_E option) override;
  void ControlPinsDeclare(u32 count, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                          PIN_NAME_E cle) override;
  int SocketsFail(AlgorithmTypes::DEV_OP_E op, u8 mask, u32 address, u16 value) override;
  bool BlockFlagGet(BLOCK_MAP_E map, u32 block) override;
  void BlockFlagSet(BLOCK_MAP_E map, u32 block, bool selected) override;
  void PinModeSet(u32 mode) override;
  void* MemAlloc(u32 bytes) override;
  void MemFree(void* p) override;
  bool SpecialFeatureGet(const char* name, u32* value) override;
  bool SpecialFeatureTextGet(const char* name, const char** text) override;
  void EventLogPost(const char* line) override;
  bool PinAvailable(PIN_NAME_E pin) override;
  void ErrorRaise(u32 code, u16 line, const char* file, const char* text) override;
  void SocketStateSet(SOCKET_STATE_E state, u8 socket) override;
  const HostOpRecord* CurrentOpGet() override { return &m_op; }
  int SocketStateGet(u16 socket) override;
  u32 WorkSpaceGet(u8** out) override;
  u32 ImageBufGet(u32 off, u8** dst, u32 len) override;
  void ReadModeSet(int mode) override;
  hw::BusAddr HwResourceGet(HW_RES_E res) override;
  void BadBlockMemOp(bool on) override;
  void DeviceIoEnable(bool on) override;
  void BlockFlagsApply() override;
  int JobTypeGet() override { return m_cfg.job_type; }
  int MassStorageOp(int op, u64* state, u64* position, u64* extra) override;

 private:
  struct Block {
    u32 size;
    u32 serial;
    bool text;  // a SpecialFeatureTextGet copy
  };
  struct AlignedFree {
    void operator()(u8* p) const;
  };

  void Violation(const char* kind, const std::string& text);
  void RecordHw(HwOp op, u32 a0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0, u32 a4 = 0,
                bool by_host = false);
  void SupplySet(int i, u16 level, bool apply);
  void* Allocate(u32 bytes, bool text);
  void ReleaseAll();
  void NotifySockets();
  bool MapIndex(const char* what, BLOCK_MAP_E map, u32 block, std::vector<u8>** m);
  void CopyImage(u64 off, u8* dst, u64 len) const;
  void CheckRange(u32 first, u32 count) const;

  HostConfig m_cfg;
  HostHardware* m_hw = nullptr;
  bool m_ended = false;
  HostOpRecord m_op{AlgorithmTypes::DEV_OP_NONE};

  std::vector<u8> m_image;  // unpadded; the rest of the device reads 0xFF
  u64 m_dev_size = 0;
  std::string m_image_size_text;
  const DEVSECTORS* m_sects = nullptr;
  u32 m_num_sects = 0;
  std::unique_ptr<u8[], AlignedFree> m_window;
  u64 m_window_cap = 0;
  static constexpr u64 kReadBackChunk = 1u << 20;
  std::vector<std::unique_ptr<u8[]>> m_readback;  // lazily allocated chunks

  std::vector<HostError> m_errors;
  std::vector<ProcessError> m_process_errors;
  std::vector<std::string> m_event_log;
  std::vector<SettingQuery> m_queries;
  std::set<std::string> m_read_names;
  std::string m_setting_refusal;

  std::unordered_map<void*, Block> m_blocks;
  std::unordered_set<void*> m_freed;
  u64 m_live_bytes = 0;
  u32 m_alloc_calls = 0;
  u32 m_failed_allocs = 0;
  std::vector<LeakRecord> m_leaks;
  std::unique_ptr<u8[], AlignedFree> m_workspace;

  std::vector<u8> m_maps[2];
  std::vector<u32> m_applies;
  u32 m_pending_sets = 0;
  u32 m_flag_sets = 0;

  SocketState m_sockets[4];  // internal socket d
  bool m_has_fail[4] = {false, false, false, false};
  SocketFailRecord m_fails[4] = {};
  std::vector<SocketsFailCall> m_fail_calls;

  std::vector<HwCall> m_hw_calls;
  u32 m_hw_counts[(int)HwOp::Count] = {};
  u16 m_supply_pending[3] = {0, 0, 0};
  u16 m_supply_latched[3] = {0, 0, 0};
  int m_read_mode = 1;
  std::set<u32> m_pins;

  u64 m_ms_pos = 0;
  int m_ms_next_half = 0;
  std::vector<MassStorageCall> m_ms_calls;

  std::vector<DelayCall> m_delays;
  u32 m_stop_checks = 0;
};

}  // namespace sim
