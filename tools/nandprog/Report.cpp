/*
 * Turns a job's results into what the command emits, and drives the command from its arguments to
 * its exit status. Main settles the options and output files, then RunAndPrint runs the job and
 * sends its event log, readable summary and optional JSON to their streams. Both summaries read
 * the same finished JobSummary and change nothing in it, so they must come after the run. The JSON
 * is assembled by hand from small string helpers, which leaves commas and quoting to the code
 * here.
 */
#include "tools/nandprog/Report.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "bbm/BadBlockMgr.h"
#include "sim/Rtos.h"

namespace nandprog {

namespace {

// Formats into a fixed 512-byte buffer: vsnprintf stops at 511 characters plus the terminator, so
// a longer result is cut short. Text of open-ended length is better streamed directly than passed
// through here.
std::string Fmt(const char* f, ...) PRINTF_LIKE(1, 2);
std::string Fmt(const char* f, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// Nanoseconds as milliseconds to three decimals: 1234567 gives "1.235 ms".
std::string Ms(u64 ns) { return Fmt("%.3f ms", (double)ns / 1e6); }

std::string Json(const std::string& s) {
  std::string o = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': o += "\\\""; break;
      case '\\': o += "\\\\"; break;
      case '\n': o += "\\n"; break;
      case '\r': o += "\\r"; break;
      case '\t': o += "\\t"; break;
      default:
        if (c < 0x20)
          o += Fmt("\\u%04x", c);
        else
          o += (char)c;
    }
  }
  return o + "\"";
}

// Joins the elements as a JSON array; an empty vector gives "[]". The callback must return a
// std::string that is already valid JSON, since nothing is quoted or escaped here: pass Json for
// text and Num for unsigned numbers.
template <class T, class F>
std::string JsonList(const std::vector<T>& v, F each) {
  std::string o = "[";
  for (size_t i = 0; i < v.size(); ++i) o += (i ? ", " : "") + each(v[i]);
  return o + "]";
}

// A single non-overloaded function, so it can be handed to JsonList by name, which std::to_string
// cannot. For unsigned values only: a negative int would widen to a huge number.
std::string Num(u64 v) { return std::to_string(v); }

}  // namespace

// Reads only the job's summary, so call it once the job has run.
void PrintSummary(const Job& job, std::ostream& out) {
  const JobSummary& s = job.Summary();
  out << "\n== Job summary\n";
  for (const StepSummary& st : s.steps) {
    out << Fmt("  %-11s result", st.name.c_str());
    // At most eight codes are shown, then the total: ten codes print as the first eight followed
    // by "... (10 windows)".
    for (size_t i = 0; i < st.codes.size() && i < 8; ++i) out << ' ' << st.codes[i];
    if (st.codes.size() > 8) out << " ... (" << st.codes.size() << " windows)";
    out << (st.ok ? "" : "  FAILED") << "\n";
  }
  if (s.paging_mode == 4) out << "  paging mode 4 (streamed from the mass-storage unit)\n";
  if (s.stream.present) {
    const sim::StreamCounters& c = s.stream.counters;
    out << Fmt("  stream unit: %" PRIu64 " units of 512 bytes loaded in %" PRIu64 " loads, %" PRIu64
               " primes, %" PRIu64 " seeks, %" PRIu64 " advances\n",
               c.units_loaded, c.loads, c.primes, c.seeks, c.advances);
  }
  // Without a text both trailing %s receive empty strings, so the line ends after the line number.
  if (s.error_raised)
    out << Fmt("  module error %u, file %s, line %u%s%s\n", s.error.code, s.error.file.c_str(), s.error.line,
               s.error.has_text ? ": " : "", s.error.has_text ? s.error.text.c_str() : "");
  for (const SocketSummary& k : s.sockets) {
    out << Fmt("  Skt%d  ", k.socket);
    if (!k.active) {
      out << "not in the job\n";
      continue;
    }
    out << (k.pass ? "PASS" : "FAIL");
    // A failure address holds the page in its low 12 bits and the block above them: 0x5003 is
    // block 5, page 3. WriteJson splits it the same way, so the two must change together.
    for (const SocketFailure& f : k.failures)
      out << Fmt("  %s at block %u page %u (address 0x%X, value 0x%X)", OpName(f.op), f.address >> 12,
                 f.address & 0xFFF, f.address, f.value);
    out << "  bad blocks:";
    if (k.bad_blocks.empty()) out << " none";
    for (u32 b : k.bad_blocks) out << ' ' << b;
    out << "\n";
  }
  const sim::DeviceTiming& t = s.timing;
  const sim::NandCounters& c = s.devices.counters;
  out << Fmt("  devices: %" PRIu64 " pages programmed, %" PRIu64 " pages read, %" PRIu64 " blocks erased, %" PRIu64
             " resets, %" PRIu64 " status polls, %" PRIu64 " bus cycles\n",
             c.pages_programmed, c.pages_read, c.blocks_erased, c.resets, c.status_polls,
             c.cmd_cycles + c.addr_cycles + c.din_cycles + c.dout_cycles);
  out << "  device time on real parts: " << Ms(s.devices.estimate_ns) << " (minimum for these operations "
      << Ms(s.devices.minimum_ns) << "), the slowest socket's: the sockets work side by side\n";
  // The divisions are whole-number ones and drop any remainder: a tR of 25500 ns prints as 25 us.
  // The JSON carries the exact nanoseconds.
  out << Fmt("  timing: %" PRIu64 " ns a bus cycle, tR %" PRIu64 " us, tPROG %" PRIu64 " us, tBERS %" PRIu64
             " ms, tRST %" PRIu64 " us\n",
             t.cycle_ns, t.tr_ns / 1000, t.tprog_ns / 1000, t.tbers_ns / 1000000, t.trst_ns / 1000);
  for (const sim::LeakRecord& l : s.leaks)
    out << Fmt("  leak: %u bytes (allocation %u) left by the module\n", l.size, l.serial);
  for (const std::string& v : s.violations) out << "  protocol: " << v << "\n";
  for (const std::string& n : s.unread_settings)
    out << "warning: setting \"" << n << "\" was never read by the module (misspelt?)\n";
}

