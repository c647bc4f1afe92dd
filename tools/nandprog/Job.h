// One nandprog job: the bench configured from the options, the job runner,
// the devices kept between runs, and the facts of the summary.
//
//   Job job(options);
//   int status = job.Run(err);   // the exit status (see ExitStatus)
//   job.Summary(), job.GetBench() // what happened, and the bench to inspect
//
// The job command, the scenario suite and the benchmarks all run jobs
// through this class.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "sim/StreamUnit.h"
#include "sim/bench/Bench.h"
#include "tools/nandprog/JobOptions.h"

namespace nandprog {

enum ExitStatus { EXIT_PASS = 0, EXIT_SOCKET_FAILED = 1, EXIT_USAGE = 2, EXIT_MODULE_ERROR = 3, EXIT_SIMULATOR = 4 };

struct SocketFailure {
  u32 op;  // AlgorithmTypes::DEV_OP_E
  u32 address;
  u16 value;
};

struct SocketSummary {
  int socket = 0;  // host socket 1..4
  bool active = false;
  bool pass = false;
  std::vector<SocketFailure> failures;  // as SocketsFail received them
  std::vector<u32> bad_blocks;          // as the module reported them
  std::vector<u32> factory_bad;         // the device's factory bad blocks
};

struct StepSummary {
  std::string name;
  std::vector<int> codes;  // one per window for the paged operations
  bool ok = false;
};

// The sockets' devices work side by side, so the job's device time is that
// of the slowest device.
struct DeviceTotals {
  sim::NandCounters counters;  // every device's, summed
  u64 estimate_ns = 0;         // the longest device's estimate
  u64 minimum_ns = 0;          // the longest device's minimum: its operations done once each
  u64 socket_estimate_ns[4] = {0, 0, 0, 0};  // index K - 1
  u64 socket_minimum_ns[4] = {0, 0, 0, 0};
};

// The Super-Boost FPGA's stream unit during the job (present: the FPGA has one).
struct StreamTotals {
  bool present = false;
  sim::StreamCounters counters;
};

struct JobSummary {
  bool started = false;   // the module was loaded
  u64 image_bytes = 0;    // the image's main and spare bytes (the demo image's, without --image)
  std::string failure;    // set-up, handshake or destroy failure
  std::vector<StepSummary> steps;
  u32 paging_mode = 1;
  bool error_raised = false;
  HostError error{0, 0, "", "", false};
  SocketSummary sockets[4];  // index K - 1
  std::vector<std::string> event_log;
  std::vector<std::string> unread_settings;  // user settings the module never read
  std::vector<sim::LeakRecord> leaks;
  std::vector<std::string> violations;
  DeviceTotals devices;
  StreamTotals stream;
  sim::DeviceTiming timing;
  int exit_status = EXIT_PASS;
};

class Job {
 public:
  explicit Job(JobOptions options);
  ~Job();
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  // Checks the input files, runs the job, saves the devices and the read-back
  // image; returns the exit status. Messages for the user go to err.
  // Throws UsageError for bad input, before anything runs.
  int Run(std::ostream& err);

  const JobOptions& Options() const { return m_opt; }
  const JobSummary& Summary() const { return m_sum; }
  // The bench of the job (null before Run); its programmer stays for
  // inspection after the job.
  sim::Bench* GetBench() { return m_bench.get(); }

  // The path of host socket K's device file under --devices.
  std::string DeviceFile(int socket) const;

 private:
  sim::BenchConfig Configure();
  void LoadDevices();
  void SaveDevices(std::ostream& err);
  void OutputFailed(std::ostream& err, const std::string& what);
  void Collect(const sim::JobReport& rep);
  void ProgressTick(u32 call);

  JobOptions m_opt;
  std::unique_ptr<sim::Bench> m_bench;
  JobSummary m_sum;
  std::vector<u8> m_image;
  bool m_loaded[4] = {false, false, false, false};  // index K - 1
  bool m_progress = false;
  bool m_output_failed = false;  // a read-out, trace or device file not written
  u32 m_progress_op = ~0u;
  u32 m_progress_calls = 0;
};

// Factory bad blocks of a kept device, one block a line, beside its file.
std::string BadListFile(const std::string& device_file);
// Reads such a list (none when the file is absent); a line that is not a
// block of a device of `blocks` blocks throws UsageError naming FILE:LINE.
std::vector<u32> ReadBadList(const std::string& path, u32 blocks);

const char* OpName(u32 dev_op);

}  // namespace nandprog
