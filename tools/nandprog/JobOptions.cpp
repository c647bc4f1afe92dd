/*
 * Turns the command line and settings files into a JobOptions, and supplies the number, setting
 * and random block helpers that go with it. ParseArgs walks the arguments and hands each
 * structured value to a small parser, which throws UsageError with the option's text in front. The
 * device size is settled before the walk, because blocks, pages and bytes are checked against it.
 * Arguments are applied from left to right: a repeated single-valued option replaces the earlier
 * one, while bad blocks, faults and operations add up.
 */
#include "tools/nandprog/JobOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace nandprog {

namespace {

// Empty fields are kept: "1,,2" gives three fields and an empty text gives one empty field.
// Callers can therefore read the first field without a size check, and a stray separator ends up
// as an empty number that is refused.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// Carriage returns count as blanks, so a settings file with CRLF line ends reads the same as one
// with LF.
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// The limit max is itself allowed, so callers with a count pass the count minus one.
u64 Number(const std::string& what, const std::string& s, u64 max) {
  u64 v = 0;
  if (!ParseNumber(s, &v)) throw UsageError(what + ": '" + s + "' is not a number");
  if (v > max) throw UsageError(what + ": " + s + " is out of range (at most " + std::to_string(max) + ")");
  return v;
}

// Takes the host number 1 to 4. The range is checked on the 64-bit value, before the cast could
// cut a large number down to a valid one.
int Socket(const std::string& what, const std::string& s) {
  u64 v = 0;
  if (!ParseNumber(s, &v) || v < 1 || v > 4)
    throw UsageError(what + ": socket '" + s + "' is not one of 1-4");
  return (int)v;
}

// The upper end is exclusive: with 1024 blocks, 1023 is the last one accepted. Passing that test
// also makes the cast to u32 lossless.
u32 Block(const std::string& what, const std::string& s, const DeviceShape& dev) {
  u64 v = 0;
  if (!ParseNumber(s, &v)) throw UsageError(what + ": block '" + s + "' is not a number");
  if (v >= dev.blocks)
    throw UsageError(what + ": block " + s + " is outside the device (blocks 0-" + std::to_string(dev.blocks - 1) +
                     ")");
  return (u32)v;
}


// Writes *op only on a match, so the caller must not use it after false.
bool OpOf(const std::string& w, sim::JobOp* op) {
  // The bench's own operation names, so parser and reports cannot differ.
  for (sim::JobOp o : {sim::JobOp::IDCHECK, sim::JobOp::BLANK, sim::JobOp::ERASE, sim::JobOp::PROGRAM,
                       sim::JobOp::VERIFY, sim::JobOp::READ})
    if (w == sim::JobOpName(o)) {
      *op = o;
      return true;
    }
  return false;
}

// "2:random:5:7" asks for 5 random blocks on socket 2 from seed 7, and "3:5,17" names blocks 5 and
// 17 on socket 3. Random blocks are only described here; Configure draws them through
// RandomBadBlocks.
BadSpec ParseBad(const std::string& arg, const DeviceShape& dev) {
  const std::string what = "--bad " + arg;
  size_t colon = arg.find(':');
  if (colon == std::string::npos) throw UsageError(what + ": expected SKT:B1,B2,... or SKT:random:N[:SEED]");
  BadSpec b;
  b.socket = Socket(what, arg.substr(0, colon));
  std::string rest = arg.substr(colon + 1);
  if (rest.compare(0, 7, "random:") == 0) {
    std::vector<std::string> f = Split(rest.substr(7), ':');
    if (f.size() > 2) throw UsageError(what + ": expected SKT:random:N[:SEED]");
    b.random = true;
    // The limit of 20 also keeps RandomBadBlocks finite, since it draws until it has that many
    // different blocks; the 64-block small device offers 63.
    b.count = (u32)Number(what + ": count", f[0], 20);
    b.seed = f.size() == 2 ? Number(what + ": seed", f[1], ~0ull) : kDefaultSeed;
    return b;
  }
  // An empty item is not a number, so "3:" and "3:5," are both refused.
  for (const std::string& s : Split(rest, ',')) b.blocks.push_back(Block(what, s, dev));
  return b;
}

// Looks the kind up in a table that says how many fields it takes. The kinds share one field
// order, socket, block, page, byte, bit, and each uses the first part of it.
FaultSpec ParseFault(const std::string& arg, const DeviceShape& dev) {
  const std::string what = "--fault " + arg;
  std::vector<std::string> f = Split(arg, ':');
  struct Kind {
    const char* name;
    FaultSpec::Kind kind;
    // Counts the kind's own name too, so "bitflip:1:3:5:100:2" has 6; the message subtracts it
    // again.
    size_t fields;
  };
  static const Kind kKinds[] = {{"program-fail", FaultSpec::PROGRAM_FAIL, 4},
                                {"erase-fail", FaultSpec::ERASE_FAIL, 3},
                                {"bitflip", FaultSpec::BITFLIP, 6},
                                {"stuck-busy", FaultSpec::STUCK_BUSY, 2},
                                {"wrong-id", FaultSpec::WRONG_ID, 2}};
  for (const Kind& k : kKinds) {
    if (f[0] != k.name) continue;
    if (f.size() != k.fields)
      throw UsageError(what + ": " + k.name + " takes " + std::to_string(k.fields - 1) + " fields");
    FaultSpec s;
    s.kind = k.kind;
    s.text = arg;
    s.socket = Socket(what, f[1]);
    // Fields a kind does not take keep their defaults in the spec. A new kind has to follow the
    // same order for these tests to work.
    if (k.fields > 2) s.block = Block(what, f[2], dev);
    if (k.fields > 3) s.page = (u32)Number(what + ": page", f[3], dev.pages_per_block - 1);
    if (k.fields > 4) s.byte = (u32)Number(what + ": byte", f[4], dev.page_bytes - 1);
    if (k.fields > 5) s.bit = (u32)Number(what + ": bit", f[5], 7);
    return s;
  }
  throw UsageError(what + ": unknown fault (program-fail, erase-fail, bitflip, stuck-busy, wrong-id)");
}

// A name stands for a fixed version and revision, and any other text must be the pair itself:
// "0xF117:2" selects the same numbers as superboost. The text as typed is kept in o.fpga.
void ParseFpga(const std::string& arg, JobOptions& o) {
  o.fpga = arg;
  if (arg == "standard") {
    o.fpga_version = 0x0009, o.fpga_revision = 0;
  } else if (arg == "accelerated") {
    o.fpga_version = 0xF116, o.fpga_revision = 5;
  } else if (arg == "superboost") {
    o.fpga_version = 0xF117, o.fpga_revision = 2;
  } else {
    std::vector<std::string> f = Split(arg, ':');
    u64 v = 0, r = 0;
    // The ranges are checked before the casts below, which would otherwise drop the high bits
    // without notice.
    if (f.size() != 2 || !ParseNumber(f[0], &v) || !ParseNumber(f[1], &r) || v > 0xFFFF || r > 0xFF)
      throw UsageError("--fpga " + arg + ": unknown FPGA kind (standard, accelerated, superboost or VERSION:REVISION)");
    o.fpga_version = (u16)v;
    o.fpga_revision = (u8)r;
  }
}

// Socket K sets bit K - 1, so "1,3" gives 5. Naming a socket twice changes nothing, and the mask
// is never 0 because an empty item throws.
u8 ParseSockets(const std::string& arg) {
  u8 mask = 0;
  for (const std::string& s : Split(arg, ',')) mask |= (u8)(1u << (Socket("--sockets " + arg, s) - 1));
  return mask;
}

}  // namespace