// Writes one JSON object in a fixed key order. Each section ends with its own comma except
// exit_status, which therefore has to stay last. Sections with nothing to report are written as
// null or an empty list, so a reader finds the same top-level keys for every job.
void WriteJson(const Job& job, std::ostream& out) {
  const JobSummary& s = job.Summary();
  const JobOptions& o = job.Options();
  out << "{\n  \"options\": {\"operations\": "
      << JsonList(o.ops, [](sim::JobOp op) { return Json(sim::JobOpName(op)); })
      << ", \"image\": " << (o.image_path.empty() ? "null" : Json(o.image_path)) << ", \"scheme\": " << o.scheme
      << ", \"fpga\": " << Json(o.fpga) << ", \"fpga_version\": " << o.fpga_version
      << ", \"fpga_revision\": " << (unsigned)o.fpga_revision << ", \"sockets\": [";
  bool first = true;
  // Bit k-1 selects host socket k, so a mask of 0x5 gives [1, 3]. The comma operator keeps the
  // clearing of first inside the unbraced if, so the separator appears only once a number has been
  // written.
  for (int k = 1; k <= 4; ++k)
    if (o.sockets & (1u << (k - 1))) out << (first ? "" : ", ") << k, first = false;
  out << "], \"settings\": {";
  first = true;
  // The settings come from a std::map, so they appear sorted by name, not in the order given.
  for (const auto& kv : o.settings) out << (first ? "" : ", ") << Json(kv.first) << ": " << Json(kv.second), first = false;
  // A random spec is recorded by its count and seed, not expanded into blocks; a listed one is
  // recorded by its blocks.
  out << "}, \"bad\": " << JsonList(o.bad, [](const BadSpec& b) {
    return "{\"socket\": " + Num((u64)b.socket) +
           (b.random ? ", \"random\": " + Num(b.count) + ", \"seed\": " + Num(b.seed)
                     : ", \"blocks\": " + JsonList(b.blocks, Num)) + "}";
  }) << ", \"faults\": " << JsonList(o.faults, [](const FaultSpec& f) { return Json(f.text); });
  out << ", \"devices\": " << (o.devices_dir.empty() ? "null" : Json(o.devices_dir))
      << ", \"small_device\": " << (o.small_device ? "true" : "false") << "},\n";

  out << "  \"steps\": "
      << JsonList(s.steps,
                  [](const StepSummary& st) {
                    // Result codes go through std::to_string as int, which keeps a negative code's
                    // sign; Num would not.
                    return "{\"name\": " + Json(st.name) + ", \"ok\": " + (st.ok ? "true" : "false") +
                           ", \"codes\": " + JsonList(st.codes, [](int c) { return std::to_string(c); }) + "}";
                  })
      << ",\n";
  out << "  \"paging_mode\": " << s.paging_mode << ",\n";
  if (s.error_raised)
    out << "  \"error\": {\"code\": " << s.error.code << ", \"file\": " << Json(s.error.file)
        << ", \"line\": " << s.error.line << ", \"text\": " << (s.error.has_text ? Json(s.error.text) : "null")
        << "},\n";
  else
    out << "  \"error\": null,\n";
  out << "  \"sockets\": [\n";
  // All four sockets are written, including those outside the job, whose verdict is null whatever
  // their pass flag holds. The comma test relies on the count being exactly four.
  for (int k = 0; k < 4; ++k) {
    const SocketSummary& ss = s.sockets[k];
    out << "    {\"socket\": " << ss.socket << ", \"active\": " << (ss.active ? "true" : "false")
        << ", \"verdict\": " << (ss.active ? (ss.pass ? "\"PASS\"" : "\"FAIL\"") : "null") << ", \"failures\": "
        << JsonList(ss.failures,
                    [](const SocketFailure& f) {
                      return "{\"op\": " + Json(OpName(f.op)) + ", \"address\": " + Num(f.address) +
                             ", \"block\": " + Num(f.address >> 12) + ", \"page\": " + Num(f.address & 0xFFF) +
                             ", \"value\": " + Num(f.value) + "}";
                    })
        << ", \"bad_blocks\": " << JsonList(ss.bad_blocks, Num)
        << ", \"factory_bad_blocks\": " << JsonList(ss.factory_bad, Num) << "}" << (k < 3 ? "," : "") << "\n";
  }
  out << "  ],\n  \"event_log\": " << JsonList(s.event_log, Json) << ",\n";
  out << "  \"unread_settings\": " << JsonList(s.unread_settings, Json) << ",\n";
  out << "  \"leaks\": " << JsonList(s.leaks, [](const sim::LeakRecord& l) {
    return "{\"size\": " + Num(l.size) + ", \"allocation\": " + Num(l.serial) + "}";
  }) << ",\n";
  out << "  \"violations\": " << JsonList(s.violations, Json) << ",\n";
  const sim::NandCounters& c = s.devices.counters;
  const sim::DeviceTiming& t = s.timing;
  const DeviceTotals& d = s.devices;
  out << "  \"devices\": {\"pages_programmed\": " << c.pages_programmed << ", \"pages_read\": " << c.pages_read
      << ", \"blocks_erased\": " << c.blocks_erased << ", \"resets\": " << c.resets
      << ", \"status_polls\": " << c.status_polls << ", \"id_reads\": " << c.id_reads
      << ", \"bus_cycles\": " << (c.cmd_cycles + c.addr_cycles + c.din_cycles + c.dout_cycles)
      << ", \"estimate_ns\": " << s.devices.estimate_ns << ", \"minimum_ns\": " << s.devices.minimum_ns
      << ", \"socket_estimate_ns\": " << JsonList(std::vector<u64>(d.socket_estimate_ns, d.socket_estimate_ns + 4), Num)
      << ", \"socket_minimum_ns\": " << JsonList(std::vector<u64>(d.socket_minimum_ns, d.socket_minimum_ns + 4), Num)
      << ", \"timing\": {\"cycle_ns\": " << t.cycle_ns << ", \"tr_ns\": " << t.tr_ns << ", \"tprog_ns\": " << t.tprog_ns
      << ", \"tbers_ns\": " << t.tbers_ns << ", \"trst_ns\": " << t.trst_ns << "}},\n";
  // The key is written either way, null when the job had no stream unit.
  if (s.stream.present) {
    const sim::StreamCounters& sc = s.stream.counters;
    out << "  \"stream\": {\"units_loaded\": " << sc.units_loaded << ", \"loads\": " << sc.loads
        << ", \"primes\": " << sc.primes << ", \"seeks\": " << sc.seeks << ", \"advances\": " << sc.advances
        << ", \"wraps\": " << sc.wraps << "},\n";
  } else {
    out << "  \"stream\": null,\n";
  }
  out << "  \"exit_status\": " << s.exit_status << "\n}\n";
}

