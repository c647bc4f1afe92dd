// Configuration of the simulated host for one job.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frame/DevRecords.h"
#include "platform/types.h"

namespace sim {

struct HostConfig {
  // User settings ("special features"): numeric and text, looked up by exact,
  // case-sensitive name. A name may not be empty.
  std::map<std::string, u32> settings;
  std::map<std::string, std::string> text_settings;
  // Settings whose value is not a number, with the line to refuse the job
  // with when the module reads one of them as a number.
  std::map<std::string, std::string> not_numbers;

  // The user image, unpadded. The host pads it with 0xFF to device_size.
  std::vector<u8> image;
  // Bytes of the whole device image; 0 = this build's dev_size.
  u64 device_size = 0;
  // The device's block list for windows (the algorithm's GetDevSectors);
  // null = this build's list.
  const DEVSECTORS* sectors = nullptr;
  u32 num_sectors = 0;  // entries of sectors; 0 with sectors null = 1024
  // Blocks in each job map; 0 = num_sectors + block_offset. Never fewer.
  u32 map_blocks = 0;
  u32 block_offset = 0;  // the device's host_blk_offset

  // Sockets in the job and their start state; bit d = internal socket d
  // (host socket 4 - d). Sockets outside job_sockets are not in the job;
  // those in disabled_sockets start DISABLED, the others ACTIVE.
  u8 job_sockets = 0xF;
  u8 disabled_sockets = 0;

  // Memory: total live MemAlloc bytes allowed; failure injection: the
  // alloc_fail_at-th MemAlloc call (1-based) fails, and with alloc_fail_sticky
  // every call from then on. 0 = no injection.
  u64 mem_limit = 64ull << 20;
  u32 alloc_fail_at = 0;
  bool alloc_fail_sticky = false;
  u32 workspace_size = 16u << 20;

  // Windows: blocks per window (0 = the whole range), paging mode, and
  // whether beg_offset64 reads all ones ("not given").
  u32 window_blocks = 0;
  u32 paging_mode = 1;
  bool offset64_all_ones = false;
  // Caps the bytes one ImageBufGet copies (0 = no cap), to test short copies.
  u32 image_copy_cap = 0;

  // Job values.
  int job_type = 1;  // 1 = program job
  u32 param_a = 0;
  int option_byte_order = 0;  // OptionFlagGet(OPTION_FLAG_BYTE_ORDER)

  // Stop script: SystemEventCheck answers nonzero from its stop_from_call-th
  // call on (1-based; 0 = never), or whenever stop_when(call number) is true.
  u32 stop_from_call = 0;
  std::function<bool(u32 call)> stop_when;

  // Pins the adapter offers (PinAvailable); empty = the connected pins of
  // this build's pin table and PIN_A0..PIN_A31.
  std::vector<u32> available_pins;

  // Keep the ordered list of hardware calls (counters are always kept).
  bool record_hw_calls = true;

  // Mass-storage stream (Super-Boost FPGAs). With auto-prime the host primes
  // the stream at the window's image offset before every Program or Verify
  // whose window is in paging mode 4. The stream position starts at
  // ms_start_position; a prime uses ring half ms_pinned_half when it is 0 or
  // 1, else the halves alternate from 0. A query answers ms_query_state.
  bool ms_auto_prime = true;
  u64 ms_start_position = 0;
  int ms_pinned_half = -1;
  u64 ms_query_state = 1;
};

}  // namespace sim
