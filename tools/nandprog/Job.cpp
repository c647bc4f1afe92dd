/*
 * Turns parsed options into a bench configuration, runs one job on that bench, and reduces what
 * happened to a summary and an exit status. Run holds the sequence: Configure checks the input
 * files and throws before a bench exists, LoadDevices fills the started bench, the job runs, the
 * module is destroyed, Collect gathers the results and SaveDevices writes the kept devices back.
 * Two socket numberings meet here: host sockets K run 1 to 4 and index arrays as K - 1, while
 * bench devices and masks use the internal number that sim::InternalSocket gives. Configure
 * records in m_loaded which device files exist, and LoadDevices relies on that.
 */
#include "tools/nandprog/Job.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sys/stat.h>

#include "sim/NandFaults.h"
#include "sim/Rtos.h"

namespace nandprog {

namespace {

// A missing path and one that is not a regular file give the same false, and size is then left
// alone. The caller decides what that means: an error for the image, a fresh device for a device
// file.
bool FileSize(const std::string& path, u64* size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *size = (u64)st.st_size;
  return true;
}

std::vector<u8> ReadFile(const std::string& path, const std::string& what) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw UsageError(what + " " + path + ": cannot read the file");
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<u8> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (f.bad()) throw UsageError(what + " " + path + ": read error");
  return data;
}

bool Contains(const std::vector<sim::JobOp>& ops, sim::JobOp op) {
  for (sim::JobOp o : ops)
    if (o == op) return true;
  return false;
}

// "Skt%d bad blocks= <%2d> 5, 17," lines of the event log (pieces of a long
// line follow it with more "N," items): the blocks each socket's scheme listed.
void ParseBadBlockLines(const std::vector<std::string>& log, SocketSummary* sockets) {
  // The socket whose list is open, 0 when none is. numbers() indexes sockets with cur - 1, so it
  // may only run while cur is 1 to 4.
  int cur = 0;
  auto numbers = [&](const std::string& text) {
    std::string digits;
    // The loop goes one step past the end and sees a comma there, so a last number without its own
    // comma still counts: "5, 17" gives 5 and 17. A number ended by any other character is
    // dropped.
    for (size_t i = 0; i <= text.size(); ++i) {
      char c = i < text.size() ? text[i] : ',';
      if (std::isdigit((unsigned char)c)) {
        digits += c;
      } else if (!digits.empty()) {
        if (c == ',') sockets[cur - 1].bad_blocks.push_back((u32)std::stoul(digits));
        digits.clear();
      }
    }
  };
  for (const std::string& line : log) {
    int k = 0;
    // sscanf returns 1 as soon as %d is converted, even when the words after it differ, so the
    // find confirms that this really is a bad block line.
    if (std::sscanf(line.c_str(), "Skt%d bad blocks=", &k) == 1 && k >= 1 && k <= 4 &&
        line.find(" bad blocks=") != std::string::npos) {
      cur = k;
      // Starting after the last bracket skips the count: "Skt2 bad blocks= < 2> 5, 17," leaves "
      // 5, 17,". Without a bracket nothing is taken from this line, but the list stays open for
      // the pieces that follow.
      size_t from = line.find_last_of(">)");
      numbers(from == std::string::npos ? "" : line.substr(from + 1));
      continue;
    }
    // A continuation holds nothing but digits, commas and blanks, with at least one comma. Any
    // other line, a blank one included, closes the list, so numbers from unrelated messages are
    // not credited to the socket.
    bool list_piece = cur != 0 && line.find_first_not_of("0123456789, \t\n") == std::string::npos &&
                      line.find(',') != std::string::npos;
    if (list_piece)
      numbers(line);
    else
      cur = 0;
  }
}

}  // namespace

const char* OpName(u32 op) {
  switch (op) {
    case AlgorithmTypes::ID_CHECK: return "ID_CHECK";
    case AlgorithmTypes::BLANK_CHECK: return "BLANK_CHECK";
    case AlgorithmTypes::ERASE: return "ERASE";
    case AlgorithmTypes::PROGRAM: return "PROGRAM";
    case AlgorithmTypes::VERIFY: return "VERIFY";
    case AlgorithmTypes::READ: return "READ";
    case AlgorithmTypes::BB_DETECT: return "BB_DETECT";
    default: return "OTHER";
  }
}