// Walks the registry in order and asks each entry's query function about itself. An empty slot, or
// one that gives no id or name, gets no row but still counts in the registered total on the last
// line.
void PrintSchemes(std::ostream& out) {
  int built = 0;
  for (int i = 0; i < BadBlockMgr::iNumBBQEntries; ++i) {
    BadBlockMgr::BB_QUERY_FP q = BadBlockMgr::BBQ_Ptrs[i];
    void* id = nullptr;
    const char* name = nullptr;
    BadBlockMgr::BB_CONSTRUCT_FP ctor = nullptr;
    if (!q || !q(BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID, &id) || !BadBlockMgr::BBSchemeGetName(q, &name)) continue;
    // The answer is judged by ctor alone: it starts null, and a scheme counts as built only if the
    // query fills it in.
    q(BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR, reinterpret_cast<void**>(&ctor));
    built += ctor != nullptr;
    // The id is a number carried in the pointer itself, so it is cast back to an integer and not
    // dereferenced.
    out << Fmt("0x%-4X %-44s %s\n", (unsigned)reinterpret_cast<uintptr_t>(id), name, ctor ? "built" : "not built");
  }
  out << BadBlockMgr::iNumBBQEntries << " schemes registered, " << built << " built\n";
}

int RunAndPrint(const JobOptions& opt, std::ostream& out, std::ostream& err, std::ofstream& log_file,
                std::ofstream& json_file);