// The first '=' after the name splits the text, so a value may contain further ones: "A=b=c" gives
// the name A and the value b=c. When the name turns out empty the result is false, but both
// outputs have been written by then.
bool SplitSetting(const std::string& text, std::string* name, std::string* value) {
  size_t eq = std::string::npos;
  std::string n;
  const size_t b = text.find_first_not_of(" \t");
  if (b != std::string::npos && text[b] == '"') {
    // A quoted name is kept exactly, blanks at its ends included.
    const size_t close = text.find('"', b + 1);
    if (close == std::string::npos) return false;
    n = text.substr(b + 1, close - b - 1);
    eq = text.find('=', close + 1);
    // Only blanks may stand between the closing quote and the '='; anything else there makes the
    // setting malformed.
    if (eq == std::string::npos || !Trim(text.substr(close + 1, eq - close - 1)).empty()) return false;
  } else {
    // A name without quotes loses the blanks at its ends, which is why a name that has some must
    // be quoted.
    eq = text.find('=');
    if (eq == std::string::npos) return false;
    n = Trim(text.substr(0, eq));
  }
  *name = n;
  *value = Trim(text.substr(eq + 1));
  return !name->empty();
}

// Takes the numbers from the bench's own records, so the limits checked while parsing are those of
// the device the job will run on.
DeviceShape ShapeOf(bool small_device) {
  const sim::BenchRecords r = small_device ? sim::BenchRecords::Small() : sim::BenchRecords::ThisBuild();
  return DeviceShape{r.params.dev_blocks, r.params.pages_per_blk, r.PageBytes(), r.params.blk_bad_max};
}