// The suffix is added to the whole name, so socket2.bin has its list in socket2.bin.bad.
std::string BadListFile(const std::string& device_file) { return device_file + ".bad"; }

// Blank lines are skipped but still counted, so the number in the message matches the file. Order
// and duplicates are kept as read; Configure sorts and merges them through a set.
std::vector<u32> ReadBadList(const std::string& path, u32 blocks) {
  std::vector<u32> out;
  std::ifstream f(path);
  if (!f) return out;
  std::string line;
  int n = 0;
  while (std::getline(f, line)) {
    ++n;
    if (line.empty()) continue;
    u64 v = 0;
    if (!ParseNumber(line, &v) || v >= blocks)
      throw UsageError(path + ":" + std::to_string(n) + ": not a block of the device");
    out.push_back((u32)v);
  }
  return out;
}

Job::Job(JobOptions options) : m_opt(std::move(options)) {}

Job::~Job() {}

std::string Job::DeviceFile(int socket) const {
  return m_opt.devices_dir + "/socket" + std::to_string(socket) + ".bin";
}

// Besides returning the configuration, this sets m_loaded, which LoadDevices needs later. Every
// input problem found here throws before the bench is built, while the device files are still
// untouched.
sim::BenchConfig Job::Configure() {
  sim::BenchConfig c;
  const DeviceShape dev = ShapeOf(m_opt);
  if (m_opt.small_device) c.UseSmallDevice();
  c.SetFpgaVersion(m_opt.fpga_version, m_opt.fpga_revision);
  // Set before the user's settings are applied, so a --set of this same name wins over --scheme.
  c.host.settings["Bad block handling type"] = m_opt.scheme;
  for (const auto& kv : m_opt.settings) {
    u32 v = 0;
    // The text is kept for every setting, the number only when the text parses as one: "-1" is
    // also stored as 0xFFFFFFFF.
    c.host.text_settings[kv.first] = kv.second;
    if (ParseSettingNumber(kv.second, &v)) {
      c.host.settings[kv.first] = v;
      continue;
    }
    // Not a number: the host ends the job if the module reads it as one.
    c.host.settings.erase(kv.first);
    // Only a setting read from a file has an origin, so its message starts with FILE:LINE, while
    // one given with --set starts at the word setting.
    auto from = m_opt.setting_origin.find(kv.first);
    c.host.not_numbers[kv.first] = (from == m_opt.setting_origin.end() ? "" : from->second + ": ") + "setting \"" +
                                   kv.first + "\" = \"" + kv.second +
                                   "\" is read as a number; give decimal or 0x hex";
  }

  if (!m_opt.image_path.empty()) {
    u64 size = 0;
    if (!FileSize(m_opt.image_path, &size))
      throw UsageError("--image " + m_opt.image_path + ": cannot read the file");
    // With pages of 2112 bytes a file of 4224 bytes is two pages and passes, and one of 4000 is
    // refused. An empty file passes both this and the next check.
    if (size % dev.page_bytes)
      throw UsageError("--image " + m_opt.image_path + ": size " + std::to_string(size) +
                       " bytes is not a whole number of pages of " + std::to_string(dev.page_bytes) + " bytes");
    if (size > dev.Bytes())
      throw UsageError("--image " + m_opt.image_path + ": size " + std::to_string(size) +
                       " bytes is larger than the device (" + std::to_string(dev.Bytes()) + " bytes)");
    c.host.image = ReadFile(m_opt.image_path, "--image");
    c.image_blocks = 0;
  } else {
    c.image_blocks = dev.DemoBlocks();
  }

  // Moves the mask from host to internal numbering: bit K - 1 of the option becomes bit
  // InternalSocket(K) of the job mask.
  c.host.job_sockets = 0;
  for (int k = 1; k <= 4; ++k)
    if (m_opt.sockets & (1u << (k - 1))) c.host.job_sockets |= (u8)(1u << sim::InternalSocket(k));

  // Kept devices: a whole device each, with its factory bad blocks beside it.
  std::vector<u32> kept_bad[4];
  if (!m_opt.devices_dir.empty()) {
    struct stat st;
    if (stat(m_opt.devices_dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      throw UsageError("--devices " + m_opt.devices_dir + ": not a directory");
    // All four sockets are looked at, not just the job's, so a kept device is also loaded into a
    // socket that the job leaves out.
    for (int k = 1; k <= 4; ++k) {
      std::string path = DeviceFile(k);
      u64 size = 0;
      // No file means a fresh device: m_loaded stays false and the bad blocks come from --bad
      // instead.
      if (!FileSize(path, &size)) continue;
      if (size != dev.Bytes())
        throw UsageError("device file " + path + ": size " + std::to_string(size) + " bytes, a device holds " +
                         std::to_string(dev.Bytes()) + " bytes (" + std::to_string(dev.blocks) + " blocks of " +
                         std::to_string(dev.pages_per_block) + " pages of " + std::to_string(dev.page_bytes) +
                         " bytes)");
      // Opening the file now makes an unreadable one fail before the bench is built, not halfway
      // through LoadDevices.
      std::ifstream probe(path, std::ios::binary);
      if (!probe) throw UsageError("device file " + path + ": cannot read the file");
      kept_bad[k - 1] = ReadBadList(BadListFile(path), dev.blocks);
      m_loaded[k - 1] = true;
    }
  }

  // Works on a copy, so that Options() still shows what the user gave after the default bad blocks
  // are added.
  std::vector<BadSpec> bad = m_opt.bad;
  if (m_opt.no_arguments) {
    for (int k = 1; k <= 4; ++k) {
      BadSpec b;
      b.socket = k;
      b.random = true;
      b.count = kDefaultRandomBad;
      b.seed = kDefaultSeed;
      bad.push_back(b);
    }
  }
  // Drops whatever bad blocks the configuration starts with, so that only those chosen below are
  // marked.
  for (sim::SocketConfig& s : c.sockets) s.factory_bad.clear();
  for (int k = 1; k <= 4; ++k) {
    int n = sim::InternalSocket(k);
    // The set merges several --bad options for one socket and removes duplicates, so two random
    // lists that overlap mark fewer blocks than their counts add up to. A kept device takes its
    // blocks from its list file alone, and --bad has no effect on it.
    std::set<u32> blocks;
    if (m_loaded[k - 1]) {
      blocks.insert(kept_bad[k - 1].begin(), kept_bad[k - 1].end());
    } else {
      for (const BadSpec& b : bad) {
        if (b.socket != k) continue;
        std::vector<u32> list = b.random ? RandomBadBlocks(b, dev.blocks) : b.blocks;
        blocks.insert(list.begin(), list.end());
      }
    }
    for (u32 blk : blocks) c.MarkBad(n, blk);
  }

  const u32 ppb = dev.pages_per_block;
  for (const FaultSpec& f : m_opt.faults) {
    std::shared_ptr<sim::NandFault> fault;
    switch (f.kind) {
      case FaultSpec::PROGRAM_FAIL: fault = std::make_shared<sim::ProgramFail>(f.block, f.page); break;
      case FaultSpec::ERASE_FAIL: fault = std::make_shared<sim::EraseFail>(f.block); break;
      case FaultSpec::BITFLIP:
        // The flip is addressed by page number within the device: block 3, page 5 with 64 pages a
        // block is 3 * 64 + 5 = 197. The bit number becomes a mask, so bit 2 is 0x04.
        fault = std::make_shared<sim::ReadFlip>(f.block * ppb + f.page, f.byte, (u8)(1u << f.bit));
        break;
      case FaultSpec::STUCK_BUSY: fault = std::make_shared<sim::StuckBusy>(0); break;
      case FaultSpec::WRONG_ID: fault = std::make_shared<sim::WrongId>(std::vector<u8>{0x01, 0xF2}); break;
    }
    c.sockets[sim::InternalSocket(f.socket)].faults.push_back(fault);
  }
  return c;
}

// Needs a started bench and the m_loaded flags from Configure. The word order must stay the one
// SaveDevices writes, or a kept device would come back with its bytes swapped.
void Job::LoadDevices() {
  for (int k = 1; k <= 4; ++k) {
    if (!m_loaded[k - 1]) continue;
    std::string error;
    if (!m_bench->Device(sim::InternalSocket(k)).Load(DeviceFile(k), 0, sim::WordOrder::HIGH_FIRST, &error))
      throw UsageError(error);
  }
}

// Reports and remembers the failure instead of throwing, so the remaining outputs are still
// written. Run turns the flag into EXIT_SIMULATOR unless a graver result comes first.
void Job::OutputFailed(std::ostream& err, const std::string& what) {
  err << "nandprog: " << what << "\n";
  m_output_failed = true;
}

// Only the job's sockets are saved: a socket outside the job was not touched,
// so its file (when it had one) still holds what it held.
void Job::SaveDevices(std::ostream& err) {
  if (m_opt.devices_dir.empty()) return;
  for (int k = 1; k <= 4; ++k) {
    if (!(m_opt.sockets & (1u << (k - 1)))) continue;
    sim::NandDevice& d = m_bench->Device(sim::InternalSocket(k));
    std::string path = DeviceFile(k), error;
    // When the dump fails the bad block list is not rewritten either, and the next socket is still
    // saved.
    if (!d.Dump(path, 0, 0, sim::WordOrder::HIGH_FIRST, &error)) {
      OutputFailed(err, error);
      continue;
    }
    std::ofstream bad(BadListFile(path), std::ios::trunc);
    // Sorted and without duplicates, one decimal number a line, which is the form ReadBadList
    // accepts.
    std::set<u32> blocks;
    for (const sim::FactoryBadBlock& b : d.FactoryBad()) blocks.insert(b.block);
    for (u32 b : blocks) bad << b << "\n";
    // The flush brings a buffered write error out here; in the destructor it would go unnoticed. A
    // file that could not be opened fails this test as well.
    if (!bad.flush()) OutputFailed(err, BadListFile(path) + ": write failed");
  }
}

// Counts the calls made during one operation and starts again when the operation changes.
// m_progress_op begins as ~0u, so the first call counts as a change.
void Job::ProgressTick(u32) {
  const HostOpRecord* op = m_bench->GetHost().CurrentOpGet();
  if (op->op != m_progress_op) {
    m_progress_op = op->op;
    m_progress_calls = 0;
  }
  ++m_progress_calls;
  // Prints on calls 1, 16, 32 and so on, rewriting one terminal line through the carriage return.
  // The min keeps the shown count from passing the number of blocks.
  if (m_progress_calls % 16 == 0 || m_progress_calls == 1)
    std::fprintf(stderr, "\r%-12s %4u/%u blocks", OpName(op->op), std::min(m_progress_calls, m_bench->NumBlocks()),
                 m_bench->NumBlocks());
}

int Job::Run(std::ostream& err) {
  sim::BenchConfig cfg = Configure();
  m_bench = std::make_unique<sim::Bench>(cfg);
  sim::BenchStatus st = m_bench->Start();
  // A bench that never started points to bad input and throws. One that started and then failed is
  // a result: it goes into the summary, and Run returns without loading or saving devices.
  if (!st.ok) {
    if (!m_bench->Started()) throw UsageError(st.message);
    m_sum.failure = "module start failed: " + st.message;
    err << "nandprog: " << m_sum.failure << "\n";
    m_sum.exit_status = EXIT_SIMULATOR;
    return m_sum.exit_status;
  }
  m_sum.started = true;
  m_sum.image_bytes = m_bench->Config().host.image.size();
  LoadDevices();

  sim::Host& host = m_bench->GetHost();
  m_progress = m_opt.progress == 1;
  // The stop hook serves purely as a tick here; returning false lets the job go on.
  if (m_progress) host.SetStopWhen([this](u32 call) {
    ProgressTick(call);
    return false;
  });

  // Per-device start values for the estimate's minimum: erases per block.
  std::vector<u32> erases_before[4];
  // Here n is the internal number. The counters are reset after LoadDevices, so they cover the job
  // alone, and the erase counts are read after the reset, so the later comparison starts from the
  // right base.
  for (int n = 0; n < 4; ++n) {
    sim::NandDevice& d = m_bench->Device(n);
    d.ResetCounters();
    erases_before[n].resize(d.Geometry().Blocks());
    for (u32 b = 0; b < erases_before[n].size(); ++b) erases_before[n][b] = d.ErasesOf(b);
  }

  // A host with a mass-storage unit pages in mode 4 on an FPGA that streams.
  sim::StreamUnit* stream = m_bench->GetFpga().GetStream();
  if (stream) stream->Counters() = sim::StreamCounters();
  sim::JobReport rep = m_bench->RunJob(m_opt.ops, stream ? 4 : 1);
  m_sum.stream.present = stream != nullptr;
  if (stream) m_sum.stream.counters = stream->Counters();
  if (m_progress) std::fprintf(stderr, "\n");

  if (!m_opt.read_out.empty() && Contains(m_opt.ops, sim::JobOp::READ)) {
    std::vector<u8> back = host.ReadBack(0, host.DeviceSize());
    std::ofstream f(m_opt.read_out, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(back.data()), (std::streamsize)back.size());
    if (!f) OutputFailed(err, "--read-out " + m_opt.read_out + ": write failed");
  }
  if (!m_opt.trace_path.empty()) {
    std::ofstream f(m_opt.trace_path, std::ios::trunc);
    for (const std::string& l : sim::DebugLines()) f << l;
    if (!f) OutputFailed(err, "--trace " + m_opt.trace_path + ": write failed");
  }

  sim::BenchStatus ds = m_bench->Destroy();
  // A refused setting ends the job before any device is touched; the device
  // files stay as they were.
  if (!host.SettingRefusal().empty()) throw UsageError(host.SettingRefusal());
  // Set before Collect, which fills failure only when it is empty, so a destroy failure takes
  // precedence over a simulator exception from a step.
  if (!ds.ok) m_sum.failure = ds.message;
  m_sum.violations = ds.violations;
  Collect(rep);

  // The estimate's floor: each erased block once, each page holding data
  // programmed once (when the job programs) and read once per verify.
  const sim::DeviceTiming& t = m_sum.timing;
  // Each verify reads the data again, so a job with two of them has twice the read time in its
  // floor.
  u32 verifies = 0;
  for (sim::JobOp o : m_opt.ops) verifies += o == sim::JobOp::VERIFY;
  const bool programs = Contains(m_opt.ops, sim::JobOp::PROGRAM);
  for (int n = 0; n < 4; ++n) {
    sim::NandDevice& d = m_bench->Device(n);
    const sim::NandCounters& c = d.Counters();
    sim::NandCounters& sum = m_sum.devices.counters;
    sum.pages_read += c.pages_read;
    sum.pages_programmed += c.pages_programmed;
    sum.blocks_erased += c.blocks_erased;
    sum.resets += c.resets;
    sum.id_reads += c.id_reads;
    sum.status_polls += c.status_polls;
    sum.cmd_cycles += c.cmd_cycles;
    sum.addr_cycles += c.addr_cycles;
    sum.din_cycles += c.din_cycles;
    sum.dout_cycles += c.dout_cycles;
    const int k = sim::HostSocket(n);
    m_sum.devices.socket_estimate_ns[k - 1] = d.EstimatedTime();
    m_sum.devices.estimate_ns = std::max(m_sum.devices.estimate_ns, d.EstimatedTime());
    // The estimate above is kept for every device, the minimum only for sockets that are active or
    // in the job; for the others it stays 0.
    if (!(host.ActiveMask() & (1u << n)) && !(cfg.host.job_sockets & (1u << n))) continue;
    u64 erased = 0;
    // Adds one for each block whose count changed, however often it was erased: three erases of
    // one block add 1.
    for (u32 b = 0; b < erases_before[n].size(); ++b) erased += d.ErasesOf(b) != erases_before[n][b];
    const u64 with_data = d.Store().ProgrammedPages();
    // Time to move one page over the bus. A 16-bit bus carries two bytes a cycle, so 2112 bytes
    // take 1056 cycles there and 2112 on an 8-bit bus.
    u64 page_ns = (u64)d.Geometry().PageBytes() / (d.Geometry().bus_width == 16 ? 2 : 1) * t.cycle_ns;
    // With 2 erased blocks, 10 pages of data, programming and one verify this is 2 * tbers + 10 *
    // (tprog + page) + 10 * (tr + page).
    const u64 minimum = erased * t.tbers_ns + (programs ? with_data * (t.tprog_ns + page_ns) : 0) +
                        verifies * with_data * (t.tr_ns + page_ns);
    m_sum.devices.socket_minimum_ns[k - 1] = minimum;
    m_sum.devices.minimum_ns = std::max(m_sum.devices.minimum_ns, minimum);
  }

  // Runs before the exit status is chosen, so a failed save can still change it. The devices are
  // saved even when the module raised an error.
  SaveDevices(err);

  // The order sets the precedence: a module error hides a simulator failure, which hides a missing
  // output file, and a socket's failure counts only when none of these happened.
  if (m_sum.error_raised) {
    err << "nandprog: the module raised error " << m_sum.error.code << " (file " << m_sum.error.file << ", line "
        << m_sum.error.line << ")" << (m_sum.error.has_text ? ": " + m_sum.error.text : std::string()) << "\n";
    m_sum.exit_status = EXIT_MODULE_ERROR;
  } else if (!m_sum.failure.empty()) {
    err << "nandprog: " << m_sum.failure << "\n";
    m_sum.exit_status = EXIT_SIMULATOR;
  } else if (m_output_failed) {
    // The job ran, but what it was to leave behind is not all there.
    m_sum.exit_status = EXIT_SIMULATOR;
  } else {
    bool pass = rep.ok();
    for (const SocketSummary& s : m_sum.sockets) pass = pass && (!s.active || s.pass);
    m_sum.exit_status = pass ? EXIT_PASS : EXIT_SOCKET_FAILED;
  }
  return m_sum.exit_status;
}

// Appends to the vectors in m_sum, so it must run once per job. Run calls it after Destroy, so the
// host's errors, log and leaks include those of the teardown.
void Job::Collect(const sim::JobReport& rep) {
  sim::Host& host = m_bench->GetHost();
  m_sum.paging_mode = rep.paging_mode;
  bool steps_ok = true;
  for (const sim::JobStep& s : rep.steps) {
    StepSummary ss;
    ss.name = s.name;
    ss.ok = s.ok();
    steps_ok = steps_ok && ss.ok;
    for (const sim::OpResult& r : s.results) {
      ss.codes.push_back(r.code);
      // Only the first error is kept. The steps are searched in order, and the process errors
      // below count only when no step raised one.
      if (r.error_raised && !m_sum.error_raised) {
        m_sum.error_raised = true;
        m_sum.error = r.error;
      }
      if (r.foreign_exception && m_sum.failure.empty()) m_sum.failure = "simulator: " + r.Describe();
    }
    m_sum.steps.push_back(ss);
  }
  for (const sim::ProcessError& pe : host.ProcessErrors())
    if (!m_sum.error_raised) {
      m_sum.error_raised = true;
      m_sum.error = pe.error;
    }

  for (int k = 1; k <= 4; ++k) {
    SocketSummary& s = m_sum.sockets[k - 1];
    const int n = sim::InternalSocket(k);
    s.socket = k;
    s.active = (m_opt.sockets >> (k - 1)) & 1;
    // The mask in a failure call uses internal bits, so one call can add the same failure to
    // several sockets.
    for (const sim::SocketsFailCall& c : host.SocketsFailCalls())
      if (c.mask & (1u << n)) s.failures.push_back(SocketFailure{c.op, c.addr, c.value});
    std::set<u32> fb;
    for (const sim::FactoryBadBlock& b : m_bench->Device(n).FactoryBad()) fb.insert(b.block);
    s.factory_bad.assign(fb.begin(), fb.end());
    // steps_ok covers the whole job, so one failed step fails every active socket, even one with
    // no failure of its own.
    s.pass = s.active && steps_ok && s.failures.empty() && host.StateOf(k) != sim::SocketState::Failed;
  }
  m_sum.event_log = host.EventLog();
  ParseBadBlockLines(m_sum.event_log, m_sum.sockets);

  // Keeps only names the user gave, so the scheme setting that Configure adds by itself is not
  // reported as unread.
  for (const std::string& name : host.UnreadSettings())
    if (m_opt.settings.count(name)) m_sum.unread_settings.push_back(name);
  m_sum.leaks = host.Leaks();
}

}  // namespace nandprog
