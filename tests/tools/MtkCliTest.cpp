// The "MTK File Trans format" scheme (0x63) through the nandprog command:
// the MediaTek fixture's settings from a file, an image whose block 402
// holds the region table, Skt2 with factory bad blocks 5 and 17; the saved
// device of Skt2 carries its own boot and partition-table pages.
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

namespace {

// A scratch directory (mkdtemp: no character a shell would read) removed
// at the end.
struct ScratchDir {
  std::string path;
  ScratchDir() {
    char tmpl[] = "/tmp/nandprog_mtk_XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path = tmpl;
  }
  ~ScratchDir() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
};

TEST(MtkCli, WritesEachSocketsBootAndPartitionPages) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string& dir = scratch.path;
  const size_t page = 2112, block = 64 * page;
  {
    std::ofstream f(dir + "/mtk.settings");
    const u32 parts[4][4] = {{0, 4, 1, 0}, {8, 8, 1, 1}, {16, 20, 1, 1}, {100, 512, 0, 300}};
    for (int n = 1; n <= 16; ++n) {
      const std::string p = "MTK Partition " + std::to_string(n) + " ";
      const bool used = n <= 4;
      f << p << "Start=" << (used ? parts[n - 1][0] : 0xFFFFFFFFu) << "\n";
      f << p << "Size=" << (used ? parts[n - 1][1] : 0) << "\n";
      f << p << "CodeFlag=" << (used ? parts[n - 1][2] : 0) << "\n";
      f << p << "MFlag=" << (used ? parts[n - 1][3] : 0) << "\n";
    }
  }
  {
    // A pattern on the code area, 0xFF elsewhere, v[l] = l in block 402;
    // the device past block 402 reads 0xFF.
    std::string img(403 * block, '\xFF');
    for (size_t i = 0; i < 36 * block; ++i)
      if (i % page < 2048) img[i] = (char)(i * 7 + (i >> 11));
    for (u32 l = 0; l < 300; ++l)
      for (int k = 0; k < 4; ++k) img[402 * block + 4 * l + k] = (char)(l >> (8 * k));
    std::ofstream(dir + "/mtk.img", std::ios::binary) << img;
  }
  const std::string dev = dir + "/dev";
  mkdir(dev.c_str(), 0755);
  const std::string cmd = std::string(NANDPROG_EMULATOR) + " '" + NANDPROG_BIN + "' --no-progress" +
                          " --scheme 0x63 --settings " + dir + "/mtk.settings --image " + dir +
                          "/mtk.img --sockets 2 --bad 2:5,17 --devices " + dev + " >" + dir + "/out 2>&1";
  const int rc = std::system(cmd.c_str());
  std::stringstream out;
  out << std::ifstream(dir + "/out").rdbuf();
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out.str();

  std::ifstream f(dev + "/socket2.bin", std::ios::binary);
  auto bytes = [&](size_t off, size_t n) {
    std::string s(n, '\0');
    f.seekg((std::streamoff)off);
    f.read(&s[0], (std::streamsize)n);
    return std::vector<u8>(s.begin(), s.end());
  };
  for (size_t g = 0; g < 8; ++g)
    EXPECT_EQ(bytes(64 * g + 50, 6), (std::vector<u8>{1, 0, 2, 0, 3, 0})) << "record " << g;
  const size_t table = 9 * block + 63 * page;
  EXPECT_EQ(bytes(table + 8, 4), (std::vector<u8>{9, 0, 0, 0}));
  EXPECT_EQ(bytes(table + 24, 4), (std::vector<u8>{0x12, 0, 0, 0}));
}

}  // namespace
