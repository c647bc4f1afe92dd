// The options of one nandprog job, and their parsing.
//
// Socket numbers here are the host's (1..4, as "SktK" prints them); the job
// set-up converts them to the bench's internal index 4 - K.
#pragma once
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/DeviceDef.h"
#include "platform/types.h"
#include "sim/bench/Bench.h"

namespace nandprog {

// Bad input: the job does not start; exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Factory bad blocks of one socket: a list, or N random ones from a seed.
struct BadSpec {
  int socket = 0;  // host socket 1..4
  std::vector<u32> blocks;
  bool random = false;
  u32 count = 0;
  u64 seed = 0;
};

struct FaultSpec {
  enum Kind { PROGRAM_FAIL, ERASE_FAIL, BITFLIP, STUCK_BUSY, WRONG_ID } kind;
  int socket = 0;  // host socket 1..4
  u32 block = 0, page = 0, byte = 0, bit = 0;
  std::string text;  // as given
};

struct JobOptions {
  enum Action { RUN, HELP, VERSION, LIST_SCHEMES };
  Action action = RUN;
  bool no_arguments = true;  // the default job: random factory bad blocks

  std::vector<sim::JobOp> ops;  // empty: erase program verify
  std::string image_path;       // empty: the demo image
  u32 scheme = 1;
  // User settings as given (--set, --settings), in order; numbers are also
  // offered as text, as the host's settings table does.
  std::map<std::string, std::string> settings;
  // Where a setting from a --settings file was given ("FILE:LINE"); a later
  // --set of the same name takes it out.
  std::map<std::string, std::string> setting_origin;
  u8 sockets = 0xF;  // bit K-1 = host socket K
  std::vector<BadSpec> bad;
  std::vector<FaultSpec> faults;
  std::string fpga = "standard";
  u16 fpga_version = 0x0009;
  u8 fpga_revision = 0;
  std::string devices_dir;
  std::string read_out;
  std::string log_path;
  std::string trace_path;
  std::string json_path;
  int progress = -1;  // -1: when standard error is a terminal
  // The small device (64 blocks of 8 pages) in place of this build's device,
  // for quick jobs: the same part in every other respect, created in-process.
  bool small_device = false;
};

// The default job's factory bad blocks: this many random ones on each socket,
// from this seed.
constexpr u32 kDefaultRandomBad = 3;
constexpr u64 kDefaultSeed = 20240607;

// This build's device's blocks.
constexpr u32 kBlocks = devdef::kNumBlocks;
// Blocks of the demo image: what Skip can hold (1024 less the 20 bad it allows).
constexpr u32 kDemoImageBlocks = 1004;

// The shape of the job's device: this build's or the small one.
struct DeviceShape {
  u32 blocks, pages_per_block, page_bytes;
  u32 max_bad;  // bad blocks the device may have
  u64 Bytes() const { return (u64)blocks * pages_per_block * page_bytes; }
  // The demo image covers what Skip can hold: the blocks less the bad ones allowed.
  u32 DemoBlocks() const { return blocks - max_bad; }
};
DeviceShape ShapeOf(bool small_device);
inline DeviceShape ShapeOf(const JobOptions& o) { return ShapeOf(o.small_device); }

// Parses the command line (argv[0] is skipped). Throws UsageError.
JobOptions ParseArgs(const std::vector<std::string>& args);
// A number in decimal or 0x hexadecimal; false when s is not one.
bool ParseNumber(const std::string& s, u64* out);
// A setting's value read as a number: decimal, 0x hexadecimal, or decimal
// with a leading '-' taken as its 32-bit two's complement ("-1" is
// 0xFFFFFFFF); false when s is none of these or does not fit 32 bits.
bool ParseSettingNumber(const std::string& s, u32* out);
// NAME=VALUE: the name kept with its inner blanks and trimmed at its ends, or
// kept exactly when written in double quotes ("NAME "=VALUE); the value
// trimmed. False when there is no '=' or no name.
bool SplitSetting(const std::string& text, std::string* name, std::string* value);
// One settings file: NAME=VALUE lines, '#' comments, blank lines; each
// name's "FILE:LINE" goes into origin.
void ReadSettingsFile(const std::string& path, std::map<std::string, std::string>& out,
                      std::map<std::string, std::string>& origin);
// The blocks a random bad-block spec stands for on a device of `blocks`
// blocks (sorted, block 0 excluded).
std::vector<u32> RandomBadBlocks(const BadSpec& b, u32 blocks = kBlocks);

std::string UsageText();
std::string VersionText();

}  // namespace nandprog
