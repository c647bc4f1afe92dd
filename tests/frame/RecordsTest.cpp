// The records the loader and the host read from the module image: the
// load-module configuration, the algorithm signature, the process descriptor
// and the handshake signal layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "frame/LmAlgMain.h"

// The linker's bounds of the two named sections.
extern "C" const char __start_lm_configuration[], __stop_lm_configuration[];
// GNU-style linkers define such __start_ and __stop_ symbols for a section whose name is a valid C
// identifier. Only their addresses mean anything, hence the array declarations.
extern "C" const char __start_algo_signature[], __stop_algo_signature[];

namespace {

bool AllZero(const char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// s matches the pattern, where '9' stands for a digit, 'X' for an
// upper-case hexadecimal digit, 'A' for an upper-case and 'a' for a
// lower-case letter, '_' for a blank or a digit; anything else is itself.
bool Shape(const std::string& s, const std::string& pattern) {
  // Equal lengths come first, so that pattern[i] stays within range and a match always covers the
  // whole string.
  if (s.size() != pattern.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    bool ok;
    switch (pattern[i]) {
      case '9': ok = c >= '0' && c <= '9'; break;
      case 'X': ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); break;
      case 'A': ok = c >= 'A' && c <= 'Z'; break;
      case 'a': ok = c >= 'a' && c <= 'z'; break;
      case '_': ok = c == ' ' || (c >= '0' && c <= '9'); break;
      // Fixed text passes through the same switch, so the 'a' in "Signature=" is also read as a
      // class and accepts any lower-case letter.
      default: ok = c == pattern[i]; break;
    }
    if (!ok) return false;
  }
  return true;
}

// getline yields no empty piece after a final newline: "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream ss(s);
  std::string line;
  while (std::getline(ss, line)) out.push_back(line);
  return out;
}

TEST(LmConfiguration, HeaderNameAndTextAreaHoldTheLoadModuleSettings) {
  const LM_CONFIGURATION& c = lm_configuration;
  EXPECT_EQ(c.magic, 0x2BAD4ADAu);
  EXPECT_EQ(c.text_area_size, 0x1000u);
  EXPECT_EQ(c.text_length, 270u);
  // The words are ORed together, so the result is 0 only if every one of them is 0.
  EXPECT_EQ(c.rsvd_0c[0] | c.rsvd_0c[1], 0u);
  EXPECT_EQ(c.self, &lm_configuration);
  EXPECT_EQ(c.rsvd_18[0] | c.rsvd_18[1] | c.rsvd_18[2], 0u);
  EXPECT_STREQ(c.name, "OSE load module");
  // The name is 15 characters long, so this covers its terminator and all the padding behind it.
  EXPECT_TRUE(AllZero(c.name + 15, sizeof c.name - 15));

  // Copies by count and does not stop at a zero byte, so a stray zero inside the 270 characters
  // would make the comparison fail.
  const std::string text(c.text, 270);
  EXPECT_EQ(text,
            "OSE_LM_IDENTITY=5A4B5750\n"
            "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
            "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
            "OSE_LM_POOL_SIZE=0x8000\n"
            "OSE_LM_SUPERVISOR_MODE=YES\n"
            "OSE_LM_MAIN_NAME=5A4B5750\n"
            "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
            "OSE_LM_MAIN_PRIORITY=20\n");
  EXPECT_EQ(Split(text).size(), 8u);
  EXPECT_TRUE(AllZero(c.text + 270, sizeof c.text - 270));
}

TEST(AlgoSignature, BannerFiveLinesAndASignatureOf44HexDigits) {
  const ALGO_SIGNATURE& s = algo_signature;
  EXPECT_STREQ(s.banner, "Tarnwell Corporation Algorithm");
  EXPECT_TRUE(AllZero(s.banner + 30, sizeof s.banner - 30));

  // strnlen keeps the scan inside the array even if no terminator is there. The ASSERT_LT below
  // then demands one, because without it the length would equal the array size.
  const std::string text(s.text, strnlen(s.text, sizeof s.text));
  ASSERT_LT(text.size(), sizeof s.text);
  EXPECT_TRUE(AllZero(s.text + text.size(), sizeof s.text - text.size()));
  // Split would hide a final newline, so the count of five lines cannot stand in for this check.
  EXPECT_NE(text.back(), '\n');
  std::vector<std::string> lines = Split(text);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "OS=OSE 4.3.1");
  EXPECT_TRUE(lines[1].rfind("Compiler=GCC ", 0) == 0 || lines[1].rfind("Compiler=clang ", 0) == 0)
      << lines[1];
  // The '_' lets a one-digit day be padded with a blank, as the compiler's __DATE__ does: both "
  // 5" and "15" match "_9".
  EXPECT_TRUE(Shape(lines[2], "Builddate=Aaa _9 9999 99:99:99")) << lines[2];
  EXPECT_EQ(lines[3], "Encryption=1");
  EXPECT_TRUE(Shape(lines[4], "Signature=" + std::string(44, 'X'))) << lines[4];
}

TEST(ModuleImage, EachRecordSitsAloneInItsOwnSection) {
  EXPECT_EQ((const void*)__start_lm_configuration, (const void*)&lm_configuration);
  // Together with the start address this leaves no room in the section for a second object or for
  // padding.
  EXPECT_EQ((size_t)(__stop_lm_configuration - __start_lm_configuration),
            sizeof(LM_CONFIGURATION));
  EXPECT_EQ((const void*)__start_algo_signature, (const void*)&algo_signature);
  EXPECT_EQ((size_t)(__stop_algo_signature - __start_algo_signature), sizeof(ALGO_SIGNATURE));
}

TEST(ProcessDescriptor, OneProcessNamedAfterItsEntry) {
  EXPECT_STREQ(lm_process.name, "lm_alg_main");
  EXPECT_EQ(lm_process.entry, &lm_alg_main);
  EXPECT_EQ(lm_process.stack_size, 4000u);
  EXPECT_EQ(lm_process.priority, 13u);
}

TEST(HandshakeSignals, TwoWordsOnTheTargetAndWordOneAfterTheNumber) {
  EXPECT_EQ(offsetof(ALG_CONNECT_REQ, sig_no), 0u);
  EXPECT_EQ(offsetof(ALG_CONNECT_RSP, sig_no), 0u);
  // Only a lower bound, because an 8-byte pointer may need padding after the signal number. The
  // exact layout is checked below for 4-byte pointers only.
  EXPECT_GE(sizeof(ALG_CONNECT_REQ), sizeof(rtos::SIGSELECT) + sizeof(ProgAPI*));
  EXPECT_GE(sizeof(ALG_CONNECT_RSP), sizeof(rtos::SIGSELECT) + sizeof(KVAlgorithm*));
  if (sizeof(void*) == 4) {
    EXPECT_EQ(sizeof(ALG_CONNECT_REQ), 8u);
    EXPECT_EQ(sizeof(ALG_CONNECT_RSP), 8u);
    EXPECT_EQ(offsetof(ALG_CONNECT_REQ, api), 4u);
    EXPECT_EQ(offsetof(ALG_CONNECT_RSP, alg), 4u);
  }
  // Four bytes hold the signal number and nothing else: the destroy reply carries no data.
  EXPECT_EQ(ALG_DESTROY_RSP_SIZE, 4u);
}

}  // namespace
