// The built nandprog command itself: exit statuses, refused input, the JSON
// summary, and devices kept between runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "sim/bench/BenchConfig.h"
#include "tools/nandprog/JobOptions.h"

namespace {

// Result of one run. status stays -1 when the process did not exit normally; exit codes lie in
// 0-255, so -1 matches no expected one.
struct Output {
  int status = -1;
  std::string out, err;
};

// Returns the file's bytes unchanged. A file that cannot be opened gives an empty string and no
// error, so tests check the size before cutting blocks out of the result.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Makes one shell word of s. A single quote cannot stand inside single quotes, so the word is
// closed, an escaped quote added and the word reopened: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string o = "'";
  for (char c : s) o += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return o + "'";
}

// A scratch directory of the test's own.
class Cli : public ::testing::Test {
 protected:
  // mkdtemp writes the chosen name over the X's, so tmpl has to be a writable array and not a
  // pointer to a literal.
  void SetUp() override {
    char tmpl[] = "/tmp/nandprog_cli_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + Quote(dir)).c_str()); }

  // Runs the command through the shell and waits for it to end. The arguments are quoted one by
  // one, so blanks, quotes and commas in them reach the command as they are.
  Output Run(const std::vector<std::string>& args) {
    // The emulator prefix stays unquoted: the shell splits it into a command and its arguments, or
    // drops it when it is empty.
    std::string cmd = std::string(NANDPROG_EMULATOR) + " " + Quote(NANDPROG_BIN) + " --no-progress";
    for (const std::string& a : args) cmd += " " + Quote(a);
    // Both streams go to the same two files on each run, and the shell empties them first. Their
    // contents are copied into Output before the next run replaces them.
    cmd += " >" + Quote(dir + "/out") + " 2>" + Quote(dir + "/err");
    Output o;
    int rc = std::system(cmd.c_str());
    o.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    o.out = Slurp(dir + "/out");
    o.err = Slurp(dir + "/err");
    return o;
  }
  // Creates or replaces a file below dir. It makes no directories, so a name such as
  // dev/socket4.bin needs the mkdir first.
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream f(dir + "/" + name, std::ios::binary);
    f << bytes;
  }

  std::string dir;
};

// A small JSON reader: enough to prove the summary parses and to pick facts.
struct Json {
  // Held by reference: the text must outlive the reader.
  const std::string& s;
  // Position of the next unread character. After a failed parse it shows roughly where reading
  // stopped, which the tests print.
  size_t i = 0;
  bool ok = true;
  void Ws() {
    while (i < s.size() && std::isspace((unsigned char)s[i])) ++i;
  }
  // Skips blanks, then takes c if it is next. On a mismatch only the blanks are consumed, so the
  // caller can try another character.
  bool Eat(char c) {
    Ws();
    if (i < s.size() && s[i] == c) return ++i, true;
    return false;
  }
  // Moves i past one value, calling itself for object members and array elements, and keeps
  // nothing of what it reads. The first error clears ok, which ends the loops of the enclosing
  // calls too. A number is a run of digits, minus signs and dots, with no exponent form.
  void Value() {
    Ws();
    if (i >= s.size()) return void(ok = false);
    char c = s[i];
    if (c == '{') {
      ++i;
      // The empty object is handled first because the loop demands a member. That also refuses a
      // trailing comma: in {"a":1,} the loop comes round again, String meets the brace and clears
      // ok.
      if (Eat('}')) return;
      do {
        Ws();
        String();
        if (!Eat(':')) return void(ok = false);
        Value();
      } while (ok && Eat(','));
      if (!Eat('}')) ok = false;
    } else if (c == '[') {
      ++i;
      if (Eat(']')) return;
      do Value();
      while (ok && Eat(','));
      if (!Eat(']')) ok = false;
    } else if (c == '"') {
      String();
    } else if (s.compare(i, 4, "true") == 0 || s.compare(i, 4, "null") == 0) {
      i += 4;
    } else if (s.compare(i, 5, "false") == 0) {
      i += 5;
    } else if (c == '-' || std::isdigit((unsigned char)c)) {
      while (i < s.size() && (std::isdigit((unsigned char)s[i]) || s[i] == '-' || s[i] == '.')) ++i;
    } else {
      ok = false;
    }
  }
  void String() {
    if (i >= s.size() || s[i] != '"') return void(ok = false);
    for (++i; i < s.size() && s[i] != '"'; ++i)
      if (s[i] == '\\') ++i;
    if (i >= s.size()) return void(ok = false);
    ++i;
  }
  // Demands that nothing but blanks follows the value, so a log line printed after the document
  // fails the parse. i is not rewound, so call it once per reader.
  bool Parses() {
    Value();
    Ws();
    return ok && i == s.size();
  }
};

