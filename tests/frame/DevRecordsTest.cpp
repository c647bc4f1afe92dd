/*
 * Pins down the tables of one device build: block list, package pins, parameters and algorithm
 * settings, plus a few numeric operation codes. The tables are global objects in devdef that the
 * tests read directly, with no set-up and no required order. Where two tables depend on the same
 * number, such as the block size, the tests check that they agree. One test writes to the shared
 * parameters and puts the old value back, so that the others still see the built-in one.
 */
#include <gtest/gtest.h>

#include "frame/AlgorithmTypes.h"
#include "frame/DeviceDef.h"
#include "frame/DevRecords.h"

namespace {

using devdef::_parms;
using devdef::_pins;
using devdef::_sects;
using devdef::alg_params;

TEST(DeviceDef, BlockListCoversTheDevice) {
  // A block is 64 pages of 2048 + 64 bytes, which makes 135168. Ends are inclusive, so the last
  // end plus 1, 138412032, is the device size.
  EXPECT_EQ(_sects[0].start, 0u);
  EXPECT_EQ(_sects[1].start, 135168u);
  EXPECT_EQ(_sects[1].end, 270335u);
  EXPECT_EQ(_sects[1023].start, 138276864u);
  EXPECT_EQ(_sects[1023].end, 138412031u);
  EXPECT_EQ(_sects[1023].end + 1, _parms.dev_size);
  // Each block must start right after the one before it; a gap or an overlap stops the loop at the
  // first bad block.
  for (u32 i = 1; i < devdef::kNumBlocks; ++i)
    ASSERT_EQ(_sects[i].start, _sects[i - 1].end + 1) << "block " << i;
  EXPECT_EQ(_parms.num_sectors, devdef::kNumBlocks);
}

struct PinCase {
  u32 pin;  // 1-based package pin
  PIN_NAME_E name;
  u32 mode;
};

class DevicePins : public ::testing::TestWithParam<PinCase> {};

TEST_P(DevicePins, PinHasNameAndMode) {
  const PinCase& c = GetParam();
  EXPECT_EQ(_pins[c.pin - 1].pin_name, c.name);
  EXPECT_EQ(_pins[c.pin - 1].pin_mode, c.mode);
}

// Of the data pins only the ends of each run are listed: D0 and D3 at pins 29 and 32, D4 and D7 at
// 41 and 44.
INSTANTIATE_TEST_SUITE_P(
    ThisBuild, DevicePins,
    ::testing::Values(PinCase{1, PIN_NC, PIN_MODE_NC}, PinCase{7, PIN_RB, PIN_MODE_LOGIC},
                      PinCase{8, PIN_OE, PIN_MODE_BUS}, PinCase{9, PIN_CE, PIN_MODE_LOGIC},
                      PinCase{10, PIN_EXT2, PIN_MODE_LOGIC}, PinCase{12, PIN_VCC, PIN_MODE_VCC},
                      PinCase{13, PIN_GND, PIN_MODE_GND}, PinCase{16, PIN_A29, PIN_MODE_LOGIC},
                      PinCase{17, PIN_A28, PIN_MODE_LOGIC}, PinCase{18, PIN_WE, PIN_MODE_BUS},
                      PinCase{19, PIN_WP, PIN_MODE_LOGIC}, PinCase{29, PIN_D0, PIN_MODE_BUS},
                      PinCase{32, PIN_D3, PIN_MODE_BUS}, PinCase{36, PIN_GND, PIN_MODE_GND},
                      PinCase{37, PIN_VCC, PIN_MODE_VCC}, PinCase{41, PIN_D4, PIN_MODE_BUS},
                      PinCase{44, PIN_D7, PIN_MODE_BUS}, PinCase{48, PIN_NC, PIN_MODE_NC}));

TEST(DeviceDef, PinTableIsCompleteAndNotConnectedPinsHaveModeZero) {
  int connected = 0;
  for (u32 i = 0; i < devdef::kNumPins; ++i) {
    // Zero is not a pin name, not even for an unconnected pin, so it marks an entry that was never
    // filled in.
    ASSERT_NE(_pins[i].pin_name, 0u) << "pin " << i + 1 << " missing";
    if (_pins[i].pin_name == PIN_NC)
      EXPECT_EQ(_pins[i].pin_mode, PIN_MODE_NC) << "pin " << i + 1;
    else
      ++connected;
  }
  EXPECT_EQ(connected, 20);  // 8 control and strobe pins, 8 data, 2 VCC, 2 GND
  EXPECT_EQ(_parms.num_pins, devdef::kNumPins);
}

TEST(DeviceDef, ParametersOfThisBuild) {
  EXPECT_EQ(_parms.adapter_id, 7713u);
  EXPECT_EQ(_parms.manuf_id, 0x0001);
  EXPECT_EQ(_parms.device_id, 0x00F1);
  EXPECT_EQ(_parms.data_width, 8);
  EXPECT_EQ(_parms.supply_a, 330);
  EXPECT_EQ(_parms.supply_b, 800);
  EXPECT_EQ(_parms.supply_c, 300);
  EXPECT_EQ(_parms.erase_poll_cnt, 10000u);
  EXPECT_EQ(_parms.prog_poll_cnt, 800u);
  EXPECT_EQ(_parms.bbmark_pos, BBMARK_POS_VALID);
  EXPECT_EQ(_parms.bus_flags, BUSF_LARGE_PAGE);
  EXPECT_EQ(_parms.reset_flags, RSTF_BEFORE_PROG);
  EXPECT_EQ(_parms.mode_flags, 0u);

  EXPECT_EQ(alg_params.dev_blocks, 1024u);
  EXPECT_EQ(alg_params.img_blocks, 1024u);
  EXPECT_EQ(alg_params.pages_per_blk, 64u);
  EXPECT_EQ(alg_params.blk_bad_max, 20u);
  EXPECT_EQ(alg_params.mainarea_sz, 2048u);
  EXPECT_EQ(alg_params.spare_sz, 64u);
  EXPECT_EQ(alg_params.ale_style, 2u);
  EXPECT_EQ(alg_params.read_timeout, 3000u);
  EXPECT_EQ(alg_params.reset_timeout, 5000u);
  EXPECT_EQ(alg_params.pin_we, PIN_WE);
  EXPECT_EQ(alg_params.pin_oe, PIN_OE);
  EXPECT_EQ(alg_params.pin_ale, PIN_A28);
  EXPECT_EQ(alg_params.pin_cle, PIN_A29);
  EXPECT_EQ(alg_params.pin_ce, PIN_CE);
  EXPECT_EQ(alg_params.pin_se, 0u);
  EXPECT_EQ(alg_params.bb_sf_name, nullptr);
  EXPECT_EQ(alg_params.host_blk_offset, 0u);
  EXPECT_EQ(alg_params.fpga_wait_states, 0);
  // Pages of the block list agree with the geometry.
  EXPECT_EQ(_sects[0].end + 1,
            alg_params.pages_per_blk * (alg_params.mainarea_sz + alg_params.spare_sz));
}

TEST(DeviceDef, DieSwitchCanRewriteDeviceId) {
  DEVPARMS* p = &_parms;  // the engine writes through a non-const pointer
  // The parameters are shared with the other tests, so the old value is put back. A failing EXPECT
  // does not leave the test, so the restore still runs.
  u16 saved = p->device_id;
  p->device_id = 0x00DA;
  EXPECT_EQ(_parms.device_id, 0x00DA);
  p->device_id = saved;
}

TEST(AlgorithmTypes, OperationCodes) {
  EXPECT_EQ(AlgorithmTypes::ID_CHECK, 0);
  EXPECT_EQ(AlgorithmTypes::PROGRAM, 3);
  EXPECT_EQ(AlgorithmTypes::VERIFY, 5);
  EXPECT_EQ(AlgorithmTypes::READ, 6);
  EXPECT_EQ(AlgorithmTypes::BB_DETECT, 7);
  EXPECT_EQ(AlgorithmTypes::DEV_OP_NONE, 23);
  EXPECT_EQ(sizeof(AlgorithmTypes::OSC_FREQ_E), 1u);
  // The one-byte enum must carry a full byte: 255 has to come back as 255 and not as a negative
  // number.
  AlgorithmTypes::OSC_FREQ_E f = AlgorithmTypes::OSC_FREQ_E(255);
  EXPECT_EQ((u32)f, 255u);
}

}  // namespace
