// job_bench: wall time of whole jobs of the module on the simulated
// programmer, run by nandprog's own job code, once per FPGA kind.
//
//   job_bench [--kinds standard,accelerated,superboost] [--families LIST]
//             [--blocks N] [--repeat N] [--json FILE] [-- NANDPROG OPTIONS...]
//
// The job is nandprog's default one with its options spelled out: random
// factory bad blocks on every socket from the default seed, the demo image
// and the Skip scheme, erase program verify, and --fpga KIND. Arguments after
// "--" go to the job as nandprog options.
//
// Then the family table: the same job on the standard kind once per scheme
// family, one scheme of each with the settings that make it program the
// whole device (--families names them, "none" skips the table; Skip's line
// always runs), program's and verify's MB/s of image beside Skip's in the
// same run, and the device-time estimate beside its minimum.
//
// The module loads once per process, so every run (each kind, each repeat)
// is a child process of its own; it sends its figures back through a pipe.
// Wall time is read here only, around the runner's steps: the simulated
// programmer keeps its virtual clock. The bus-access count and the device-time
// estimate are deterministic; a repeat that gives other counts is a failure.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/bench/Bench.h"
#include "tools/nandprog/Job.h"
#include "tools/nandprog/JobOptions.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxSteps = 16;

// What a child sends back: plain data, written whole to the pipe.
struct Figures {
  int exit_status = 0;
  char reason[1024] = {};
  double wall_s = 0;
  int steps = 0;
  char step_name[kMaxSteps][16] = {};
  double step_s[kMaxSteps] = {};
  u64 image_bytes = 0;
  u64 bus_accesses = 0;
  u64 estimate_ns = 0;
  u64 minimum_ns = 0;
  u32 paging_mode = 1;
  bool stream_unit = false;  // the FPGA has the stream unit
  u64 units_loaded = 0;      // 512-byte units it loaded during the job
};

// One scheme of a family and the settings that make it program the whole
// device (this build's 1024 blocks of 64 pages).
struct Family {
  const char* name;
  u32 scheme;
  std::vector<std::string> settings;  // NAME=VALUE
};

// Two partitions of 512 blocks, each with room for 12 bad blocks.
std::vector<std::string> QmpHalves() {
  std::vector<std::string> v;
  for (int n = 1; n <= 16; ++n) {
    const std::string p = "QMP Partition " + std::to_string(n) + " ";
    const bool used = n <= 2;
    v.push_back(p + "Start=" + (used ? std::to_string(512 * (n - 1)) : "0xFFFFFFFF"));
    v.push_back(p + "End=" + (used ? std::to_string(512 * n - 1) : "0xFFFFFFFF"));
    v.push_back(p + "Length=" + (used ? "500" : "0"));
  }
  return v;
}

const std::vector<Family>& Families() {
  static const std::vector<Family> f = {
      {"skip", 0x1, {}},
      {"list-page", 0x35, {}},
      {"partition", 0x1A, QmpHalves()},
      {"bbt", 0x11D, {"bad block detection=2"}},
      {"reservoir", 0x1C,
       {"Unlocked area: Start block=512", "RBA area: Start block=1004", "RBA area: Number of blocks=20",
        "UBA area: Start block=0", "OS: Start block=0", "OS: Number of blocks=0", "LPCB location in image file=0"}},
      {"reserved", 0x6C, {"MON: Number of Reserved blocks=16"}},
      {"mediatek", 0xEE, {"Check BB Marker In DataFile=0"}},
  };
  return f;
}

struct Args {
  std::vector<std::string> kinds{"standard", "accelerated", "superboost"};
  std::vector<std::string> families;  // empty: every family
  bool no_families = false;
  u32 blocks = 0;
  int repeat = 1;
  std::string json;
  std::vector<std::string> job;  // nandprog options after "--"
};

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "job_bench: " << why << "\n"
            << "usage: job_bench [--kinds LIST] [--families LIST|none] [--blocks N] [--repeat N] [--json FILE]"
               " [-- NANDPROG OPTIONS]\n";
  std::exit(2);
}

u32 Number(const std::string& opt, const std::string& s) {
  u64 v = 0;
  if (!nandprog::ParseNumber(s, &v) || v == 0 || v > nandprog::kBlocks) Usage(opt + " " + s + ": not a count");
  return (u32)v;
}

