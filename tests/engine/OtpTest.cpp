// OTP areas on the simulated programmer: a device record with one area
// (image sector 63, device block 0, page 1, column 4, 16 bytes), entered
// with the command bytes 29h 17h; reads and blank checks end with 30h,
// programs with 10h. The program, verify and read jobs run over a window of
// the whole image, whose last 16 bytes are the area's data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "tests/engine/EraseFixture.h"

namespace enginetest {
namespace {

constexpr u32 kOtpSector = 63;
constexpr u32 kOtpPage = 1;
constexpr u32 kOtpColumn = 4;
constexpr u32 kOtpBytes = 16;
constexpr u32 kBlockBytes = 8 * (2048 + 64);
// The area's failure addresses start at block 0, page 1, plus the column.
constexpr u32 kOtpBase = kOtpPage + kOtpColumn;

const NAND_OTP_Sector kArea[1] = {{kOtpSector, 0, kOtpPage, kOtpColumn}};

class OtpJob : public MarkEraseTest {
 protected:
  OtpJob() {
    UseSmallDevice();
    for (u32 b = 0; b < 64; ++b) m_sects[b] = DEVSECTORS{b * kBlockBytes, (b + 1) * kBlockBytes - 1};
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
  // An image over the whole layout whose factory-mark bytes (pages 0 and 1,
  // byte 2048) hold 0xFF, so that the program walk's image check passes.
  void MakeImage() {
    std::vector<u8>& img = cfg.host.image;
    img.resize(64 * kBlockBytes);
    for (size_t i = 0; i < img.size(); ++i) img[i] = (u8)(i * 11 + (i >> 9));
    for (u32 b = 0; b < 64; ++b)
      for (u32 p = 0; p < 2; ++p) img[b * kBlockBytes + p * (2048 + 64) + 2048] = 0xFF;
  }
  std::vector<u8> AreaImage() {
    const std::vector<u8>& img = host().Image();
    const size_t at = kOtpSector * kBlockBytes;
    return std::vector<u8>(img.begin() + at, img.begin() + at + kOtpBytes);
  }
  // The area as socket dut's OTP page holds it.
  std::vector<u8> AreaOn(int dut) {
    const u8* page = prog().Device(dut)->OtpStore(0).PageForWrite(kOtpPage);
    return std::vector<u8>(page + kOtpColumn, page + kOtpColumn + kOtpBytes);
  }
  // One paged operation over the whole image; shrink bytes are cut off the
  // window's end.
  sim::OpResult Paged(AlgorithmTypes::DEV_OP_E op, int (StdNand::*member)(ImagePageInfo&),
                      u32 shrink = 0) {
    std::vector<sim::OpResult> rs = host().RunPaged(op, 0, 64, [&](ImagePageInfo& w) {
      w.end_data_p -= shrink;
      return (eng->*member)(w);
    });
    return rs.empty() ? sim::OpResult() : rs.back();
  }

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

// Program writes the area from the window, Verify compares it (a differing
// word fails its socket at base + word) and Read brings it back.
TEST_F(OtpJob, ProgramVerifyAndReadTheArea) {
  MakeImage();
  StartPowered();
  sim::ClearDebugLines();
  sim::OpResult r = Paged(AlgorithmTypes::PROGRAM, &StdNand::Program);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("StdNand::ProgramOTP() sector #0\n"));
  EXPECT_TRUE(Fails().empty());
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(AreaOn(d), AreaImage()) << "DUT " << d + 1;
    const u8* page = prog().Device(d)->OtpStore(0).PageForWrite(kOtpPage);
    EXPECT_EQ(page[kOtpColumn - 1], 0xFF);
    EXPECT_EQ(page[kOtpColumn + kOtpBytes], 0xFF);
  }

  r = Paged(AlgorithmTypes::VERIFY, &StdNand::Verify);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("StdNand_MT29FOTP::VerifyOTP() sector #0\n"));
  EXPECT_TRUE(Fails().empty());

  OtpPoke(2, kOtpColumn + 9, (u8)(AreaImage()[9] ^ 0x10));
  r = Paged(AlgorithmTypes::VERIFY, &StdNand::Verify);
  ASSERT_TRUE(r.ok()) << r.Describe();
  ASSERT_EQ(FailReports().size(), 1u);
  EXPECT_EQ(FailReports()[0].op, (u32)AlgorithmTypes::VERIFY);
  EXPECT_EQ(FailReports()[0].mask, 0x04);
  EXPECT_EQ(FailReports()[0].addr, kOtpBase + 9);

  r = Paged(AlgorithmTypes::READ, &StdNand::Read);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(host().ReadBack(kOtpSector * kBlockBytes, kOtpBytes), AreaImage());
}

// A program FAIL on the OTP page fails its socket through the status read
// after the data; the others keep the area.
TEST_F(OtpJob, AnOtpProgramFailIsReported) {
  MakeImage();
  StartPowered();
  prog().Device(1)->AddFault(sim::ProgramFail::OnOtp(0, kOtpPage));
  sim::OpResult r = Paged(AlgorithmTypes::PROGRAM, &StdNand::Program);
  ASSERT_TRUE(r.ok()) << r.Describe();
  ASSERT_EQ(FailReports().size(), 1u);
  EXPECT_EQ(FailReports()[0].op, (u32)AlgorithmTypes::PROGRAM);
  EXPECT_EQ(FailReports()[0].mask, 0x02);
  EXPECT_EQ(FailReports()[0].addr, kOtpBase);
  EXPECT_EQ(Dev(1).OtpStore(0).ProgrammedPages(), 0u);
  for (int d : {0, 2, 3}) EXPECT_EQ(AreaOn(d), AreaImage()) << "DUT " << d + 1;
}

TEST_F(OtpJob, AnOtpProgramFailOnTheLastSocketFailsTheProgram) {
  cfg.host.job_sockets = 0x2;
  MakeImage();
  StartPowered();
  prog().Device(1)->AddFault(sim::ProgramFail::OnOtp(0, kOtpPage));
  sim::OpResult r = Paged(AlgorithmTypes::PROGRAM, &StdNand::Program);
  EXPECT_FALSE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.code, 6);
}

// An area whose data reaches past the host's window is refused before any
// OTP access: the window ends 8 bytes into the area.
TEST_F(OtpJob, AnAreaOutsideTheWindowRaises40) {
  MakeImage();
  StartPowered();
  sim::OpResult r = Paged(AlgorithmTypes::PROGRAM, &StdNand::Program, kBlockBytes - 8);
  ASSERT_TRUE(r.error_raised) << r.Describe();
  EXPECT_EQ(r.error.code, 40);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(Dev(d).OtpStore(0).ProgrammedPages(), 0u);
}

}  // namespace
}  // namespace enginetest