// Accepts decimal or 0x hex and writes *out only on success. A leading sign is refused because
// strtoull would take "-1" and wrap it to a huge value.
bool ParseNumber(const std::string& s, u64* out) {
  if (s.empty() || s[0] == '-' || s[0] == '+' || s[0] == ' ') return false;
  const char* p = s.c_str();
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it, so an old value would look like a
  // failure.
  errno = 0;
  unsigned long long v;
  // The base is chosen by hand so that a leading zero does not mean octal: "010" is 10. A bare
  // "0x" is too short for the hex branch, and the decimal one stops at the x and refuses it.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X'))
    v = std::strtoull(p + 2, &end, 16);
  else
    v = std::strtoull(p, &end, 10);
  // Refuses, in turn, a value too large for 64 bits, characters left after the number, and text
  // with no digits.
  if (errno != 0 || *end != '\0' || end == p) return false;
  *out = v;
  return true;
}

// Fits a signed or an unsigned 32-bit value into the same u32: "-1" gives 0xFFFFFFFF, the same as
// "4294967295". Configure uses the result to decide whether a setting counts as a number.
bool ParseSettingNumber(const std::string& s, u32* out) {
  const bool negative = !s.empty() && s[0] == '-';
  u64 v = 0;
  if (!ParseNumber(negative ? s.substr(1) : s, &v)) return false;
  if (negative) {
    // Only decimal takes a sign; the most negative 32-bit value is the limit.
    if (s.size() > 2 && (s[2] == 'x' || s[2] == 'X')) return false;
    // The limit is 2147483648, so "-2147483648" gives 0x80000000 and the next value below it is
    // refused.
    if (v > 0x80000000u) return false;
    *out = (u32)(0u - (u32)v);
    return true;
  }
  if (v > 0xFFFFFFFFu) return false;
  *out = (u32)v;
  return true;
}

// Adds to what is already in the maps: a later line replaces an earlier one of the same name, and
// also a --set that came before this file on the command line. The origin changes together with
// the value, so messages point to the line that counts.
void ReadSettingsFile(const std::string& path, std::map<std::string, std::string>& out,
                      std::map<std::string, std::string>& origin) {
  std::ifstream f(path);
  if (!f) throw UsageError("--settings " + path + ": cannot read the file");
  std::string line;
  int n = 0;
  while (std::getline(f, line)) {
    ++n;
    size_t hash = line.find('#');
    // The cut comes before the setting is parsed, so a '#' ends the line even inside a quoted name
    // or a value.
    if (hash != std::string::npos) line.erase(hash);
    if (Trim(line).empty()) continue;
    std::string name, value;
    if (!SplitSetting(line, &name, &value))
      throw UsageError(path + ":" + std::to_string(n) + ": malformed setting line (expected NAME=VALUE)");
    out[name] = value;
    origin[name] = path + ":" + std::to_string(n);
  }
}