Args Parse(int argc, char** argv) {
  Args a;
  for (int i = 1; i < argc; ++i) {
    std::string s = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(s + " needs a value");
      return argv[++i];
    };
    if (s == "--") {
      a.job.assign(argv + i + 1, argv + argc);
      break;
    } else if (s == "--kinds") {
      a.kinds.clear();
      std::stringstream in(value());
      for (std::string k; std::getline(in, k, ',');)
        if (!k.empty()) a.kinds.push_back(k);
      if (a.kinds.empty()) Usage("--kinds: no kind given");
    } else if (s == "--families") {
      a.families.clear();
      std::stringstream in(value());
      for (std::string k; std::getline(in, k, ',');) {
        if (k == "none") {
          a.no_families = true;
        } else if (!k.empty()) {
          bool known = false;
          for (const Family& f : Families()) known = known || k == f.name;
          if (!known) Usage("--families: no family " + k);
          a.families.push_back(k);
        }
      }
    } else if (s == "--blocks") {
      a.blocks = Number(s, value());
    } else if (s == "--repeat") {
      a.repeat = (int)Number(s, value());
    } else if (s == "--json") {
      a.json = value();
    } else {
      Usage("unknown argument " + s);
    }
  }
  return a;
}

// nandprog's arguments of the job for one kind, with a family's scheme when
// one is given.
std::vector<std::string> JobArgs(const Args& a, const std::string& kind, const Family* family) {
  std::vector<std::string> v{"nandprog"};
  for (int k = 1; k <= 4; ++k) {
    v.push_back("--bad");
    v.push_back(std::to_string(k) + ":random:" + std::to_string(nandprog::kDefaultRandomBad) + ":" +
                std::to_string(nandprog::kDefaultSeed));
  }
  v.push_back("--fpga");
  v.push_back(kind);
  v.push_back("--no-progress");
  if (family != nullptr) {
    v.push_back("--scheme");
    v.push_back(std::to_string(family->scheme));
    for (const std::string& st : family->settings) {
      v.push_back("--set");
      v.push_back(st);
    }
  }
  // With no operation among them, nandprog's own default (erase program
  // verify) applies.
  v.insert(v.end(), a.job.begin(), a.job.end());
  return v;
}

bool Has(const std::vector<sim::JobOp>& ops, sim::JobOp op) { return std::find(ops.begin(), ops.end(), op) != ops.end(); }

// Why the job failed, from its summary; empty when it did not.
std::string FailureOf(const nandprog::Job& job, const std::string& messages) {
  const nandprog::JobSummary& s = job.Summary();
  std::ostringstream why;
  if (!s.failure.empty()) why << s.failure << "; ";
  if (s.error_raised) why << "module error " << s.error.code << " (" << s.error.file << ", line " << s.error.line << "); ";
  for (const nandprog::StepSummary& st : s.steps)
    for (int c : st.codes)
      if (c != 0) {
        why << st.name << " result " << c << "; ";
        break;
      }
  for (const nandprog::SocketSummary& k : s.sockets) {
    if (!k.active || k.pass) continue;
    why << "Skt" << k.socket << " FAIL";
    for (const nandprog::SocketFailure& f : k.failures) {
      char at[96];
      std::snprintf(at, sizeof at, " (%s failure at block %u page %u, address 0x%X)", nandprog::OpName(f.op),
                    f.address >> 12, f.address & 0xFFF, f.address);
      why << at;
    }
    why << "; ";
  }
  if (!s.leaks.empty()) why << s.leaks.size() << " leaked host allocations; ";
  for (const std::string& v : s.violations) why << "violation: " << v << "; ";
  // On a kind with the stream unit, program and verify take the image from
  // the stream: the unit must have loaded at least the whole image once. The
  // host's own priming loads a few units whatever the engine does.
  const auto& ops = job.Options().ops;
  const u64 units = s.stream.counters.units_loaded;
  const u64 image_units = (s.image_bytes + 511) / 512;
  if (s.stream.present && why.str().empty() && (Has(ops, sim::JobOp::PROGRAM) || Has(ops, sim::JobOp::VERIFY)) &&
      units < image_units)
    why << "program and verify did not stream: the stream unit loaded " << units << " units of 512 bytes, the image is "
        << image_units << " (paging mode " << s.paging_mode << "); ";
  if (why.str().empty() && s.exit_status != nandprog::EXIT_PASS) why << "exit status " << s.exit_status << "; ";
  std::string r = why.str();
  if (!r.empty() && !messages.empty()) r += messages;
  while (!r.empty() && (r.back() == ' ' || r.back() == ';' || r.back() == '\n')) r.pop_back();
  return r;
}

