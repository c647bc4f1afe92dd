/*
 * Plays the host side of a programming job: it serves the module settings, memory, block maps,
 * socket states and image data, and passes hardware calls on while recording them. Run executes
 * one operation and turns a raised HostError into an OpResult; RunPaged splits a block range into
 * windows and calls Run for each. EndJob settles the leak account before memory is released.
 * Misuse by the module is reported through checker::Record, while bad configuration or bad
 * arguments from the embedding program throw standard exceptions. Hardware is optional: without it
 * the calls are still recorded but reach nothing.
 */
#include "sim/Host.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <stdexcept>

#include "frame/DeviceDef.h"
#include "sim/AddressMap.h"
#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/Rtos.h"
#include "sim/StreamUnit.h"

namespace sim {
namespace {

constexpr std::align_val_t kAlign{16};
// New memory gets a nonzero fill so that code relying on cleared memory does not work by accident.
constexpr u8 kNotCleared = 0xCD;
constexpr u8 kReadFill = 0xA5;
constexpr u8 kStreamFill = 0x5A;  // a mode-4 window: the image comes through the stream

// The host whose handler is installed for module processes.
Host* s_process_handler_owner = nullptr;

u8* AlignedNew(u64 bytes) {
  // A zero-byte request still allocates one byte, so null means failure and nothing else. Memory
  // from here needs the aligned delete in AlignedFree.
  return static_cast<u8*>(::operator new(bytes ? bytes : 1, kAlign, std::nothrow));
}

void Invalid(const std::string& field, const std::string& why) {
  throw std::invalid_argument("HostConfig." + field + ": " + why);
}

std::string ErrorText(const HostError& e) {
  std::string s = "code " + std::to_string(e.code) + ", line " + std::to_string(e.line) +
                  ", file " + e.file;
  if (e.has_text) s += ", text \"" + e.text + "\"";
  return s;
}

}  // namespace

std::string OpResult::Describe() const {
  if (error_raised) return "error raised: " + ErrorText(error);
  if (foreign_exception) return "foreign exception";
  return "returned " + std::to_string(code);
}

std::string ProcessError::Text() const {
  return "error raised in process " + process + ": " + ErrorText(error);
}

void Host::AlignedFree::operator()(u8* p) const { ::operator delete(p, kAlign); }

Host::Host(HostConfig cfg) : m_cfg(std::move(cfg)) {
  // Set first because the image check and SetSectors below both compare against the device size.
  m_dev_size = m_cfg.device_size ? m_cfg.device_size : devdef::_parms.dev_size;
  m_ms_pos = m_cfg.ms_start_position;
  if (m_cfg.image.size() > m_dev_size)
    Invalid("image", std::to_string(m_cfg.image.size()) + " bytes exceed the device size " +
                         std::to_string(m_dev_size));
  for (const auto& kv : m_cfg.settings)
    if (kv.first.empty()) Invalid("settings", "empty setting name");
  for (const auto& kv : m_cfg.text_settings)
    if (kv.first.empty()) Invalid("text_settings", "empty setting name");
  if (m_cfg.job_sockets & ~0xFu) Invalid("job_sockets", "only bits 3..0 name sockets");
  // Disabled sockets must be a subset of the job: job 0x3 with disabled 0x4 is refused.
  if (m_cfg.disabled_sockets & ~m_cfg.job_sockets)
    Invalid("disabled_sockets", "a disabled socket must be in the job");
  if (m_cfg.sectors)
    SetSectors(m_cfg.sectors, m_cfg.num_sectors);
  else
    SetSectors(devdef::_sects, m_cfg.num_sectors ? m_cfg.num_sectors : devdef::kNumBlocks);
  // Follows SetSectors because the window size is checked against the length of the block list.
  SetWindowBlocks(m_cfg.window_blocks);
  // The maps must reach past the block offset: 1000 blocks with an offset of 24 need at least 1024
  // entries.
  u32 min_map = m_num_sects + m_cfg.block_offset;
  u32 map_blocks = m_cfg.map_blocks ? m_cfg.map_blocks : min_map;
  if (map_blocks < min_map)
    Invalid("map_blocks", std::to_string(map_blocks) + " is below num_sectors + block_offset = " +
                              std::to_string(min_map));
  // Every block starts out selected for both erase and program. Until this point the maps are
  // empty, which is why the map check in SetSectors does not apply to its first call.
  m_maps[0].assign(map_blocks, 1);
  m_maps[1].assign(map_blocks, 1);

  m_image = std::move(m_cfg.image);
  // A moved-from vector has an unspecified content, so it is emptied explicitly; from here on the
  // image is read from m_image.
  m_cfg.image.clear();
  m_image_size_text = std::to_string(m_image.size());

  for (int d = 0; d < 4; ++d) {
    if (!(m_cfg.job_sockets & (1u << d)))
      m_sockets[d] = SocketState::NotInJob;
    else if (m_cfg.disabled_sockets & (1u << d))
      m_sockets[d] = SocketState::Disabled;
    else
      m_sockets[d] = SocketState::Active;
  }

  if (m_cfg.available_pins.empty()) {
    // By default the pins of the device definition count as available, except those not connected,
    // together with the address lines A0 to A31. A configured list replaces both sources.
    for (u32 i = 0; i < devdef::kNumPins; ++i)
      if (devdef::_pins[i].pin_mode != PIN_MODE_NC) m_pins.insert(devdef::_pins[i].pin_name);
    for (u32 a = PIN_A0; a <= PIN_A31; ++a) m_pins.insert(a);
  } else {
    m_pins.insert(m_cfg.available_pins.begin(), m_cfg.available_pins.end());
  }
  // Pin name 0 is removed whichever source filled the set, so PinAvailable answers false for it.
  m_pins.erase(0);

  // A HostError that ends a module process is this job's error: keep it for
  // the loader, which reports it. Anything else stays a violation.
  s_process_handler_owner = this;
  // The handler captures this host, so it must be uninstalled before the host goes away. Returning
  // true marks the exception as dealt with; false hands it back.
  SetProcessExceptionHandler([this](std::exception_ptr e, const std::string& process) {
    try {
      std::rethrow_exception(e);
    } catch (const HostError& he) {
      m_process_errors.push_back(ProcessError{process, he});
      return true;
    } catch (...) {
      return false;
    }
  });
}

Host::~Host() {
  // EndJob comes before ReleaseAll because the leak list is built from the blocks still live.
  if (!m_ended) EndJob();
  ReleaseAll();  // anything allocated after the end of the job
  // A host constructed later takes over the handler, so this one may remove it only while it is
  // still the owner.
  if (s_process_handler_owner == this) {
    SetProcessExceptionHandler(nullptr);
    s_process_handler_owner = nullptr;
  }
}

void Host::AttachHardware(HostHardware* hw) {
  m_hw = hw;
  // Tells newly attached hardware the current active mask at once; otherwise it would learn it
  // only at the next state change.
  NotifySockets();
}

void Host::Violation(const char* kind, const std::string& text) {
  checker::Record(HostViolation::kComponent, kind, text);
}

// ---------------------------------------------------------------- operations

OpResult Host::Run(AlgorithmTypes::DEV_OP_E op, const std::function<int()>& fn) {
  // Both kinds of exception end here and give code -1. A HostError is an expected way for a module
  // to stop and is kept in the result, while another exception is also a violation.
  OpResult r;
  m_op.op = op;
  try {
    r.code = fn();
  } catch (const HostError& e) {
    r.error_raised = true;
    r.error = e;
    r.code = -1;
  } catch (...) {
    r.foreign_exception = true;
    r.code = -1;
    Violation(HostViolation::kForeignException,
              "an exception other than HostError ended operation " + std::to_string(op));
  }
  m_op.op = AlgorithmTypes::DEV_OP_NONE;
  // A host restores its gang mode after every operation.
  if (m_read_mode == 2) {
    // Restored after failures too, so the next operation does not start in mode 2. The record is
    // marked as made by the host, which sets it apart from the module's own calls.
    m_read_mode = 1;
    RecordHw(HwOp::ReadModeSet, 1, 0, 0, 0, 0, true);
    if (m_hw) m_hw->ReadModeSet(1);
  }
  return r;
}

std::vector<OpResult> Host::RunPaged(AlgorithmTypes::DEV_OP_E op, u32 first, u32 count,
                                     const std::function<int(ImagePageInfo&)>& fn) {
  std::vector<OpResult> results;
  const bool read = op == AlgorithmTypes::READ;
  // Windows run in ascending order and share one buffer, so a window must be finished, including
  // its read-back, before the next is built.
  for (const WindowSpan& s : WindowPlan(first, count)) {
    ImagePageInfo w = WindowBuild(s.first, s.count, read);
    // A host with a mass-storage unit primes the stream at a mode-4 window.
    if (m_cfg.ms_auto_prime && w.paging_mode == 4 &&
        (op == AlgorithmTypes::PROGRAM || op == AlgorithmTypes::VERIFY))
      StreamPrime(((u64)w.beg_offset_hi << 32) | w.beg_offset_lo);
    results.push_back(Run(op, [&] { return fn(w); }));
    // Runs before the result is checked, so data read by a failed operation is kept as well.
    if (read) WindowReadBack(w);
    if (!results.back().ok()) break;
  }
  return results;
}

void Host::EndJob() {
  if (m_ended) return;
  m_ended = true;
  m_leaks.clear();
  // Text copies are owned by the host and are left out of the leak list.
  for (const auto& kv : m_blocks)
    if (!kv.second.text) m_leaks.push_back(LeakRecord{kv.second.size, kv.second.serial});
  // The blocks are keyed by address, so sorting by serial restores the order of allocation and
  // makes the message repeatable.
  std::sort(m_leaks.begin(), m_leaks.end(),
            [](const LeakRecord& a, const LeakRecord& b) { return a.serial < b.serial; });
  ReleaseAll();
  // A raised error can cut a module off before its cleanup, so leaks are then no violation, though
  // m_leaks still lists them.
  if (!m_leaks.empty() && !ErrorRaisedInJob()) {
    std::string text = std::to_string(m_leaks.size()) + " block(s) never freed:";
    for (const LeakRecord& l : m_leaks)
      text += " #" + std::to_string(l.serial) + " (" + std::to_string(l.size) + " bytes)";
    Violation(HostViolation::kLeak, text);
  }
}

// ---------------------------------------------------------------- settings

bool Host::SpecialFeatureGet(const char* name, u32* value) {
  if (!name || !value) {
    Violation(HostViolation::kNullPointer, "SpecialFeatureGet with a null name or value pointer");
    return false;
  }
  auto it = m_cfg.settings.find(name);
  bool found = it != m_cfg.settings.end();
  // Logged before the refusal below can throw, so the failing query shows up in the log too.
  m_queries.push_back(SettingQuery{name, false, found});
  m_read_names.insert(name);
  // A value the user typed that is no number must not quietly become the
  // module's default: the host ends the job.
  auto bad = m_cfg.not_numbers.find(name);
  // A usable number takes precedence over an entry in not_numbers.
  if (!found && bad != m_cfg.not_numbers.end()) {
    m_setting_refusal = bad->second;
    throw HostError{0, 0, "host", bad->second, true};
  }
  // When the setting is absent the caller's variable is left untouched, so a default placed there
  // beforehand survives.
  if (found) *value = it->second;
  return found;
}

bool Host::SpecialFeatureTextGet(const char* name, const char** text) {
  if (!name || !text) {
    Violation(HostViolation::kNullPointer, "SpecialFeatureTextGet with a null name or text pointer");
    return false;
  }
  auto it = m_cfg.text_settings.find(name);
  bool found = it != m_cfg.text_settings.end();
  m_queries.push_back(SettingQuery{name, true, found});
  m_read_names.insert(name);
  if (!found) return false;
  const std::string& v = it->second;
  // The module gets a terminated copy instead of a pointer into the configuration. It is marked as
  // text, so it neither advances the MemAlloc count nor counts as a leak, and it lives until
  // MemFree or ReleaseAll.
  u8* copy = static_cast<u8*>(Allocate((u32)v.size() + 1, true));
  if (!copy) return false;
  std::memcpy(copy, v.data(), v.size());
  copy[v.size()] = 0;
  *text = reinterpret_cast<const char*>(copy);
  return true;
}

std::vector<std::string> Host::UnreadSettings() const {
  std::vector<std::string> out;
  for (const auto& kv : m_cfg.settings)
    if (!m_read_names.count(kv.first)) out.push_back(kv.first);
  for (const auto& kv : m_cfg.text_settings)
    if (!m_read_names.count(kv.first)) out.push_back(kv.first);
  // A name may stand in both setting tables, and std::unique removes only neighbouring duplicates,
  // so the list is sorted first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---------------------------------------------------------------- memory

void* Host::Allocate(u32 bytes, bool text) {
  u8* p = AlignedNew(bytes);
  if (!p) return nullptr;
  std::memset(p, kNotCleared, bytes ? bytes : 1);
  m_blocks[p] = Block{bytes, text ? 0 : m_alloc_calls, text};
  // The allocator may hand out an address again; dropping it from the freed set keeps an address
  // from being live and freed at once.
  m_freed.erase(p);
  m_live_bytes += bytes;
  return p;
}

void* Host::MemAlloc(u32 bytes) {
  // Failed calls count too, which keeps failure positions stable. With alloc_fail_at 3 the third
  // call fails; with sticky set, so do all later ones.
  ++m_alloc_calls;
  const u32 at = m_cfg.alloc_fail_at;
  bool inject = at && (m_alloc_calls == at || (m_cfg.alloc_fail_sticky && m_alloc_calls > at));
  // Live bytes include text copies, so those reduce what a module can still allocate under the
  // limit.
  if (inject || m_live_bytes + bytes > m_cfg.mem_limit) {
    ++m_failed_allocs;
    return nullptr;
  }
  void* p = Allocate(bytes, false);
  if (!p) ++m_failed_allocs;
  return p;
}

void Host::MemFree(void* p) {
  if (!p) return;
  auto it = m_blocks.find(p);
  if (it == m_blocks.end()) {
    // The set of freed addresses tells a second free from a pointer that was never handed out. In
    // both cases nothing is released.
    if (m_freed.count(p))
      Violation(HostViolation::kDoubleFree, "MemFree of a block already freed");
    else
      Violation(HostViolation::kForeignFree, "MemFree of memory MemAlloc did not hand out");
    return;
  }
  // The size is read before the erase, which invalidates the iterator.
  m_live_bytes -= it->second.size;
  m_blocks.erase(it);
  m_freed.insert(p);
  AlignedFree()(static_cast<u8*>(p));
}

void Host::ReleaseAll() {
  for (auto& kv : m_blocks) AlignedFree()(static_cast<u8*>(kv.first));
  m_blocks.clear();
  // Forgetting the freed addresses means that a MemFree of an old pointer after this counts as
  // foreign, not as a double free.
  m_freed.clear();
  m_live_bytes = 0;
  m_workspace.reset();
}

size_t Host::LiveBlocks() const {
  size_t n = 0;
  for (const auto& kv : m_blocks)
    if (!kv.second.text) ++n;
  return n;
}

void Host::SetAllocFailure(u32 at, bool sticky) {
  m_cfg.alloc_fail_at = at;
  m_cfg.alloc_fail_sticky = sticky;
}

u32 Host::WorkSpaceGet(u8** out) {
  if (!out) {
    Violation(HostViolation::kNullPointer, "WorkSpaceGet with a null out pointer");
    return 0;
  }
  // Allocated on first use and kept until ReleaseAll, so later calls return the same block with
  // its content. It is not in m_blocks and affects neither the allocation count nor the leak list.
  if (!m_workspace) {
    m_workspace.reset(AlignedNew(m_cfg.workspace_size));
    if (!m_workspace) return 0;
    std::memset(m_workspace.get(), kNotCleared, m_cfg.workspace_size);
  }
  *out = m_workspace.get();
  return m_cfg.workspace_size;
}

// ---------------------------------------------------------------- event log, errors

void Host::EventLogPost(const char* line) {
  if (!line) {
    Violation(HostViolation::kNullPointer, "EventLogPost with a null text");
    return;
  }
  m_event_log.emplace_back(line);
}

void Host::ErrorRaise(u32 code, u16 line, const char* file, const char* text) {
  // Copies: the text may sit in a buffer that unwinding destroys.
  HostError e{code, line, file ? file : "", text ? text : "", text != nullptr};
  // Stored before the throw, so the error stays on record even if a caller catches the exception.
  m_errors.push_back(e);
  throw e;
}

// ---------------------------------------------------------------- job values

const char* Host::SystemStringGet(SYSTEM_STRING_E id) {
  if (id == SYSTEM_STRING_IMAGE_SIZE) return m_image_size_text.c_str();
  // One identifier gives an empty string without complaint; other unknown ones also give an empty
  // string but record a violation.
  if (id != SYSTEM_STRING_RESERVED_19)
    Violation(HostViolation::kBadString, "SystemStringGet(" + std::to_string((int)id) + ")");
  return "";
}

int Host::OptionFlagGet(OPTION_FLAG_E option) {
  return option == OPTION_FLAG_BYTE_ORDER ? m_cfg.option_byte_order : 0;
}

int Host::SystemEventCheck() {
  ++m_stop_checks;
  // With stop_from_call 5, calls one to four fall through to stop_when, and from the fifth on the
  // answer is 1 without asking it. Zero turns this test off.
  if (m_cfg.stop_from_call && m_stop_checks >= m_cfg.stop_from_call) return 1;
  if (m_cfg.stop_when && m_cfg.stop_when(m_stop_checks)) return 1;
  return 0;
}

void Host::DelayA(u32 count) {
  m_delays.push_back(DelayCall{false, count});
  // No real time passes: the virtual clock is advanced. The cast to 64 bits comes before the
  // multiplication so that a large count cannot overflow.
  Clock::Advance((u64)count * Clock::kTicksPerUs);
}

void Host::DelayB(u32 count) {
  m_delays.push_back(DelayCall{true, count});
  Clock::Advance((u64)count * Clock::kTicksPerMs);
}

// ---------------------------------------------------------------- block maps

bool Host::MapIndex(const char* what, BLOCK_MAP_E map, u32 block, std::vector<u8>** m) {
  // Sets the output pointer only when it returns true, so callers must test the result before
  // using it.
  if (map != BLOCK_MAP_ERASE && map != BLOCK_MAP_PROGRAM) {
    Violation(HostViolation::kBadMap, std::string(what) + " on map " + std::to_string((int)map));
    return false;
  }
  if (block >= m_maps[map].size()) {
    Violation(HostViolation::kBlockOutOfRange,
              std::string(what) + " block " + std::to_string(block) + " of a " +
                  std::to_string(m_maps[map].size()) + "-block map");
    return false;
  }
  *m = &m_maps[map];
  return true;
}

bool Host::BlockFlagGet(BLOCK_MAP_E map, u32 block) {
  std::vector<u8>* m;
  return MapIndex("BlockFlagGet", map, block, &m) && (*m)[block] != 0;
}

void Host::BlockFlagSet(BLOCK_MAP_E map, u32 block, bool selected) {
  std::vector<u8>* m;
  if (!MapIndex("BlockFlagSet", map, block, &m)) return;
  (*m)[block] = selected ? 1 : 0;
  // The flag has already changed at this point; BlockFlagsApply merely logs how many sets came
  // before it and restarts the count.
  ++m_pending_sets;
  ++m_flag_sets;
}

void Host::BlockFlagsApply() {
  m_applies.push_back(m_pending_sets);
  m_pending_sets = 0;
}

bool Host::BlockSelected(BLOCK_MAP_E map, u32 block) const {
  // A map value other than erase selects the program map, and a block past the end reads as not
  // selected, without a violation.
  const std::vector<u8>& m = m_maps[map == BLOCK_MAP_ERASE ? 0 : 1];
  return block < m.size() && m[block] != 0;
}

void Host::BlockSelect(BLOCK_MAP_E map, u32 block, bool on) {
  std::vector<u8>& m = m_maps[map == BLOCK_MAP_ERASE ? 0 : 1];
  // Unlike BlockFlagSet, this throws on a bad block and leaves the counters of the module's own
  // calls alone.
  if (block >= m.size()) throw std::out_of_range("BlockSelect: block " + std::to_string(block));
  m[block] = on ? 1 : 0;
}

// ---------------------------------------------------------------- sockets

u8 Host::ActiveMask() const {
  u8 m = 0;
  for (int d = 0; d < 4; ++d)
    if (m_sockets[d] == SocketState::Active) m |= (u8)(1u << d);
  return m;
}

void Host::NotifySockets() {
  if (m_hw) m_hw->SocketStatesChanged(ActiveMask());
}

SocketState Host::StateOf(int host_socket) const {
  if (host_socket < 1 || host_socket > 4) throw std::out_of_range("StateOf: socket 1..4");
  // Host sockets count in the opposite direction to the DUT index: socket 1 is index 3 and socket
  // 4 is index 0.
  return m_sockets[4 - host_socket];
}

const SocketFailRecord* Host::FailOf(int host_socket) const {
  if (host_socket < 1 || host_socket > 4) throw std::out_of_range("FailOf: socket 1..4");
  int d = 4 - host_socket;
  return m_has_fail[d] ? &m_fails[d] : nullptr;
}

int Host::SocketStateGet(u16 socket) {
  if (socket < 1 || socket > 4) {
    Violation(HostViolation::kBadSocket, "SocketStateGet(" + std::to_string(socket) + ")");
    return 3;
  }
  switch (m_sockets[4 - socket]) {
    case SocketState::Active: return SOCKET_STATE_ACTIVE;
    case SocketState::Disabled: return SOCKET_STATE_DISABLED;
    case SocketState::Failed: return 2;
    case SocketState::NotInJob: break;
  }
  return 3;
}

void Host::SocketStateSet(SOCKET_STATE_E state, u8 socket) {
  if (socket < 1 || socket > 4) {
    Violation(HostViolation::kBadSocket, "SocketStateSet socket " + std::to_string(socket));
    return;
  }
  SocketState& s = m_sockets[4 - socket];
  if (state == SOCKET_STATE_ACTIVE) {
    // The only moves allowed here are between Active and Disabled. A failed socket, or one outside
    // the job, is silently left as it is, and so is a socket already in the requested state.
    if (s != SocketState::Disabled) return;
    s = SocketState::Active;
  } else if (state == SOCKET_STATE_DISABLED) {
    if (s != SocketState::Active) return;
    s = SocketState::Disabled;
  } else {
    Violation(HostViolation::kBadSocketState, "SocketStateSet state " + std::to_string((int)state));
    return;
  }
  NotifySockets();
}

int Host::SocketsFail(AlgorithmTypes::DEV_OP_E op, u8 mask, u32 address, u16 value) {
  // Only bits 3..0 name sockets: the engine also passes sequencer result
  // bytes (m | m << 4 on time-outs, 0xFF when the sequencer hung).
  bool changed = false;
  for (int d = 0; d < 4; ++d) {
    if (!(mask & (1u << d))) continue;
    SocketState& s = m_sockets[d];
    // A socket that has already failed is skipped, which preserves the record of its first
    // failure.
    if (s != SocketState::Active && s != SocketState::Disabled) continue;
    // Failing a disabled socket does not alter the active mask, so the hardware is notified only
    // if an active one was lost.
    changed = changed || s == SocketState::Active;
    s = SocketState::Failed;
    m_has_fail[d] = true;
    m_fails[d] = SocketFailRecord{(u32)op, address, value};
  }
  int left = 0;
  for (int d = 0; d < 4; ++d)
    if (m_sockets[d] == SocketState::Active) ++left;
  m_fail_calls.push_back(SocketsFailCall{(u32)op, mask, address, value, left});
  if (changed) NotifySockets();
  // For example, mask 0x33 with four active sockets fails DUT indexes 0 and 1 and returns 2. The
  // upper bits are ignored here but kept in the call log.
  return left;
}

// ---------------------------------------------------------------- hardware calls

void Host::RecordHw(HwOp op, u32 a0, u32 a1, u32 a2, u32 a3, u32 a4, bool by_host) {
  // The counters run even when the detailed log is turned off.
  ++m_hw_counts[(int)op];
  if (m_cfg.record_hw_calls) m_hw_calls.push_back(HwCall{op, {a0, a1, a2, a3, a4}, by_host});
}

void Host::SupplySet(int i, u16 level, bool apply) {
  // Computes the log entry from the index, so SupplyA, SupplyB and SupplyC must stay consecutive
  // in HwOp.
  RecordHw((HwOp)((int)HwOp::SupplyA + i), level, apply);
  m_supply_pending[i] = level;
  if (!apply) return;
  // Applying one supply latches the pending levels of all three. If A is set without apply and B
  // then with it, both new levels reach the hardware in one call.
  std::copy(m_supply_pending, m_supply_pending + 3, m_supply_latched);
  if (m_hw) m_hw->SuppliesApply(m_supply_latched[0], m_supply_latched[1], m_supply_latched[2]);
}

void Host::SupplyASet(u16 level, bool apply) { SupplySet(0, level, apply); }
void Host::SupplyBSet(u16 level, bool apply) { SupplySet(1, level, apply); }
void Host::SupplyCSet(u16 level, bool apply) { SupplySet(2, level, apply); }

void Host::HostPinSet(PIN_NAME_E pin, PIN_LEVEL_E level, u32 arg3, u32 arg4) {
  RecordHw(HwOp::HostPinSet, pin, level, arg3, arg4);
  if (m_hw) m_hw->HostPinSet(pin, level, arg3, arg4);
}

void Host::PinConfigure(PIN_NAME_E pin, u32 mode, PIN_LEVEL_E idle) {
  RecordHw(HwOp::PinConfigure, pin, mode, idle);
  if (m_hw) m_hw->PinConfigure(pin, mode, idle);
}

void Host::ControlPinsDeclare(u32 count, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale,
                              PIN_NAME_E cle) {
  RecordHw(HwOp::ControlPinsDeclare, count, we, oe, ale, cle);
  if (m_hw) m_hw->ControlPinsDeclare(count, we, oe, ale, cle);
}

void Host::PinModeSet(u32 mode) {
  RecordHw(HwOp::PinModeSet, mode);
  if (m_hw) m_hw->PinModeSet(mode);
}

void Host::ReadModeSet(int mode) {
  RecordHw(HwOp::ReadModeSet, (u32)mode);
  // Remembered so that Run can undo mode 2 when the operation ends.
  m_read_mode = mode;
  if (m_hw) m_hw->ReadModeSet(mode);
}

void Host::DeviceIoEnable(bool on) {
  RecordHw(HwOp::DeviceIoEnable, on);
  if (m_hw) m_hw->DeviceIoEnable(on);
}

void Host::BadBlockMemOp(bool on) {
  RecordHw(HwOp::BadBlockMemOp, on);
  if (m_hw) m_hw->BadBlockMemOp(on);
}

// The host's image stream: query (1) answers the stream position, advance (2)
// moves it without moving data, seek (3) primes the unit there. The stream
// is the padded image in order; it knows nothing of block maps.
int Host::MassStorageOp(int op, u64* state, u64* position, u64* extra) {
  RecordHw(HwOp::MassStorageOp, (u32)op);
  if (!state || !position || !extra) {
    Violation(HostViolation::kNullPointer, "MassStorageOp(" + std::to_string(op) + ") with a null pointer");
    return 0;
  }
  // Takes the input values before the operation can overwrite them, so the log shows both sides of
  // the call.
  MassStorageCall c{op, *state, *position, 0, 0, 0};
  int r = 0;
  if (m_hw) {
    switch (op) {
      case 1:
        *state = m_cfg.ms_query_state;
        *position = m_ms_pos;
        r = 1;
        break;
      case 2:
        m_ms_pos = *position;
        // The position moves even when the FPGA has no stream unit; only the counter needs one.
        if (StreamUnit* su = m_hw->Stream()) ++su->Counters().advances;
        r = 1;
        break;
      case 3:
        // A seek beyond the device, or without a stream unit, returns 0 and leaves the position
        // unchanged.
        if (*position < m_dev_size && StreamPrime(*position)) {
          ++m_hw->Stream()->Counters().seeks;
          r = 1;
        }
        break;
      default:
        Violation(HostViolation::kBadMassStorageOp, "MassStorageOp(" + std::to_string(op) + ")");
        break;
    }
  }
  c.state_out = *state;
  c.position_out = *position;
  c.result = r;
  m_ms_calls.push_back(c);
  return r;
}

bool Host::StreamPrime(u64 pos) {
  StreamUnit* su = m_hw ? m_hw->Stream() : nullptr;
  if (!su) return false;
  // The source is installed before priming so that the unit has an image to draw from. It refers
  // to this host, which must therefore outlive its use.
  su->SetSource([this](u64 off, u8* out, u32 n) { CopyImage(off, out, n); });
  int half = m_cfg.ms_pinned_half == 0 || m_cfg.ms_pinned_half == 1 ? m_cfg.ms_pinned_half : m_ms_next_half;
  // Alternates 0, 1, 0 with each prime, even while a half is pinned.
  m_ms_next_half ^= 1;
  su->Prime(pos, half);
  m_ms_pos = pos;
  return true;
}

bool Host::PinAvailable(PIN_NAME_E pin) { return m_pins.count(pin) != 0; }

vu16_p Host::GangSocketBaseGet() { return vu16_p(addr::kGangPort); }
vu16_p Host::SingleSocketBaseGet() { return vu16_p(addr::kSinglePort); }
vu16_p Host::CompareValueRegGet() { return vu16_p(addr::kCompValueReg); }
vu16_p Host::CompareMaskRegGet() { return vu16_p(addr::kCompMaskReg); }

hw::BusAddr Host::HwResourceGet(HW_RES_E res) {
  if ((u32)res >= addr::kNumResources) {
    Violation(HostViolation::kBadResource, "HwResourceGet(" + std::to_string((u32)res) + ")");
    return 0;
  }
  return addr::ResourceAddr(res);
}

// ---------------------------------------------------------------- image and windows

void Host::CopyImage(u64 off, u8* dst, u64 len) const {
  // Bytes beyond the image read as 0xFF: with a 10-byte image, offset 8 and length 4 give two
  // image bytes and two of padding. The first comparison keeps the subtraction from wrapping.
  u64 have = off < m_image.size() ? std::min<u64>(len, m_image.size() - off) : 0;
  if (have) std::memcpy(dst, m_image.data() + off, have);
  if (len > have) std::memset(dst + have, 0xFF, len - have);
}

u32 Host::ImageBufGet(u32 off, u8** dst, u32 len) {
  if (!dst || !*dst) {
    Violation(HostViolation::kNullPointer, "ImageBufGet with a null destination");
    return 0;
  }
  if (off >= m_dev_size) return 0;
  u64 n = std::min<u64>(len, m_dev_size - off);
  // The copy may be shorter than requested, so callers must go by the returned count. An offset
  // past the device gives 0.
  if (m_cfg.image_copy_cap) n = std::min<u64>(n, m_cfg.image_copy_cap);
  CopyImage(off, *dst, n);
  return (u32)n;
}

void Host::SetSectors(const DEVSECTORS* sectors, u32 num_sectors) {
  if (!sectors || num_sectors == 0) Invalid("sectors", "an empty block list");
  // A block's end is inclusive, so the last valid value is the device size minus one.
  for (u32 i = 0; i < num_sectors; ++i)
    if (sectors[i].end < sectors[i].start || sectors[i].end >= m_dev_size)
      Invalid("sectors", "block " + std::to_string(i) + " lies outside the device");
  if (m_maps[0].size() && m_maps[0].size() < num_sectors + m_cfg.block_offset)
    Invalid("sectors", "more blocks than the job maps hold");
  // The list is kept by pointer, not copied, and must stay alive while the host uses it.
  m_sects = sectors;
  m_num_sects = num_sectors;
}

void Host::SetWindowBlocks(u32 n) {
  if (n > m_num_sects)
    Invalid("window_blocks", std::to_string(n) + " exceeds the " + std::to_string(m_num_sects) +
                                 "-block list");
  m_cfg.window_blocks = n;
}

void Host::CheckRange(u32 first, u32 count) const {
  // Compares count with the remainder instead of adding first and count, which could wrap in 32
  // bits.
  if (count == 0 || first >= m_num_sects || count > m_num_sects - first)
    throw std::invalid_argument("window blocks [" + std::to_string(first) + ", +" +
                                std::to_string(count) + ") outside the " +
                                std::to_string(m_num_sects) + "-block list");
}

std::vector<WindowSpan> Host::WindowPlan(u32 first, u32 count) const {
  CheckRange(first, count);
  // A window size of 0 means one window for the whole range. With size 4, ten blocks from 0 give
  // spans of 4, 4 and 2.
  u32 w = m_cfg.window_blocks ? m_cfg.window_blocks : count;
  std::vector<WindowSpan> spans;
  for (u32 f = first; f < first + count; f += w) spans.push_back(WindowSpan{f, std::min(w, first + count - f)});
  return spans;
}

ImagePageInfo Host::WindowBuild(u32 first, u32 count, bool for_read) {
  CheckRange(first, count);
  u64 beg = m_sects[first].start;
  // Covers everything from the first block's start to the last block's inclusive end, so the
  // blocks are expected in ascending order.
  u64 bytes = (u64)m_sects[first + count - 1].end - beg + 1;
  // The buffer only grows and is reused, so building a window overwrites the data of the previous
  // one, and growing it invalidates older pointers.
  if (bytes > m_window_cap) {
    m_window.reset(AlignedNew(bytes));
    if (!m_window) throw std::bad_alloc();
    m_window_cap = bytes;
  }
  u8* buf = m_window.get();
  if (for_read)
    std::memset(buf, kReadFill, bytes);
  else if (m_cfg.paging_mode == 4)  // the data comes through the stream
    std::memset(buf, kStreamFill, bytes);
  else
    CopyImage(beg, buf, bytes);
  ImagePageInfo w{};
  w.beg_data_p = buf;
  // Points at the last byte, not past it; WindowReadBack adds 1 to get the length back.
  w.end_data_p = buf + bytes - 1;
  w.beg_offset_lo = (u32)beg;
  w.beg_offset_hi = (u32)(beg >> 32);
  w.first_sector = first;
  w.num_sectors = count;
  w.paging_mode = m_cfg.paging_mode;
  w.beg_offset64 = m_cfg.offset64_all_ones ? ~0ull : beg;
  return w;
}

void Host::WindowReadBack(const ImagePageInfo& w) {
  if (!w.beg_data_p || w.end_data_p < w.beg_data_p) return;
  u64 off = ((u64)w.beg_offset_hi << 32) | w.beg_offset_lo;
  u64 len = (u64)(w.end_data_p - w.beg_data_p) + 1;
  if (off >= m_dev_size) return;
  len = std::min(len, m_dev_size - off);
  // One slot per chunk, rounded up so that a partial last chunk has one too. The chunks themselves
  // are allocated on first write, which keeps a sparse read of a large device cheap.
  if (m_readback.empty()) m_readback.resize((m_dev_size + kReadBackChunk - 1) / kReadBackChunk);
  const u8* src = w.beg_data_p;
  while (len) {
    u64 c = off / kReadBackChunk, in = off % kReadBackChunk;
    // Each pass stops at a chunk boundary, so a window that straddles two chunks is copied in two
    // parts.
    u64 n = std::min(len, kReadBackChunk - in);
    if (!m_readback[c]) {
      m_readback[c].reset(new u8[kReadBackChunk]);
      // Bytes of the chunk that no window covers then read as 0xFF, the same value ReadBack gives
      // for chunks that do not exist.
      std::memset(m_readback[c].get(), 0xFF, kReadBackChunk);
    }
    std::memcpy(m_readback[c].get() + in, src, n);
    src += n;
    off += n;
    len -= n;
  }
}

std::vector<u8> Host::ReadBack(u64 off, u64 len) const {
  std::vector<u8> out;
  if (off >= m_dev_size) return out;
  // A range that runs past the device is shortened, so the result can hold fewer bytes than
  // requested.
  len = std::min(len, m_dev_size - off);
  out.assign(len, 0xFF);
  u64 done = 0;
  while (done < len) {
    u64 c = (off + done) / kReadBackChunk, in = (off + done) % kReadBackChunk;
    u64 n = std::min(len - done, kReadBackChunk - in);
    if (c < m_readback.size() && m_readback[c])
      std::memcpy(out.data() + done, m_readback[c].get() + in, n);
    done += n;
  }
  return out;
}

}  // namespace sim
