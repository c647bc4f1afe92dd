// OTP areas on the simulated programmer: a device record with one area
// (image sector 63, device block 0, page 1, column 4, 16 bytes), entered
// with the command bytes 29h 17h; reads and blank checks end with 30h.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/engine/EraseFixture.h"

namespace enginetest {
namespace {

constexpr u32 kOtpSector = 63;
constexpr u32 kOtpPage = 1;
constexpr u32 kOtpColumn = 4;
constexpr u32 kOtpBytes = 16;

const NAND_OTP_Sector kArea[1] = {{kOtpSector, 0, kOtpPage, kOtpColumn}};

class OtpJob : public MarkEraseTest {
 protected:
  OtpJob() {
    UseSmallDevice();
    const u32 block_bytes = 8 * (2048 + 64);
    for (u32 b = 0; b < 64; ++b) m_sects[b] = DEVSECTORS{b * block_bytes, (b + 1) * block_bytes - 1};
    m_sects[kOtpSector].end = m_sects[kOtpSector].start + kOtpBytes - 1;
    rec.sects = m_sects;
    m_otp.num_sectors = 1;
    m_otp.cmd_len = 2;
    m_otp.cmd_bytes[0] = 0x29;
    m_otp.cmd_bytes[1] = 0x17;
    m_otp.cmd_flags = OTP_CMDF_READ_CMD2 | OTP_CMDF_PROG_CMD2;
    m_otp.cmd2_read = 0x30;
    m_otp.cmd2_prog = 0x10;
    m_otp.sectors_p = kArea;
    rec.otp = &m_otp;
    for (sim::SocketConfig& s : cfg.sockets) {
      s.geometry.otp.entry = {0x29, 0x17};
      s.geometry.otp.pages = 4;
    }
  }
  // A byte of socket dut's OTP page, as the device holds it.
  void OtpPoke(int dut, u32 byte, u8 value) {
    prog().Device(dut)->OtpStore(0).PageForWrite(kOtpPage)[byte] = value;
  }
  int Blank() { return PowerTest::Do([&] { return eng->BlankCheck(); }); }

  DEVSECTORS m_sects[64];
  NAND_OTP_Info m_otp{};
};

TEST_F(OtpJob, ForcedBlankCheckOfAnUnselectedAreaReportsAtBasePlusWord) {
  Set("Force OTP Blank Check", 1);
  StartPowered();
  host().BlockSelect(BLOCK_MAP_PROGRAM, kOtpSector, false);
  OtpPoke(1, kOtpColumn + 5, 0xEF);
  EXPECT_EQ(Blank(), 0);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{AlgorithmTypes::BLANK_CHECK, 0x02,
                                                     (kOtpPage + kOtpColumn) + 5, 0xFFFF}}));
  EXPECT_TRUE(sim::DebugContains("StdNand::BlankCheckOTP()\n"));
  EXPECT_TRUE(sim::DebugContains("StdNand::BlankCheck()  BlankCheck OTP pages finished\n"));
  // Nothing was written into any OTP area.
  for (int d = 0; d < 4; ++d) EXPECT_EQ(Dev(d).OtpStore(0).ProgrammedPages(), d == 1 ? 1u : 0u);
}

TEST_F(OtpJob, UnselectedAreaIsLeftAloneWithoutTheForce) {
  StartPowered();
  host().BlockSelect(BLOCK_MAP_PROGRAM, kOtpSector, false);
  OtpPoke(1, kOtpColumn + 5, 0xEF);
  EXPECT_EQ(Blank(), 0);
  EXPECT_TRUE(Fails().empty());
  EXPECT_TRUE(sim::DebugContains("StdNand::BlankCheck()  BlankCheck OTP pages finished\n"));
}

}  // namespace
}  // namespace enginetest