Figures RunChild(const Args& a, const std::string& kind, const Family* family) {
  Figures f;
  nandprog::JobOptions opt;
  try {
    opt = nandprog::ParseArgs(JobArgs(a, kind, family));
  } catch (const nandprog::UsageError& e) {
    f.exit_status = nandprog::EXIT_USAGE;
    std::snprintf(f.reason, sizeof f.reason, "%s", e.what());
    return f;
  }
  sim::BenchMeasure& m = sim::Bench::Measure();
  m.blocks = a.blocks;
  Clock::time_point step_start;
  m.step = [&](const std::string& name, bool begin) {
    if (begin) {
      step_start = Clock::now();
      return;
    }
    if (f.steps >= kMaxSteps) return;
    std::snprintf(f.step_name[f.steps], sizeof f.step_name[0], "%s", name.c_str());
    f.step_s[f.steps++] = std::chrono::duration<double>(Clock::now() - step_start).count();
  };

  nandprog::Job job(opt);
  std::ostringstream err;
  int status = 0;
  const Clock::time_point t0 = Clock::now();
  try {
    status = job.Run(err);
  } catch (const nandprog::UsageError& e) {
    f.exit_status = nandprog::EXIT_USAGE;
    std::snprintf(f.reason, sizeof f.reason, "%s", e.what());
    return f;
  }
  f.wall_s = std::chrono::duration<double>(Clock::now() - t0).count();
  m.step = nullptr;

  f.exit_status = status;
  std::snprintf(f.reason, sizeof f.reason, "%s", FailureOf(job, err.str()).c_str());
  if (f.reason[0] && !f.exit_status) f.exit_status = nandprog::EXIT_SIMULATOR;
  f.image_bytes = job.Summary().image_bytes;
  if (sim::Bench* b = job.GetBench()) f.bus_accesses = b->Prog().GetBus().Accesses();
  f.stream_unit = job.Summary().stream.present;
  f.units_loaded = job.Summary().stream.counters.units_loaded;
  f.estimate_ns = job.Summary().devices.estimate_ns;
  f.minimum_ns = job.Summary().devices.minimum_ns;
  f.paging_mode = job.Summary().paging_mode;
  return f;
}

// One run in a child process of its own.
Figures RunInChild(const Args& a, const std::string& kind, const Family* family) {
  Figures f;
  int fd[2];
  if (pipe(fd) != 0) {
    std::perror("job_bench: pipe");
    std::exit(4);
  }
  std::cout.flush();
  std::cerr.flush();
  pid_t pid = fork();
  if (pid < 0) {
    std::perror("job_bench: fork");
    std::exit(4);
  }
  if (pid == 0) {
    close(fd[0]);
    Figures mine = RunChild(a, kind, family);
    const char* p = reinterpret_cast<const char*>(&mine);
    size_t left = sizeof mine;
    while (left) {
      ssize_t n = write(fd[1], p, left);
      if (n <= 0) _exit(4);
      p += n;
      left -= (size_t)n;
    }
    close(fd[1]);
    _exit(0);
  }
  close(fd[1]);
  char* p = reinterpret_cast<char*>(&f);
  size_t got = 0;
  while (got < sizeof f) {
    ssize_t n = read(fd[0], p + got, sizeof f - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fd[0]);
  int ws = 0;
  waitpid(pid, &ws, 0);
  if (got != sizeof f || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0) {
    f = Figures();
    f.exit_status = nandprog::EXIT_SIMULATOR;
    if (WIFSIGNALED(ws))
      std::snprintf(f.reason, sizeof f.reason, "the job's process ended by signal %d", WTERMSIG(ws));
    else
      std::snprintf(f.reason, sizeof f.reason, "the job's process ended without its figures");
  }
  return f;
}

double MBps(const Figures& f) { return f.wall_s > 0 ? f.image_bytes / 1e6 / f.wall_s : 0; }

// MB/s of image over the wall seconds of the named step; 0 when it did not run.
double StepMBps(const Figures& f, const char* step) {
  for (int i = 0; i < f.steps; ++i)
    if (std::strcmp(f.step_name[i], step) == 0 && f.step_s[i] > 0) return f.image_bytes / 1e6 / f.step_s[i];
  return 0;
}

void PrintLine(const std::string& kind, const Figures& f) {
  std::printf("%-11s image %7.1f MB  job %7.3f s  %7.1f MB/s  (", kind.c_str(), f.image_bytes / 1e6, f.wall_s,
              MBps(f));
  for (int i = 0; i < f.steps; ++i) std::printf("%s%s %.3f s", i ? ", " : "", f.step_name[i], f.step_s[i]);
  std::printf(")  bus %llu accesses  device time %.3f s (minimum %.3f s)  paging mode %u",
              (unsigned long long)f.bus_accesses, f.estimate_ns / 1e9, f.minimum_ns / 1e9, f.paging_mode);
  if (f.stream_unit) std::printf("  streamed %llu units of 512 bytes", (unsigned long long)f.units_loaded);
  std::printf("\n");
}

std::string JsonString(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') o += '\\';
    if ((unsigned char)c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", (unsigned char)c);
      o += buf;
      continue;
    }
    o += c;
  }
  return o + "\"";
}

