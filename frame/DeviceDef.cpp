#include "frame/DeviceDef.h"

namespace devdef {

DEVPARMS _parms = {
    1,          // host_parm_a
    7713,       // adapter_id
    100,        // host_parm_b
    0,          // host_parm_c
    0x0001,     // manuf_id
    0x00F1,     // device_id
    8,          // data_width
    0,          // host_parm_d
    0x8400000,  // dev_size
    kNumBlocks, // num_sectors
    kNumPins,   // num_pins
    330,        // supply_a
    800,        // supply_b
    300,        // supply_c
    0,          // host_parm_e
    10000,      // erase_poll_cnt
    800,        // prog_poll_cnt
    3,          // host_parm_f
    BBMARK_POS_VALID,  // bbmark_pos: offset 0
    BUSF_LARGE_PAGE,   // bus_flags
    RSTF_BEFORE_PROG,  // reset_flags
    0,                 // mode_flags
    {0, 0, 0, 0, 0},   // host_parm_g
};

namespace {
constexpr DEVPINS NC = {PIN_NC, PIN_MODE_NC};
constexpr DEVPINS Logic(PIN_NAME_E p) { return DEVPINS{p, PIN_MODE_LOGIC}; }
constexpr DEVPINS Bus(PIN_NAME_E p) { return DEVPINS{p, PIN_MODE_BUS}; }
constexpr DEVPINS Vcc = {PIN_VCC, PIN_MODE_VCC};
constexpr DEVPINS Gnd = {PIN_GND, PIN_MODE_GND};
}  // namespace

const DEVPINS _pins[kNumPins] = {
    NC, NC, NC, NC, NC, NC,                           // 1-6
    Logic(PIN_RB), Bus(PIN_OE), Logic(PIN_CE),        // 7-9
    Logic(PIN_EXT2), NC, Vcc, Gnd, NC, NC,            // 10-15
    Logic(PIN_A29), Logic(PIN_A28), Bus(PIN_WE),      // 16-18: CLE, ALE, WE
    Logic(PIN_WP),                                    // 19
    NC, NC, NC, NC, NC, NC, NC, NC, NC,               // 20-28
    Bus(PIN_D0), Bus(PIN_D1), Bus(PIN_D2), Bus(PIN_D3),  // 29-32
    NC, NC, NC, Gnd, Vcc, NC, NC, NC,                 // 33-40
    Bus(PIN_D4), Bus(PIN_D5), Bus(PIN_D6), Bus(PIN_D7),  // 41-44
    NC, NC, NC, NC,                                   // 45-48
};

namespace {
struct SectorTable {
  DEVSECTORS e[kNumBlocks];
};
constexpr SectorTable MakeSectorTable() {
  SectorTable t{};
  for (u32 i = 0; i < kNumBlocks; ++i) t.e[i] = SectorOf(i);
  return t;
}
constexpr SectorTable kSectorTable = MakeSectorTable();
static_assert(kSectorTable.e[kNumBlocks - 1].end + 1 == 0x8400000, "block list covers dev_size");
}  // namespace

const DEVSECTORS (&_sects)[kNumBlocks] = kSectorTable.e;

const StdNandParamsPins alg_params = {
    kNumBlocks,      // dev_blocks
    kNumBlocks,      // img_blocks
    kPagesPerBlock,  // pages_per_blk
    20,              // blk_bad_max
    2048,            // mainarea_sz
    64,              // spare_sz
    2,               // ale_style: 2 column + 2 row bytes
    3000,            // read_timeout
    5000,            // reset_timeout
    PIN_WE,          // pin_we
    PIN_OE,          // pin_oe
    PIN_A28,         // pin_ale
    PIN_A29,         // pin_cle
    PIN_CE,          // pin_ce
    PIN_NAME_E(0),   // pin_se: none
    nullptr,         // bb_sf_name: "Bad block handling type"
    0,               // host_blk_offset
    0,               // rsvd_a
    0,               // fpga_wait_states
    {0, 0},          // rsvd_b
};

const AdapterTable adapters = {
    {7720, 7721, 7722, 7723, 7724, 7725, 7726, 7727, 7728, 7729, 7730, 7731,
     7732, 7733, 7734, 7735, 7736, 7737, 7738, 7739, 7740, 7741, 7742, 7743},
    7318,          // "W318"
    {7750, 7751},  // PIN_A19 left alone
};

bool AdapterSwitchesCe(u32 adapter_id) {
  for (u32 id : adapters.ce_switch)
    if (id == adapter_id) return true;
  return false;
}

bool AdapterNeedsSpareEnableA9(u32 adapter_id) { return adapter_id == adapters.spare_enable_a9; }

bool AdapterKeepsA19(u32 adapter_id) {
  for (u32 id : adapters.keep_a19)
    if (id == adapter_id) return true;
  return false;
}

}  // namespace devdef