// The same seed, socket and device size give the same blocks on every run, in ascending order. The
// caller must ensure that blocks is at least 2 and count at most blocks - 1, or the modulo or the
// loop below breaks down.
std::vector<u32> RandomBadBlocks(const BadSpec& b, u32 blocks) {
  // splitmix64 from the seed and the socket, so that sockets differ.
  u64 state = b.seed ^ ((u64)b.socket * 0x9E3779B97F4A7C15ull);
  auto next = [&] {
    u64 z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  // The set ignores a block drawn twice, so the loop draws again until count different ones are
  // in. Adding 1 to a remainder of blocks - 1 gives 1 to 1023 on a 1024-block device, so block 0
  // is never picked.
  std::set<u32> picked;
  while (picked.size() < b.count) picked.insert(1 + (u32)(next() % (blocks - 1)));
  return std::vector<u32>(picked.begin(), picked.end());
}

// Expects the program's name in args[0] and starts reading at index 1. Help, version and the
// scheme list only set the action; the remaining arguments are still parsed and can still throw.
JobOptions ParseArgs(const std::vector<std::string>& args) {
  JobOptions o;
  // Only a completely bare command line counts. Giving just "--sockets 1" still gets the default
  // operations at the end, but not the random bad blocks that Configure adds for this flag.
  o.no_arguments = args.size() <= 1;
  o.settings.clear();
  // The device decides which blocks and pages the other options may name.
  for (size_t i = 1; i < args.size(); ++i) o.small_device = o.small_device || args[i] == "--small-device";
  const DeviceShape dev = ShapeOf(o);
  for (size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    std::string val;
    bool has_inline = false;
    if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
      // Only the first '=' separates option and value, so "--set=NAME=5" leaves "NAME=5" as the
      // value. Single-dash arguments are not split.
      size_t eq = a.find('=');
      if (eq != std::string::npos) {
        val = a.substr(eq + 1);
        a = a.substr(0, eq);
        has_inline = true;
      }
    }
    // Without an inline value this takes the next argument and moves i past it, so a branch must
    // call it just once. The next argument is taken even when it starts with a dash, which "--json
    // -" needs.
    auto value = [&]() -> std::string {
      if (has_inline) return val;
      if (i + 1 >= args.size()) throw UsageError(a + ": missing value");
      return args[++i];
    };
    if (a == "-h" || a == "--help") {
      o.action = JobOptions::HELP;
    } else if (a == "--version") {
      o.action = JobOptions::VERSION;
    } else if (a == "--list-schemes") {
      o.action = JobOptions::LIST_SCHEMES;
    } else if (a == "--image") {
      o.image_path = value();
    } else if (a == "--scheme") {
      o.scheme = (u32)Number("--scheme", value(), 0xFFFFFFFFu);
    } else if (a == "--set") {
      std::string v = value(), name, setting;
      if (!SplitSetting(v, &name, &setting)) throw UsageError("--set " + v + ": expected NAME=VALUE");
      o.settings[name] = setting;
      // The value no longer comes from a file, so the old FILE:LINE must go, or a message would
      // blame a line that was overridden.
      o.setting_origin.erase(name);
    } else if (a == "--settings") {
      // The file is merged at this point of the command line, so a --set after it overrides the
      // file and one before it is overridden.
      ReadSettingsFile(value(), o.settings, o.setting_origin);
    } else if (a == "--sockets") {
      o.sockets = ParseSockets(value());
    } else if (a == "--bad") {
      o.bad.push_back(ParseBad(value(), dev));
    } else if (a == "--fault") {
      o.faults.push_back(ParseFault(value(), dev));
    } else if (a == "--fpga") {
      ParseFpga(value(), o);
    } else if (a == "--devices") {
      o.devices_dir = value();
    } else if (a == "--read-out") {
      o.read_out = value();
    } else if (a == "--log") {
      o.log_path = value();
    } else if (a == "--trace") {
      o.trace_path = value();
    } else if (a == "--json") {
      o.json_path = value();
    } else if (a == "--progress") {
      o.progress = 1;
    } else if (a == "--no-progress") {
      o.progress = 0;
    } else if (a == "--small-device") {
      // taken above
    } else if (!a.empty() && a[0] == '-') {
      // Reached only when no option above matched, so what is left with a leading dash is unknown
      // and what has none must be an operation.
      throw UsageError("unknown option " + a + " (see --help)");
    } else {
      sim::JobOp op;
      if (!OpOf(a, &op))
        throw UsageError("unknown operation '" + a + "' (idcheck, blank, erase, program, verify, read)");
      o.ops.push_back(op);
    }
    // The branches for these flags never call value(), so an attached value such as "--progress=1"
    // would be ignored without this check.
    if (has_inline && (a == "-h" || a == "--help" || a == "--version" || a == "--list-schemes" ||
                       a == "--progress" || a == "--no-progress" || a == "--small-device"))
      throw UsageError(a + " takes no value");
  }
  // Applies whenever no operation was named, whatever options were given.
  if (o.ops.empty()) o.ops = {sim::JobOp::ERASE, sim::JobOp::PROGRAM, sim::JobOp::VERIFY};
  return o;
}