// Settles everything that can stop the command before a job exists: arguments, then the actions
// that only print, then the output files. A usage error goes to err and yields EXIT_USAGE.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  JobOptions opt;
  try {
    opt = ParseArgs(args);
  } catch (const UsageError& e) {
    err << "nandprog: " << e.what() << "\n";
    return EXIT_USAGE;
  }
  // These actions return before any output file is opened, so asking for help along with a log
  // path leaves an existing log untouched.
  switch (opt.action) {
    case JobOptions::HELP: out << UsageText(); return EXIT_PASS;
    case JobOptions::VERSION: out << VersionText(); return EXIT_PASS;
    case JobOptions::LIST_SCHEMES: PrintSchemes(out); return EXIT_PASS;
    case JobOptions::RUN: break;
  }
  // Only the undecided value -1 is resolved here, before the options reach the job. The test looks
  // at file descriptor 2 itself, not at the err stream passed in.
  if (opt.progress < 0) opt.progress = isatty(2) ? 1 : 0;
  // Output files are opened before the job so that a bad path stops it.
  std::ofstream log_file, json_file;
  // Opening with trunc empties an existing file at once, even if the job then fails to start.
  if (!opt.log_path.empty()) {
    log_file.open(opt.log_path, std::ios::trunc);
    if (!log_file) {
      err << "nandprog: --log " << opt.log_path << ": cannot create the file\n";
      return EXIT_USAGE;
    }
  }
  // A path of "-" means standard output, so no file is opened for it.
  if (!opt.json_path.empty() && opt.json_path != "-") {
    json_file.open(opt.json_path, std::ios::trunc);
    if (!json_file) {
      err << "nandprog: --json " << opt.json_path << ": cannot create the file\n";
      return EXIT_USAGE;
    }
  }
  // The Job is local to RunAndPrint, so it is destroyed before the teardown that follows. Creating
  // it in Main instead would leave it alive while the processes are ended. The usage-error return
  // inside RunAndPrint passes through the teardown too.
  int status = RunAndPrint(opt, out, err, log_file, json_file);
  // The shim's processes (the host's and any left by a failed start) end here.
  sim::RtosTeardown();
  return status;
}

int RunAndPrint(const JobOptions& opt, std::ostream& out, std::ostream& err, std::ofstream& log_file,
                std::ofstream& json_file) {
  Job job(opt);
  int status;
  try {
    // Run can still reject the options. In that case no log, summary or JSON is written, and files
    // already opened stay empty.
    status = job.Run(err);
  } catch (const UsageError& e) {
    err << "nandprog: " << e.what() << "\n";
    return EXIT_USAGE;
  }
  // With the JSON on standard output, standard output holds that document
  // alone: the event log and the human summary go to standard error.
  const bool json_out = opt.json_path == "-";
  std::ostream& human = json_out ? err : out;
  // A log path takes the event log away from the summary's stream, wherever the JSON goes.
  std::ostream& log = opt.log_path.empty() ? human : log_file;
  for (const std::string& l : job.Summary().event_log) {
    // Entries may or may not carry their own newline; one is added only where it is missing, so
    // each entry ends its line and an empty one becomes a blank line.
    log << l;
    if (l.empty() || l.back() != '\n') log << '\n';
  }
  PrintSummary(job, human);
  if (json_out)
    WriteJson(job, out);
  else if (!opt.json_path.empty())
    WriteJson(job, json_file);
  return status;
}

}  // namespace nandprog