void WriteJson(const std::string& path, const std::vector<std::string>& kinds, const std::vector<Figures>& figs) {
  std::ofstream out(path, std::ios::trunc);
  out << "[\n";
  for (size_t i = 0; i < figs.size(); ++i) {
    const Figures& f = figs[i];
    out << "  {\"kind\": " << JsonString(kinds[i]) << ", \"image_bytes\": " << f.image_bytes
        << ", \"wall_s\": " << f.wall_s << ", \"mb_per_s\": " << MBps(f) << ", \"steps\": {";
    for (int s = 0; s < f.steps; ++s)
      out << (s ? ", " : "") << JsonString(f.step_name[s]) << ": " << f.step_s[s];
    out << "}, \"bus_accesses\": " << f.bus_accesses << ", \"device_time_ns\": " << f.estimate_ns
        << ", \"device_time_minimum_ns\": " << f.minimum_ns << ", \"paging_mode\": " << f.paging_mode
        << ", \"stream_units_loaded\": " << (f.stream_unit ? std::to_string(f.units_loaded) : std::string("null"))
        << ", \"exit_status\": " << f.exit_status << ", \"failure\": " << JsonString(f.reason) << "}"
        << (i + 1 < figs.size() ? "," : "") << "\n";
  }
  out << "]\n";
  if (!out) std::cerr << "job_bench: --json " << path << ": write failed\n";
}

// The best of a.repeat runs of one job; false (with the reason printed) when
// one failed. Repeats that differ in their counts set status.
bool Best(const Args& a, const std::string& kind, const Family* family, const std::string& label, Figures* keep,
          int* status) {
  bool have = false;
  for (int r = 0; r < a.repeat; ++r) {
    Figures f = RunInChild(a, kind, family);
    if (f.exit_status != 0) {
      std::fprintf(stderr, "job_bench: %s: the job failed: %s\n", label.c_str(), f.reason[0] ? f.reason : "no reason given");
      *status = f.exit_status;
      return false;
    }
    if (have && (f.bus_accesses != keep->bus_accesses || f.estimate_ns != keep->estimate_ns)) {
      std::fprintf(stderr, "job_bench: %s: repeats differ in bus accesses (%llu, %llu) or device time (%llu, %llu ns)\n",
                   label.c_str(), (unsigned long long)keep->bus_accesses, (unsigned long long)f.bus_accesses,
                   (unsigned long long)keep->estimate_ns, (unsigned long long)f.estimate_ns);
      *status = nandprog::EXIT_SIMULATOR;
    }
    if (!have || f.wall_s < keep->wall_s) *keep = f;
    have = true;
  }
  return true;
}

// One line of the family table: the MB/s of program and verify with Skip's
// beside them (the erase moves no image), the device time with its minimum
// and their ratio.
void PrintFamily(const Family& fam, const Figures& f, const Figures& skip) {
  std::printf("%-10s 0x%-4X", fam.name, (unsigned)fam.scheme);
  for (const char* step : {"program", "verify"})
    std::printf("  %s %7.1f MB/s (Skip %7.1f)", step, StepMBps(f, step), StepMBps(skip, step));
  std::printf("  device time %.3f s (minimum %.3f s, x%.3f)\n", f.estimate_ns / 1e9, f.minimum_ns / 1e9,
              f.minimum_ns ? (double)f.estimate_ns / (double)f.minimum_ns : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  const Args a = Parse(argc, argv);
  std::vector<Figures> best;
  std::vector<std::string> labels;
  int status = 0;
  for (const std::string& kind : a.kinds) {
    Figures keep;
    if (!Best(a, kind, nullptr, kind, &keep, &status)) return status;
    PrintLine(kind, keep);
    std::fflush(stdout);
    best.push_back(keep);
    labels.push_back(kind);
  }
  if (!a.no_families) {
    // Skip's line first: every other family is read beside it.
    Figures skip;
    for (const Family& fam : Families()) {
      if (fam.scheme != 0x1 && !a.families.empty() &&
          std::find(a.families.begin(), a.families.end(), fam.name) == a.families.end())
        continue;
      Figures f;
      if (!Best(a, "standard", &fam, fam.name, &f, &status)) return status;
      if (fam.scheme == 0x1) skip = f;
      PrintFamily(fam, f, skip);
      std::fflush(stdout);
      best.push_back(f);
      labels.push_back(std::string("family ") + fam.name);
    }
  }
  if (!a.json.empty()) WriteJson(a.json, labels, best);
  return status;
}
