// The "BBM Mixed MM2012" scheme (0x11F) through the nandprog command: the
// reference layout from a settings file (its checksum setting's name ends in
// a blank, so the file quotes it), Skt3 with factory bad block 2, every block
// selected, so the bad block moves no window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/types.h"
#include "tests/schemes/reserved/Mm2012Layout.h"

namespace {

struct ScratchDir {
  std::string path;
  ScratchDir() {
    char tmpl[] = "/tmp/nandprog_mm2012_XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path = tmpl;
  }
  ~ScratchDir() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
};

TEST(Mm2012Cli, ProgramsTheLayoutWithTheCopyHeadersAndTheInformationPage) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string& dir = scratch.path;
  const size_t page = 2112, block = 64 * page;
  {
    std::ofstream f(dir + "/mm2012.settings");
    for (const auto& kv : mm2012test::LayoutL()) f << '"' << kv.first << "\"=" << kv.second << "\n";
  }
  const std::string dev = dir + "/dev";
  mkdir(dev.c_str(), 0755);
  const std::string cmd = std::string(NANDPROG_EMULATOR) + " '" + NANDPROG_BIN + "' --no-progress" +
                          " --sockets 3 --scheme 0x11f --settings " + dir + "/mm2012.settings --bad 3:2 --devices " +
                          dev + " >" + dir + "/out 2>&1";
  const int rc = std::system(cmd.c_str());
  std::stringstream out;
  out << std::ifstream(dir + "/out").rdbuf();
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out.str();

  std::ifstream f(dev + "/socket3.bin", std::ios::binary);
  auto bytes = [&](size_t off, size_t n) {
    std::string s(n, '\0');
    f.seekg((std::streamoff)off);
    f.read(&s[0], (std::streamsize)n);
    return std::vector<u8>(s.begin(), s.end());
  };
  // Block 2, bad: its main areas stay erased (its spares carry the mark).
  for (size_t p = 0; p < 64; ++p)
    EXPECT_EQ(bytes(2 * block + p * page, 2048), std::vector<u8>(2048, 0xFF)) << "block 2 page " << p;
  EXPECT_EQ(bytes(block, 4), (std::vector<u8>{0x00, 0xED, 0xAC, 0xA1}));
  EXPECT_EQ(bytes(63 * page + 400, 8), (std::vector<u8>{0x0A, 0, 0, 0, 0x0C, 0, 0, 0}));
}

}  // namespace