// The demo size, default seed and default bad block count are streamed in from their constants, so
// they follow a change by themselves. The other numbers, such as the FPGA versions, page sizes and
// exit statuses, are plain text and must be edited along with the code they describe.
std::string UsageText() {
  std::ostringstream s;
  s << "Usage: nandprog [OPTIONS] [OPERATION...]\n"
       "Runs one job of the NAND module on the simulated four-socket gang programmer.\n"
       "\n"
       "Operations, run in the order given: idcheck, blank, erase, program, verify, read.\n"
       "Default: erase program verify.\n"
       "\n"
       "Options:\n"
       "  --image FILE           raw image: each page's 2048 main bytes then its 64 spare bytes,\n"
       "                         block after block from block 0; the rest of the device reads\n"
       "                         0xFF (default: a demo pattern over the first "
    << kDemoImageBlocks
    << " blocks)\n"
       "  --scheme ID            \"Bad block handling type\" (decimal or 0x hex; default 1, Skip)\n"
       "  --set NAME=VALUE       a special feature, NAME exactly as the module reads it (repeatable);\n"
       "                         quote a name with blanks at its ends: \"NAME \"=VALUE\n"
       "  --settings FILE        NAME=VALUE lines; '#' starts a comment\n"
       "  --sockets LIST         active sockets, 1-4 as \"SktK\" prints them (default 1,2,3,4)\n"
       "  --bad SKT:B1,B2,...    factory bad blocks on a socket's device (repeatable)\n"
       "  --bad SKT:random:N[:SEED]  N random factory bad blocks (default seed "
    << kDefaultSeed
    << ")\n"
       "  --fault SPEC           program-fail:SKT:BLOCK:PAGE, erase-fail:SKT:BLOCK,\n"
       "                         bitflip:SKT:BLOCK:PAGE:BYTE:BIT, stuck-busy:SKT, wrong-id:SKT\n"
       "  --fpga KIND            standard, accelerated (0xF116:5), superboost (0xF117:2) or\n"
       "                         VERSION:REVISION (default standard)\n"
       "  --devices DIR          load socketK.bin from DIR when present, save the job's devices there\n"
       "  --read-out FILE        where read writes the image read back\n"
       "  --log FILE             the event log (default: standard output)\n"
       "  --trace FILE           the module's debug channel\n"
       "  --json FILE            a machine-readable summary; '-' = standard output, which then\n"
       "                         holds the JSON alone (event log and summary go to standard error)\n"
       "  --progress, --no-progress  progress on standard error (default: when it is a terminal)\n"
       "  --small-device         a 64-block device of 8 pages a block in place of this build's\n"
       "                         1024 blocks of 64 pages, for quick jobs (demo image: 60 blocks)\n"
       "  --list-schemes         list the bad-block schemes and exit\n"
       "  -h, --help             this text\n"
       "  --version              the version\n"
       "\n"
       "With no arguments the job is erase program verify with the demo image on four sockets,\n"
       "each with "
    << kDefaultRandomBad << " random factory bad blocks (--bad K:random:" << kDefaultRandomBad << ":"
    << kDefaultSeed
    << ").\n"
       "\n"
       "Exit status: 0 all active sockets passed, 1 a socket failed, 2 usage or input error,\n"
       "3 the module raised an error, 4 the handshake or the simulator failed, or an output file\n"
       "could not be written.\n";
  return s.str();
}

std::string VersionText() { return "nandprog 1.0 (simulated gang programmer, NAND module of this build)\n"; }

}  // namespace nandprog
