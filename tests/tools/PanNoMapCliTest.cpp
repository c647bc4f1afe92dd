// The "PAN No Map style" scheme (0x7F) through the nandprog command: Skt2
// with factory bad blocks 5 and 17, whose image blocks go to the top of the
// 512-block boot area, counting down. Skt1, without bad blocks, holds the
// image in place and serves as the reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ScratchDir {
  std::string path;
  ScratchDir() {
    char tmpl[] = "/tmp/nandprog_pan_XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path = tmpl;
  }
  ~ScratchDir() {
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
};

std::string BlockOf(const std::string& file, size_t block) {
  const size_t bytes = 64 * 2112;
  std::ifstream f(file, std::ios::binary);
  std::string s(bytes, '\0');
  f.seekg((std::streamoff)(block * bytes));
  f.read(&s[0], (std::streamsize)bytes);
  return f ? s : std::string();
}

TEST(PanNoMapCli, MovesTheBadBlocksToTheAreaTop) {
  ScratchDir scratch;
  ASSERT_FALSE(scratch.path.empty());
  const std::string& dir = scratch.path;
  const std::string dev = dir + "/dev";
  mkdir(dev.c_str(), 0755);
  const std::string cmd = std::string(NANDPROG_EMULATOR) + " '" + NANDPROG_BIN +
                          "' --no-progress --sockets 1,2 --scheme 0x7f --bad 2:5,17 --devices " + dev + " >" +
                          dir + "/out 2>&1";
  const int rc = std::system(cmd.c_str());
  std::stringstream out;
  out << std::ifstream(dir + "/out").rdbuf();
  ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out.str();

  const std::string ref5 = BlockOf(dev + "/socket1.bin", 5);
  const std::string ref17 = BlockOf(dev + "/socket1.bin", 17);
  ASSERT_FALSE(ref5.empty());
  EXPECT_NE(ref5, std::string(ref5.size(), '\xFF'));
  EXPECT_NE(ref5, ref17);
  EXPECT_EQ(BlockOf(dev + "/socket2.bin", 511), ref5);
  EXPECT_EQ(BlockOf(dev + "/socket2.bin", 510), ref17);
  EXPECT_EQ(BlockOf(dev + "/socket2.bin", 6), BlockOf(dev + "/socket1.bin", 6));
}

}  // namespace
