// Whole jobs through the job command's own code (nandprog::Job on the bench),
// one row per scenario: options in; exit status, result codes, SocketsFail
// reports, event-log lines and device contents out. Every row is a test of
// its own and so runs in its own process, where the module loads once.
//
// Rows that program or verify run on the small device (--small-device)
// unless they need this build's whole device; the default job does.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "sim/bench/Bench.h"
#include "tests/schemes/mediatek/MtkV310Oracle.h"
#include "tools/nandprog/Job.h"

namespace {

using nandprog::Job;
using nandprog::JobSummary;

struct Scenario {
  const char* name;
  std::vector<std::string> args;
  int exit_status;
  // Skt1..Skt4: 'P' pass, 'F' fail, '-' not in the job.
  const char* verdicts;
  // Per failing socket (host number), the operation SocketsFail named first.
  std::vector<std::pair<int, u32>> first_failure;
  std::vector<std::string> log_lines;  // lines the event log must hold (substrings)
  std::function<void(Job&)> check;     // device contents and further facts
  std::function<void()> prepare = nullptr;  // writes the files the options name
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

bool LogHas(const JobSummary& s, const std::string& text) {
  for (const std::string& l : s.event_log)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

// Image page (block, page) of the job's image at device block `phys` of host socket k.
void ExpectImageAt(Job& job, int k, u32 image_block, u32 phys) {
  sim::Bench& b = *job.GetBench();
  for (u32 p : {0u, b.PagesPerBlock() / 2, b.PagesPerBlock() - 1})
    ASSERT_EQ(b.Page(sim::InternalSocket(k), phys, p), b.ImagePage(image_block, p))
        << "Skt" << k << " image block " << image_block << " page " << p << " at block " << phys;
}

std::vector<u32> ReportedBad(Job& job, int k) { return job.Summary().sockets[k - 1].bad_blocks; }

// Where Skip puts image block b on host socket k: the b-th good block.
u32 SkipPlace(Job& job, int k, u32 b) {
  const std::vector<u32>& bad = job.Summary().sockets[k - 1].factory_bad;
  u32 phys = 0;
  for (u32 good = 0;; ++phys)
    if (std::find(bad.begin(), bad.end(), phys) == bad.end() && good++ == b) return phys;
}

// The stream unit loaded the whole image at least once (the host's own
// priming loads only a few units).
bool Streamed(const JobSummary& s) { return s.stream.present && s.stream.counters.units_loaded * 512 >= s.image_bytes; }

// An image file of a scenario's own, in the test's temporary directory.
std::string ScratchImage(const char* name) {
  return ::testing::TempDir() + "nandprog_" + name + "_" + std::to_string(getpid()) + ".img";
}
const std::string kImFileImage = ScratchImage("im_file");
void WriteImage(const std::string& path, const std::vector<u8>& img) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(img.data()), (std::streamsize)img.size());
  ASSERT_TRUE(f.good()) << path;
}

const Scenario kScenarios[] = {
    {"IdCheckPassesOnFourSockets", {"idcheck"}, 0, "PPPP", {}, {"Bad blocking scheme = Skip Bad Blocks"}, nullptr},
    {"FactoryBadBlocksReportedPerSocket",
     {"--bad", "2:5,17", "--bad", "4:1", "idcheck"},
     0,
     "PPPP",
     {},
     {"Skt2 bad blocks= < 2> 5, 17,", "Skt4 bad blocks= < 1> 1,", "Skt1 bad blocks= < 0>"},
     [](Job& j) {
       EXPECT_EQ(ReportedBad(j, 2), (std::vector<u32>{5, 17}));
       EXPECT_EQ(ReportedBad(j, 4), (std::vector<u32>{1}));
       EXPECT_TRUE(ReportedBad(j, 1).empty());
     }},
    {"RandomBadBlocksFollowTheSeed",
     {"--bad", "1:random:4:7", "idcheck"},
     0,
     "PPPP",
     {},
     {},
     [](Job& j) {
       nandprog::BadSpec b;
       b.socket = 1, b.random = true, b.count = 4, b.seed = 7;
       EXPECT_EQ(ReportedBad(j, 1), nandprog::RandomBadBlocks(b));
       EXPECT_EQ(ReportedBad(j, 1).size(), 4u);
     }},
    {"UnknownSchemeIsModuleError553",
     {"--set", "Bad block handling type=0x12C", "idcheck"},
     3,
     "FFFF",
     {},
     {},
     [](Job& j) {
       const JobSummary& s = j.Summary();
       ASSERT_TRUE(s.error_raised);
       EXPECT_EQ(s.error.code, 553u);
       EXPECT_EQ(s.error.text, "Unsupported Bad block handling type ID=0x12C");
       EXPECT_EQ(s.steps.back().name, "Initialize");  // nothing after a failed Initialize
     }},
    {"WrongIdFailsOnlyItsSocket",
     {"--fault", "wrong-id:3", "idcheck"},
     1,
     "PPFP",
     {{3, AlgorithmTypes::ID_CHECK}},
     {},
     nullptr},
    {"SocketsOutsideTheListAreNotInTheJob", {"--sockets", "1,4", "idcheck"}, 0, "P--P", {}, {}, nullptr},
    {"UnreadSettingIsNamed",
     {"--set", "Verify After Programing=1", "idcheck"},
     0,
     "PPPP",
     {},
     {},
     [](Job& j) { EXPECT_EQ(j.Summary().unread_settings, (std::vector<std::string>{"Verify After Programing"})); }},
    {"DefaultJobPasses",
     {},
     0,
     "PPPP",
     {},
     {},
     [](Job& j) {
       for (int k = 1; k <= 4; ++k) {
         EXPECT_EQ(ReportedBad(j, k).size(), nandprog::kDefaultRandomBad) << "Skt" << k;
         // The first and the last block of the demo image, around the random bad blocks.
         for (u32 b : {0u, nandprog::kDemoImageBlocks - 1}) ExpectImageAt(j, k, b, SkipPlace(j, k, b));
       }
       EXPECT_GT(j.Summary().devices.estimate_ns, j.Summary().devices.minimum_ns / 2);
     }},
    {"SkipPlacesImageAroundBadBlocks",
     {"--small-device", "--bad", "2:5,17", "program"},
     0,
     "PPPP",
     {},
     {"Skt2 bad blocks= < 2> 5, 17,"},
     [](Job& j) {
       ExpectImageAt(j, 2, 16, 18);
       ExpectImageAt(j, 2, 4, 4);
       ExpectImageAt(j, 2, 5, 6);
       for (int k : {1, 3, 4}) ExpectImageAt(j, k, 16, 16);
     }},
    {"ProgramFailFailsOnlyItsSocket",
     {"--small-device", "--fault", "program-fail:3:20:3", "erase", "program"},
     1,
     "PPFP",
     {{3, AlgorithmTypes::PROGRAM}},
     {},
     [](Job& j) {
       const nandprog::SocketSummary& s = j.Summary().sockets[2];
       ASSERT_FALSE(s.failures.empty());
       // The status of page 3 is read before page 4 is written, and reported there.
       EXPECT_EQ(s.failures[0].address, 20u << 12 | 4u);
       ExpectImageAt(j, 1, 20, 20);
     }},
    {"EraseFailFailsOnlyItsSocket",
     {"--fault", "erase-fail:1:9", "erase"},
     1,
     "FPPP",
     {{1, AlgorithmTypes::ERASE}},
     {},
     nullptr},
    {"BitFlipFailsVerify",
     {"--small-device", "--fault", "bitflip:4:3:2:100:5", "erase", "program", "verify"},
     1,
     "PPPF",
     {{4, AlgorithmTypes::VERIFY}},
     {},
     nullptr},
    {"AcceleratedKindPlacesAndVerifiesTheImage",
     {"--small-device", "--fpga", "accelerated", "--bad", "2:5,17"},
     0,
     "PPPP",
     {},
     {"Skt2 bad blocks= < 2> 5, 17,"},
     [](Job& j) {
       EXPECT_EQ(j.Summary().paging_mode, 1u);
       EXPECT_FALSE(j.Summary().stream.present);
       ExpectImageAt(j, 2, 16, 18);
       ExpectImageAt(j, 1, 16, 16);
     }},
    {"AcceleratedKindBitFlipFailsVerify",
     {"--small-device", "--fpga", "accelerated", "--fault", "bitflip:4:3:2:100:5"},
     1,
     "PPPF",
     {{4, AlgorithmTypes::VERIFY}},
     {},
     [](Job& j) { EXPECT_EQ(j.Summary().sockets[3].failures[0].address >> 12, 3u); }},
    {"SuperBoostStreamsProgramAndVerify",
     {"--small-device", "--fpga", "superboost", "erase", "program", "verify"},
     0,
     "PPPP",
     {},
     {},
     [](Job& j) {
       EXPECT_EQ(j.Summary().paging_mode, 4u);
       EXPECT_TRUE(Streamed(j.Summary())) << j.Summary().stream.counters.units_loaded << " units loaded";
       ExpectImageAt(j, 2, 7, 7);
     }},
    {"SkipFreePagesTurnsSuperBoostOff",
     {"--small-device", "--fpga", "superboost", "--set", "Skip Free Pages=1", "erase", "program", "verify"},
     0,
     "PPPP",
     {},
     {},
     [](Job& j) {
       EXPECT_EQ(j.Summary().paging_mode, 1u);
       EXPECT_FALSE(Streamed(j.Summary()));
       ExpectImageAt(j, 3, 7, 7);
     }},
    // The MediaTek V310 scheme reads its layout from the IM file at the
    // image's start; its sector layout puts main bytes where the engine
    // looks for the image's own factory marks, so that check is off.
    {"ImFileSchemeProgramsItsLayout",
     {"--small-device", "--scheme", "0xE8", "--set", "bad block detection=2", "--set",
      "Check BB Marker In DataFile=0", "--image", kImFileImage, "erase", "program", "verify"},
     0,
     "PPPP",
     {},
     {"Bad blocking scheme = MTK WCT/SE2/CS5 Style V310"},
     [](Job& j) {
       // Every socket's highest good block holds the re-mark page.
       const std::vector<u8> remark = enginetest::mtkoracle::RemarkPage("REMARKED BLOCK", 0x1234, false);
       for (int k = 1; k <= 4; ++k) EXPECT_EQ(j.GetBench()->Page(sim::InternalSocket(k), 63, 0), remark) << "Skt" << k;
       std::remove(kImFileImage.c_str());
     },
     [] { WriteImage(kImFileImage, enginetest::mtkoracle::ImBuilder().Build()); }},
};

class Scenarios : public ::testing::TestWithParam<Scenario> {};

TEST_P(Scenarios, Job) {
  const Scenario& sc = GetParam();
  if (sc.prepare) sc.prepare();
  std::vector<std::string> args{"nandprog"};
  args.insert(args.end(), sc.args.begin(), sc.args.end());
  nandprog::JobOptions opt = nandprog::ParseArgs(args);
  opt.progress = 0;
  Job job(opt);
  std::ostringstream err;
  int status = job.Run(err);
  const JobSummary& s = job.Summary();

  EXPECT_EQ(status, sc.exit_status) << err.str();
  for (int k = 1; k <= 4; ++k) {
    const nandprog::SocketSummary& ss = s.sockets[k - 1];
    char v = !ss.active ? '-' : ss.pass ? 'P' : 'F';
    EXPECT_EQ(v, sc.verdicts[k - 1]) << "Skt" << k;
  }
  for (const auto& f : sc.first_failure) {
    const nandprog::SocketSummary& ss = s.sockets[f.first - 1];
    ASSERT_FALSE(ss.failures.empty()) << "Skt" << f.first;
    EXPECT_EQ(ss.failures[0].op, f.second) << "Skt" << f.first;
  }
  for (int k = 1; k <= 4; ++k) {
    bool expected = false;
    for (const auto& f : sc.first_failure) expected = expected || f.first == k;
    if (!expected) {
      EXPECT_TRUE(s.sockets[k - 1].failures.empty()) << "Skt" << k;
    }
  }
  for (const std::string& l : sc.log_lines) EXPECT_TRUE(LogHas(s, l)) << "event log lacks: " << l;
  EXPECT_TRUE(s.leaks.empty());
  EXPECT_TRUE(s.failure.empty()) << s.failure;
  if (sc.check) sc.check(job);
}

INSTANTIATE_TEST_SUITE_P(Nandprog, Scenarios, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& i) { return std::string(i.param.name); });

}  // namespace