// Status 0 means the sockets passed, 1 that a socket failed, and 3 that the module raised an
// error, here code 553 for a scheme type it does not support. Statuses 2 and 4 are covered by
// later tests.
TEST_F(Cli, ExitStatusesOfPassFailAndModuleError) {
  Output pass = Run({"idcheck"});
  EXPECT_EQ(pass.status, 0) << pass.err;
  EXPECT_NE(pass.out.find("Skt1  PASS"), std::string::npos) << pass.out;
  EXPECT_NE(pass.out.find("device time on real parts"), std::string::npos);

  Output fail = Run({"--fault", "wrong-id:2", "idcheck"});
  EXPECT_EQ(fail.status, 1) << fail.err;
  EXPECT_NE(fail.out.find("Skt2  FAIL  ID_CHECK"), std::string::npos) << fail.out;

  Output err = Run({"--set", "Bad block handling type=0x12C"});
  EXPECT_EQ(err.status, 3);
  EXPECT_NE(err.err.find("553"), std::string::npos) << err.err;
  EXPECT_NE(err.err.find("Unsupported Bad block handling type ID=0x12C"), std::string::npos) << err.err;
}

// One refused command line. name also becomes part of the test's name, so it must be unique and
// made of letters and digits.
struct BadInput {
  const char* name;
  std::vector<std::string> args;
  const char* message;  // part of the message on standard error
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

// Cli already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class CliBadInput : public Cli, public ::testing::WithParamInterface<BadInput> {};

TEST_P(CliBadInput, RefusedWithExit2AndDeviceFilesUntouched) {
  // A kept device that must survive the refused run unchanged.
  mkdir((dir + "/dev").c_str(), 0755);
  // Three pages, 6336 bytes, are not a whole device, and the DeviceFileWrongSize row relies on
  // that size. The other rows still expect their own message with this file in place.
  std::string keep(2112 * 3, '\x5A');
  Write("dev/socket4.bin", keep);
  // One page and 5 bytes: the 2117 that the ImageNotWholePages row expects in its message.
  Write("short.img", std::string(2112 + 5, '\0'));
  // The faulty line is the third, because the comment line counts too; the expected message names
  // bad.settings:3.
  Write("bad.settings", "# comment\nVerify After Programming=1\nno equals sign here\n");
  std::vector<std::string> args;
  // The table is built before the scratch directory exists, so its rows write @DIR/ for it:
  // @DIR/dev becomes dir + "/dev". The loop takes a copy because the parameter itself is const.
  for (std::string a : GetParam().args) {
    if (a.compare(0, 5, "@DIR/") == 0) a = dir + "/" + a.substr(5);
    args.push_back(a);
  }
  Output o = Run(args);
  EXPECT_EQ(o.status, 2) << o.out << o.err;
  EXPECT_NE(o.err.find(GetParam().message), std::string::npos) << o.err;
  // The status alone would not show when the refusal came; a missing summary shows that no job was
  // carried through.
  EXPECT_EQ(o.out.find("Job summary"), std::string::npos) << "the job ran";
  EXPECT_EQ(Slurp(dir + "/dev/socket4.bin"), keep);
}

const BadInput kBadInputs[] = {
    {"UnknownOption", {"--devices", "@DIR/dev", "--frobnicate"}, "unknown option --frobnicate"},
    {"UnknownOperation", {"--devices", "@DIR/dev", "erase", "zap"}, "unknown operation 'zap'"},
    {"SocketOutsideRange", {"--devices", "@DIR/dev", "--sockets", "1,5"}, "socket '5' is not one of 1-4"},
    {"BlockOutsideDevice", {"--devices", "@DIR/dev", "--bad", "2:1024"}, "block 1024 is outside the device"},
    {"BlockOutsideSmallDevice", {"--devices", "@DIR/dev", "--bad", "2:64", "--small-device"}, "block 64 is outside the device (blocks 0-63)"},
    {"FaultBlockOutsideDevice", {"--devices", "@DIR/dev", "--fault", "erase-fail:1:5000"}, "outside the device"},
    {"UnknownFault", {"--devices", "@DIR/dev", "--fault", "melt:1"}, "unknown fault"},
    {"UnknownFpgaKind", {"--devices", "@DIR/dev", "--fpga", "turbo"}, "unknown FPGA kind"},
    {"UnmodelledFpgaVersion", {"--fpga", "0xF999:1"}, "unknown FPGA kind"},
    {"ImageNotWholePages", {"--devices", "@DIR/dev", "--image", "@DIR/short.img"}, "size 2117 bytes is not a whole number of pages of 2112 bytes"},
    {"ImageUnreadable", {"--devices", "@DIR/dev", "--image", "@DIR/none.img"}, "cannot read"},
    {"MalformedSettingsLine", {"--devices", "@DIR/dev", "--settings", "@DIR/bad.settings"}, "bad.settings:3: malformed setting line"},
    {"DeviceFileWrongSize", {"--devices", "@DIR/dev", "idcheck"}, "socket4.bin: size 6336 bytes"},
    {"MissingValue", {"--devices", "@DIR/dev", "--image"}, "--image: missing value"},
};

// Names each case after its row, so a single one can be picked with a filter such as
// *MissingValue.
INSTANTIATE_TEST_SUITE_P(Nandprog, CliBadInput, ::testing::ValuesIn(kBadInputs),
                         [](const ::testing::TestParamInfo<BadInput>& i) { return std::string(i.param.name); });

TEST_F(Cli, JsonSummaryParsesAndHoldsTheFacts) {
  // Each option leaves its own trace: bad blocks on socket 2, a failed ID check on socket 3, and a
  // setting nobody reads. The log goes to a file, which keeps it out of the JSON on standard
  // output.
  Output o = Run({"--bad", "2:5,17", "--fault", "wrong-id:3", "--set", "No Such Setting=3", "--json", "-",
                  "--log", dir + "/log", "idcheck"});
  // Socket 3's wrong ID alone causes the 1; socket 2 still passes with its two bad blocks.
  EXPECT_EQ(o.status, 1) << o.err;
  // Standard output holds the JSON document alone.
  const std::string& json = o.out;
  Json j{json};
  EXPECT_TRUE(j.Parses()) << "stopped at " << j.i << ": " << json.substr(j.i, 40);
  // These are compared as plain text, so the order of the keys and the blanks between them matter
  // as well as the values.
  for (const char* fact : {"\"operations\": [\"idcheck\"]", "\"socket\": 2, \"active\": true, \"verdict\": \"PASS\"",
                           "\"bad_blocks\": [5, 17]", "\"socket\": 3, \"active\": true, \"verdict\": \"FAIL\", "
                           "\"failures\": [{\"op\": \"ID_CHECK\"",
                           "\"unread_settings\": [\"No Such Setting\"]", "\"leaks\": []", "\"error\": null",
                           "\"estimate_ns\": ", "\"tbers_ns\": 2000000", "\"Skt2 bad blocks= < 2> 5, 17,\""})
    EXPECT_NE(json.find(fact), std::string::npos) << "missing " << fact << " in\n" << json;
  EXPECT_NE(Slurp(dir + "/log").find("Bad blocking scheme = Skip Bad Blocks"), std::string::npos);
  // The warning goes to standard error even though --log sends the event log to a file.
  EXPECT_NE(o.err.find("warning: setting \"No Such Setting\" was never read"), std::string::npos) << o.err;

  // A module error must still leave a complete summary, with the error filled in, in the file
  // named by --json.
  Output e = Run({"--scheme", "0x12C", "--json", dir + "/sum.json"});
  EXPECT_EQ(e.status, 3);
  std::string sum = Slurp(dir + "/sum.json");
  Json je{sum};
  EXPECT_TRUE(je.Parses());
  EXPECT_NE(sum.find("\"error\": {\"code\": 553, \"file\": \"BBSchemeRegistry\""), std::string::npos) << sum;
  EXPECT_NE(sum.find("\"stream\": null"), std::string::npos) << "the standard FPGA has no stream unit";

  // A Super-Boost job streams: the stream unit's counters in both summaries.
  Output sb = Run({"--small-device", "--fpga", "superboost", "--json", dir + "/sb.json"});
  // No operation is named, so the default job runs. Paging mode 4 comes with a filled stream
  // object, where the run above had null.
  EXPECT_EQ(sb.status, 0) << sb.err;
  std::string sbj = Slurp(dir + "/sb.json");
  Json js{sbj};
  EXPECT_TRUE(js.Parses());
  EXPECT_NE(sbj.find("\"paging_mode\": 4"), std::string::npos) << sbj;
  EXPECT_NE(sbj.find("\"stream\": {\"units_loaded\": "), std::string::npos) << sbj;
  EXPECT_NE(sb.out.find("units of 512 bytes loaded"), std::string::npos) << sb.out;
}

// With "--json -" a program reading standard output gets one JSON document, for
// a passing job, a failing socket and a module error alike; the event log and
// the human summary are on standard error. A raise in the engine names its
// source file by its short name, not the build machine's path.
TEST_F(Cli, JsonOnStandardOutputIsTheDocumentAlone) {
  // Block 1, page 1 of the image carries a bad-block mark in its spare area.
  std::string image(4 * 8 * 2112, '\xA5');
  // Bytes 2048 to 2111 of a page are its spare area. Setting them to 0xFF on each page clears the
  // 0xA5 pattern there, so that the one byte changed next is the only mark.
  for (size_t p = 0; p < 4 * 8; ++p) image.replace(p * 2112 + 2048, 64, 64, '\xFF');
  // Page 9 is block 1, page 1, at 8 pages per block (1 * 8 + 1); the offset 2048 selects the first
  // spare byte.
  image[9 * 2112 + 2048] = 0;
  Write("marked.img", image);
  // in_json is looked for on standard output and on_stderr on standard error, so each row also
  // checks which stream the text went to.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* in_json;
    const char* on_stderr;
  } cases[] = {
      {"pass", {"--small-device", "--json", "-"}, 0, "\"error\": null", "Skt1  PASS"},
      {"socket fails", {"--small-device", "--fault", "program-fail:3:20:2", "--json", "-"}, 1,
       "\"verdict\": \"FAIL\"", "Skt3  FAIL"},
      {"engine raises", {"--small-device", "--image", dir + "/marked.img", "--json", "-", "erase", "program"}, 3,
       "\"error\": {\"code\": 553, \"file\": \"StdNandScan\"", "file StdNandScan, line"},
  };
  for (const Case& c : cases) {
    // Adds the case name to failures reported inside the loop, which would otherwise look alike
    // for the three rows.
    SCOPED_TRACE(c.name);
    Output o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    // Reads o.out in place, so o has to stay alive and unchanged while j is used.
    Json j{o.out};
    EXPECT_TRUE(j.Parses()) << "stopped at " << j.i << " of\n" << o.out;
    EXPECT_NE(o.out.find(c.in_json), std::string::npos) << o.out;
    EXPECT_NE(o.err.find(c.on_stderr), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Bad blocking scheme = Skip Bad Blocks"), std::string::npos) << "the event log";
    // Looks for "/engine/", which would appear if the message gave a directory path along with the
    // source name.
    EXPECT_EQ(o.err.find('/' + std::string("engine/")), std::string::npos) << o.err;
  }
  // "--log FILE" still takes the event log away from both streams.
  Output l = Run({"--small-device", "--json", "-", "--log", dir + "/log"});
  EXPECT_TRUE(Json{l.out}.Parses());
  // The summary may still be on standard error here; only the event log has to be gone from it.
  EXPECT_EQ(l.err.find("Bad blocking scheme"), std::string::npos);
  EXPECT_NE(Slurp(dir + "/log").find("Bad blocking scheme = Skip Bad Blocks"), std::string::npos);
}

// The listing is one line per scheme followed by a count, so 158 schemes make 159 lines. Indexes
// here are row positions, not scheme numbers.
TEST_F(Cli, ListSchemesPrintsTheRegistryInOrder) {
  Output o = Run({"--list-schemes"});
  EXPECT_EQ(o.status, 0);
  std::istringstream in(o.out);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Has to be an ASSERT: the lines below index up to 158 and would run past the end of a shorter
  // listing.
  ASSERT_EQ(lines.size(), 159u) << o.out;
  EXPECT_EQ(lines[0].compare(0, 10, "0x0    Non"), 0) << lines[0];
  EXPECT_NE(lines[1].find("Skip Bad Blocks"), std::string::npos);
  // " built" also occurs in "not built"; the loop below rules that form out.
  EXPECT_NE(lines[1].find(" built"), std::string::npos);
  EXPECT_NE(lines[2].find("Techsonic Mode4 style"), std::string::npos);
  EXPECT_EQ(lines[2].find("not built"), std::string::npos);
  EXPECT_NE(lines[94].find("MTK WCT/SE2/CS5 Style V310"), std::string::npos);
  // Every row's scheme is built.
  for (size_t i = 0; i < 158; ++i) EXPECT_EQ(lines[i].find("not built"), std::string::npos) << lines[i];
  EXPECT_NE(lines[158].find("158 schemes registered"), std::string::npos);
}

// The expected text is put together from the same constants the options use, in the form
// random:count:seed, so a changed default needs no edit here.
TEST_F(Cli, HelpShowsTheDefaultJobSeed) {
  Output o = Run({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("random:" + std::to_string(nandprog::kDefaultRandomBad) + ":" +
                       std::to_string(nandprog::kDefaultSeed)),
            std::string::npos);
}

// Program in one run, verify in a second, read in a third, on the small
// device (64 blocks of 8 pages).
TEST_F(Cli, DevicesKeptBetweenRuns) {
  std::string dev = dir + "/dev";
  mkdir(dev.c_str(), 0755);
  // Only this run is given the bad blocks. Later runs have to learn them from the kept device
  // files.
  Output p = Run({"--small-device", "--devices", dev, "--bad", "2:5,17", "program"});
  ASSERT_EQ(p.status, 0) << p.err << p.out;
  // The bad-block list lies beside the device file, one decimal block number per line.
  EXPECT_EQ(Slurp(dev + "/socket2.bin.bad"), "5\n17\n");

  // Image block 16 lies at block 18 on Skt2 and at block 16 on Skt1.
  const size_t block = 8 * 2112;
  // With blocks 5 and 17 skipped, image blocks 0-4 stay in place, 5-15 move up one to 6-16, and 16
  // moves up two to 18.
  std::string s1 = Slurp(dev + "/socket1.bin"), s2 = Slurp(dev + "/socket2.bin");
  // Checked before the cuts below, because substr throws when its start lies past the end.
  ASSERT_EQ(s1.size(), 64 * block);
  EXPECT_EQ(s2.substr(18 * block, block), s1.substr(16 * block, block));
  // Two erased blocks would be equal as well, so this shows that the block compared above holds
  // data. Only the 2048 main bytes of its first page are looked at.
  EXPECT_NE(s1.substr(16 * block, 2048), std::string(2048, '\xFF'));

  Output v = Run({"--small-device", "--devices", dev, "verify"});
  EXPECT_EQ(v.status, 0) << v.err << v.out;
  // No --bad was given to this run, so 5 and 17 come from the kept list.
  EXPECT_NE(v.out.find("Skt2  PASS  bad blocks: 5 17"), std::string::npos) << v.out;

  Output r = Run({"--small-device", "--devices", dev, "--read-out", dir + "/back.img", "read"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string back = Slurp(dir + "/back.img");
  // The read covers the whole device, four blocks more than the 60 of the demo image.
  ASSERT_EQ(back.size(), 64 * block);
  // The whole demo image (the 60 blocks Skip holds on this device) comes back.
  std::vector<u8> demo = sim::DemoImage(60, 8, 2048, 64);
  // Compares just the length of the demo image. EXPECT_TRUE on the result keeps a mismatch from
  // printing about a megabyte of binary data.
  EXPECT_TRUE(back.compare(0, demo.size(), std::string(demo.begin(), demo.end())) == 0);
  EXPECT_EQ(back.substr(16 * block, block), s1.substr(16 * block, block));

  // A socket outside the job keeps its file as it was; one that had none gets none.
  std::remove((dev + "/socket4.bin").c_str());
  // Taken before the erase, as the reference for a socket that the next run leaves out.
  const std::string s3 = Slurp(dev + "/socket3.bin");
  ASSERT_EQ(s3.size(), 64 * block);
  Output e = Run({"--small-device", "--devices", dev, "--sockets", "1,2", "erase"});
  EXPECT_EQ(e.status, 0) << e.err;
  EXPECT_TRUE(Slurp(dev + "/socket3.bin") == s3);
  struct stat st;
  // stat fails when the file does not exist: the erase run must not create one for socket 4, whose
  // file was removed above.
  EXPECT_NE(stat((dev + "/socket4.bin").c_str(), &st), 0);
  // The erase reached Skt2: the block that held image block 16 reads erased.
  EXPECT_TRUE(Slurp(dev + "/socket2.bin").compare(18 * block, block, std::string(block, '\xFF')) == 0);

  // An output that cannot be written is a failed run, not a pass.
  Output w = Run({"--small-device", "--read-out", dir, "program", "read"});
  // The output path is the scratch directory itself, which cannot be opened as a file for writing.
  // Status 4 keeps this apart from a failed socket (1) and a refused command line (2).
  EXPECT_EQ(w.status, 4) << w.err;
  EXPECT_NE(w.err.find("--read-out " + dir + ": write failed"), std::string::npos) << w.err;
}

}  // namespace

namespace {

// A setting the module reads as a number but whose value is none ends the job
// at Initialize, before any device is touched; a number in any accepted form
// runs.
TEST_F(Cli, NumericSettingThatIsNotANumberIsRefused) {
  std::string dev = dir + "/dev";
  mkdir(dev.c_str(), 0755);
  Output first = Run({"--small-device", "--devices", dev, "program"});
  ASSERT_EQ(first.status, 0) << first.err << first.out;
  // Snapshots of the four programmed devices; each refused run is compared with them.
  std::string kept[4];
  for (int k = 0; k < 4; ++k) kept[k] = Slurp(dev + "/socket" + std::to_string(k + 1) + ".bin");
  Write("typo.settings", "# job settings\nVerify After Programming=1\nBad block handling type=abc\n");

  const std::string expect = "give decimal or 0x hex";
  // The rows cover letters, a 0x with no digits after it, a decimal too large for 32 bits, and a
  // value from a file. Only the message for the file names a path and a line.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } refused[] = {
      {{"--set", "Bad block handling type=abc"},
       "nandprog: setting \"Bad block handling type\" = \"abc\" is read as a number; give decimal or 0x hex\n"},
      {{"--set", "Bad block handling type=0x"}, "\"Bad block handling type\" = \"0x\" is read as a number"},
      {{"--set", "Bad block handling type=99999999999"}, "\"99999999999\" is read as a number"},
      {{"--settings", dir + "/typo.settings"},
       "nandprog: " + dir + "/typo.settings:3: setting \"Bad block handling type\" = \"abc\" is read"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = {"--small-device", "--devices", dev};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Operations that change the devices are requested, so the refusal has to come before they
    // start.
    args.insert(args.end(), {"erase", "program"});
    Output o = Run(args);
    EXPECT_EQ(o.status, 2) << c.args.back() << "\n" << o.out << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(expect), std::string::npos) << o.err;
    EXPECT_EQ(o.out.find("Job summary"), std::string::npos) << "the job ran";
    for (int k = 0; k < 4; ++k)
      EXPECT_TRUE(Slurp(dev + "/socket" + std::to_string(k + 1) + ".bin") == kept[k]) << "socket " << k + 1;
  }

  // A later --set mends the file's value; hex and decimal both select Skip.
  for (const std::vector<std::string>& set :
       {std::vector<std::string>{"--set", "Bad block handling type=0x1"},
        std::vector<std::string>{"--set", "Bad block handling type=1"},
        std::vector<std::string>{"--settings", dir + "/typo.settings", "--set", "Bad block handling type=1"}}) {
    // Verifies the devices programmed at the start, so it also depends on the refused runs having
    // left them alone. In the row with both options the file still holds abc: the value is judged
    // after --set has replaced it, not while the file is read.
    std::vector<std::string> args = {"--small-device", "--devices", dev};
    args.insert(args.end(), set.begin(), set.end());
    args.push_back("verify");
    Output o = Run(args);
    EXPECT_EQ(o.status, 0) << set.back() << "\n" << o.out << o.err;
    EXPECT_NE(o.out.find("Bad blocking scheme = Skip Bad Blocks"), std::string::npos) << o.out;
  }
}

// Setting names the module reads with a blank at their end can be given in
// quotes; unquoted names are trimmed as before.
TEST(SettingLine, SplitsNameAndValue) {
  // Without quotes, blanks around the name and the value are dropped. Inside quotes, blanks and an
  // equals sign belong to the name, so "a=b"=3 sets a=b to 3. After the closing quote only blanks
  // may come before the equals sign, and an empty name is refused, quoted or not.
  const struct {
    const char* text;
    bool ok;
    const char* name;
    const char* value;
  } cases[] = {
      {"Bad block handling type=1", true, "Bad block handling type", "1"},
      {"  Bad block handling type = 0x1 ", true, "Bad block handling type", "0x1"},
      {"\"ARMDSP Checksum 0 \"=5", true, "ARMDSP Checksum 0 ", "5"},
      {" \" Lead\"  =  7", true, " Lead", "7"},
      {"\"a=b\"=3", true, "a=b", "3"},
      {"\"unclosed=3", false, "", ""},
      {"\"name\" x=3", false, "", ""},
      {"\"\"=3", false, "", ""},
      {"=3", false, "", ""},
      {"no equals", false, "", ""},
  };
  for (const auto& c : cases) {
    std::string name, value;
    EXPECT_EQ(nandprog::SplitSetting(c.text, &name, &value), c.ok) << c.text;
    // For a refused line only the return value is checked; the empty strings in those rows are
    // placeholders.
    if (c.ok) {
      EXPECT_EQ(name, c.name) << c.text;
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST(SettingNumber, AcceptsDecimalHexAndNegativeDecimal) {
  // Accepted values run from -2147483648 to 4294967295. Negative ones are stored as their 32-bit
  // two's complement, so -1 and 4294967295 both give 0xFFFFFFFF, and the first number past either
  // end is refused. A minus sign goes with decimal only, and a plus sign is not taken.
  const struct {
    const char* text;
    bool ok;
    u32 value;
  } cases[] = {
      {"0", true, 0},           {"17", true, 17},           {"0x1F", true, 0x1F},   {"0XFFFFFFFF", true, 0xFFFFFFFF},
      {"-1", true, 0xFFFFFFFF}, {"-2147483648", true, 0x80000000u}, {"4294967295", true, 0xFFFFFFFF},
      {"4294967296", false, 0}, {"-2147483649", false, 0},  {"-0x1", false, 0},    {"0x", false, 0},
      {"abc", false, 0},        {"", false, 0},             {"1 2", false, 0},     {"--1", false, 0},
      {"+1", false, 0},
  };
  for (const auto& c : cases) {
    u32 v = 0;
    EXPECT_EQ(nandprog::ParseSettingNumber(c.text, &v), c.ok) << c.text;
    // v is compared only after success, so the test leaves open what a refused text does to it.
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

}  // namespace
