// Device description records. DEVPARMS, DEVPINS, DEVSECTORS and
// DEVSECTORGROUPS are also host records: their layout is fixed (big-endian on
// the target, at the offsets asserted below). The others are read only by the
// engine.
#pragma once
#include <cstddef>

#include "platform/types.h"

// Pin codes shared by the host, the device records and the hardware layer.
enum PIN_NAME_E : u32 {
  PIN_VCC = 1,
  PIN_GND = 3,
  PIN_CE_ALT = 4,
  PIN_OE_ALT = 5,
  PIN_WE_ALT = 6,
  PIN_CE = 8,
  PIN_OE = 9,
  PIN_WE = 10,
  PIN_WP = 12,
  PIN_RB = 15,
  PIN_26 = 26,
  PIN_NC = 31,
  PIN_D0 = 32, PIN_D1, PIN_D2, PIN_D3, PIN_D4, PIN_D5, PIN_D6, PIN_D7,
  // The FPGA address lines: PIN_An drives bit n of the FPGA control register.
  PIN_A0 = 160, PIN_A1, PIN_A2, PIN_A3, PIN_A4, PIN_A5, PIN_A6, PIN_A7,
  PIN_A8, PIN_A9, PIN_A10, PIN_A11, PIN_A12, PIN_A13, PIN_A14, PIN_A15,
  PIN_A16, PIN_A17, PIN_A18, PIN_A19, PIN_A20, PIN_A21, PIN_A22, PIN_A23,
  PIN_A24, PIN_A25, PIN_A26, PIN_A27, PIN_A28, PIN_A29, PIN_A30, PIN_A31,
  // Extra per-socket pins.
  PIN_EXT1 = 225, PIN_EXT2, PIN_EXT3, PIN_EXT4
};
static_assert(PIN_D7 == 39 && PIN_A31 == 191 && PIN_EXT4 == 228, "pin codes");

enum PIN_LEVEL_E : u32 { PIN_LOW = 0, PIN_HIGH = 1 };

// Host pin modes (DEVPINS::pin_mode).
constexpr u32 PIN_MODE_NC = 0;     // not connected
constexpr u32 PIN_MODE_LOGIC = 1;  // CE, ALE, CLE, WP, R/B, extra per-socket pins
constexpr u32 PIN_MODE_BUS = 4;    // WE, OE, data
constexpr u32 PIN_MODE_VCC = 10;
constexpr u32 PIN_MODE_GND = 11;

// DEVPARMS::bbmark_pos: set = the low 15 bits are the mark's spare offset.
constexpr u32 BBMARK_POS_VALID = 0x8000;

// DEVPARMS::bus_flags.
constexpr u32 BUSF_LARGE_PAGE = 0x1;
constexpr u32 BUSF_LARGE_PAGE_X = 0x10;
constexpr u32 BUSF_SKT_ADDR_REGS = 0x100;
constexpr u32 BUSF_STATUS_EACH_PAGE = 0x1000;
constexpr u32 BUSF_CE_TOGGLE_CMD = 0x10000;
constexpr u32 BUSF_CE_TOGGLE_BBSCAN = 0x20000;
constexpr u32 BUSF_READY_BIT_SEL = 0x800000;  // ready bit = 1 << bits 22..20
constexpr u32 BUSF_READY_BIT_MASK = 0x700000;
constexpr u32 BUSF_READY_BIT_SHIFT = 20;

// DEVPARMS::reset_flags.
constexpr u32 RSTF_BEFORE_PROG = 0x1;
constexpr u32 RSTF_DIE_AFTER_ID = 0x2;
constexpr u32 RSTF_BEFORE_READ = 0x4;
constexpr u32 RSTF_ERASE_ONCE = 0x8;
constexpr u32 RSTF_DIE_AFTER_VERIFY = 0x10;
constexpr u32 RSTF_DUTS_STATUS_FF = 0x20;
constexpr u32 RSTF_BEFORE_BBREAD = 0x40;
// Field n in bits 11..8: delay before the busy poll loop, 50 x (2^n - 1) us.
constexpr u32 RSTF_BUSYPOLL_EXP = 0xF00;
constexpr u32 RSTF_BUSYPOLL_EXP_SHIFT = 8;

// DEVPARMS::mode_flags.
constexpr u32 MODEF_ERASE_VIA_BBM = 0x1;
constexpr u32 MODEF_STATUS_REISSUE = 0x2;
constexpr u32 MODEF_FORCE_STD = 0x4;
constexpr u32 MODEF_BBPAGE_LAST = 0x10;
constexpr u32 MODEF_BBPAGE_LAST2 = 0x20;
constexpr u32 MODEF_BBPAGE_FIRST = 0x40;
constexpr u32 MODEF_BBMARK_ZERO_BAD = 0x80;
constexpr u32 MODEF_DIES_M1 = 0xF00;  // field in bits 11..8: dies minus one
constexpr u32 MODEF_DIES_M1_SHIFT = 8;
constexpr u32 SUBTRACT_STARTBLK = 0x1000;
constexpr u32 MODEF_BBPAGE_SECOND = 0x2000;
constexpr u32 MODEF_VERIFY_IRQ_OFF = 0x40000000;
constexpr u32 MODEF_SUPPLY_C_FIRST = 0x80000000;

// The device's main parameter record (84 bytes). The engine writes only
// device_id, when it switches die.
struct DEVPARMS {
  u32 host_parm_a;
  u32 adapter_id;      // socket-adapter number
  u8 host_parm_b;
  u8 host_parm_c;
  u16 manuf_id;        // first ID word
  u16 device_id;       // second ID word; the selected die's replaces it
  u8 data_width;       // bus width, 8 or 16
  u8 host_parm_d;
  u32 dev_size;        // bytes of the whole image including spare areas
  u32 num_sectors;     // DEVSECTORS entries (blocks)
  u16 num_pins;        // DEVPINS entries
  u16 supply_a;        // power-up levels, host units
  u16 supply_b;
  u16 supply_c;
  u32 host_parm_e;
  u32 erase_poll_cnt;  // erase status polls per block
  u32 prog_poll_cnt;   // program status polls and program set-up time-out
  u32 host_parm_f;
  u32 bbmark_pos;      // BBMARK_POS_VALID | offset
  u32 bus_flags;       // BUSF_*
  u32 reset_flags;     // RSTF_*
  u32 mode_flags;      // MODEF_*
  u32 host_parm_g[5];
};

// One package pin.
struct DEVPINS {
  PIN_NAME_E pin_name;
  u32 pin_mode;  // PIN_MODE_*
};

// The image byte range of one block (end inclusive).
struct DEVSECTORS {
  u32 start;
  u32 end;
};

// 64-bit sector groups; a zero size or count ends the list.
struct DEVSECTORGROUPS {
  u64 group_start;
  u32 sector_size;
  u32 num_sectors;
};

// The 64-bit device parameter record: its pointer is kept and returned, never
// read, so it has no definition here.
struct DEVPARMS_64;

// NAND geometry, the first nine fields of StdNandParamsPins.
struct StdNandParams {
  u32 dev_blocks;     // blocks per device
  u32 img_blocks;     // blocks of the image
  u32 pages_per_blk;
  u32 blk_bad_max;    // maximum bad blocks per device
  u32 mainarea_sz;    // main area of a page, bus words
  u32 spare_sz;       // spare area of a page, bus words
  u32 ale_style;      // address-cycle style 0..7
  u32 read_timeout;   // busy polls for read waits
  u32 reset_timeout;  // busy polls after a reset
};

// NAND geometry and wiring.
struct StdNandParamsPins {
  u32 dev_blocks;
  u32 img_blocks;
  u32 pages_per_blk;
  u32 blk_bad_max;
  u32 mainarea_sz;
  u32 spare_sz;
  u32 ale_style;
  u32 read_timeout;
  u32 reset_timeout;
  PIN_NAME_E pin_we;
  PIN_NAME_E pin_oe;
  PIN_NAME_E pin_ale;
  PIN_NAME_E pin_cle;
  PIN_NAME_E pin_ce;          // a die's pin_ce replaces it
  PIN_NAME_E pin_se;          // spare-enable pin, 0 = none
  const char* bb_sf_name;     // scheme-selecting setting; null = "Bad block handling type"
  u32 host_blk_offset;        // added to block numbers in block-flag queries
  u8 rsvd_a;
  u8 fpga_wait_states;        // sequencer wait states
  u8 rsvd_b[2];
};

// One OTP sector: index into DEVSECTORS and the host block flags, logical
// block, page and column.
struct NAND_OTP_Sector {
  u32 sector;
  u32 logical_block;
  u32 page;
  u32 column;
};

// The device's one-time-programmable areas.
struct NAND_OTP_Info {
  u32 num_sectors;
  u8 cmd_len;         // length of the OTP entry command sequence
  u8 cmd_bytes[14];   // command cycles sent before each OTP access
  u8 cmd_flags;       // bit 0: cmd2_read after the address; bit 1: cmd2_prog
  u8 cmd2_read;
  u8 cmd2_prog;
  u8 rsvd[14];
  const NAND_OTP_Sector* sectors_p;  // num_sectors entries
};
constexpr u8 OTP_CMDF_READ_CMD2 = 0x1;
constexpr u8 OTP_CMDF_PROG_CMD2 = 0x2;

// One die.
struct NandDieInfo {
  u32 device_id;      // low 16 bits become DEVPARMS::device_id when selected
  PIN_NAME_E pin_ce;  // the die's chip-enable pin
  u32 first_blk;      // inclusive physical block range
  u32 last_blk;
  u8 rsvd[16];
};

#define DEVREC_AT(rec, field, off) static_assert(offsetof(rec, field) == (off), #rec "." #field)
DEVREC_AT(DEVPARMS, host_parm_a, 0x00);
DEVREC_AT(DEVPARMS, adapter_id, 0x04);
DEVREC_AT(DEVPARMS, host_parm_b, 0x08);
DEVREC_AT(DEVPARMS, host_parm_c, 0x09);
DEVREC_AT(DEVPARMS, manuf_id, 0x0A);
DEVREC_AT(DEVPARMS, device_id, 0x0C);
DEVREC_AT(DEVPARMS, data_width, 0x0E);
DEVREC_AT(DEVPARMS, host_parm_d, 0x0F);
DEVREC_AT(DEVPARMS, dev_size, 0x10);
DEVREC_AT(DEVPARMS, num_sectors, 0x14);
DEVREC_AT(DEVPARMS, num_pins, 0x18);
DEVREC_AT(DEVPARMS, supply_a, 0x1A);
DEVREC_AT(DEVPARMS, supply_b, 0x1C);
DEVREC_AT(DEVPARMS, supply_c, 0x1E);
DEVREC_AT(DEVPARMS, host_parm_e, 0x20);
DEVREC_AT(DEVPARMS, erase_poll_cnt, 0x24);
DEVREC_AT(DEVPARMS, prog_poll_cnt, 0x28);
DEVREC_AT(DEVPARMS, host_parm_f, 0x2C);
DEVREC_AT(DEVPARMS, bbmark_pos, 0x30);
DEVREC_AT(DEVPARMS, bus_flags, 0x34);
DEVREC_AT(DEVPARMS, reset_flags, 0x38);
DEVREC_AT(DEVPARMS, mode_flags, 0x3C);
DEVREC_AT(DEVPARMS, host_parm_g, 0x40);
static_assert(sizeof(DEVPARMS) == 84, "DEVPARMS size");
DEVREC_AT(DEVPINS, pin_name, 0);
DEVREC_AT(DEVPINS, pin_mode, 4);
static_assert(sizeof(DEVPINS) == 8, "DEVPINS size");
DEVREC_AT(DEVSECTORS, start, 0);
DEVREC_AT(DEVSECTORS, end, 4);
static_assert(sizeof(DEVSECTORS) == 8, "DEVSECTORS size");
DEVREC_AT(DEVSECTORGROUPS, group_start, 0);
DEVREC_AT(DEVSECTORGROUPS, sector_size, 8);
DEVREC_AT(DEVSECTORGROUPS, num_sectors, 12);
static_assert(sizeof(DEVSECTORGROUPS) == 16, "DEVSECTORGROUPS size");
DEVREC_AT(NandDieInfo, device_id, 0);
DEVREC_AT(NandDieInfo, pin_ce, 4);
DEVREC_AT(NandDieInfo, first_blk, 8);
DEVREC_AT(NandDieInfo, last_blk, 12);
DEVREC_AT(NandDieInfo, rsvd, 16);
static_assert(sizeof(NandDieInfo) == 32, "NandDieInfo size");
static_assert(sizeof(StdNandParams) == 36, "StdNandParams size");
#undef DEVREC_AT

// Records with pointers: their layout holds on the 32-bit target.
#define DEVREC_AT32(rec, field, off) \
  static_assert(sizeof(void*) != 4 || offsetof(rec, field) == (off), #rec "." #field)
DEVREC_AT32(StdNandParamsPins, dev_blocks, 0x00);
DEVREC_AT32(StdNandParamsPins, img_blocks, 0x04);
DEVREC_AT32(StdNandParamsPins, pages_per_blk, 0x08);
DEVREC_AT32(StdNandParamsPins, blk_bad_max, 0x0C);
DEVREC_AT32(StdNandParamsPins, mainarea_sz, 0x10);
DEVREC_AT32(StdNandParamsPins, spare_sz, 0x14);
DEVREC_AT32(StdNandParamsPins, ale_style, 0x18);
DEVREC_AT32(StdNandParamsPins, read_timeout, 0x1C);
DEVREC_AT32(StdNandParamsPins, reset_timeout, 0x20);
DEVREC_AT32(StdNandParamsPins, pin_we, 0x24);
DEVREC_AT32(StdNandParamsPins, pin_oe, 0x28);
DEVREC_AT32(StdNandParamsPins, pin_ale, 0x2C);
DEVREC_AT32(StdNandParamsPins, pin_cle, 0x30);
DEVREC_AT32(StdNandParamsPins, pin_ce, 0x34);
DEVREC_AT32(StdNandParamsPins, pin_se, 0x38);
DEVREC_AT32(StdNandParamsPins, bb_sf_name, 0x3C);
DEVREC_AT32(StdNandParamsPins, host_blk_offset, 0x40);
DEVREC_AT32(StdNandParamsPins, rsvd_a, 0x44);
DEVREC_AT32(StdNandParamsPins, fpga_wait_states, 0x45);
DEVREC_AT32(StdNandParamsPins, rsvd_b, 0x46);
static_assert(sizeof(void*) != 4 || sizeof(StdNandParamsPins) == 0x48, "StdNandParamsPins size");
DEVREC_AT32(NAND_OTP_Info, num_sectors, 0x00);
DEVREC_AT32(NAND_OTP_Info, cmd_len, 0x04);
DEVREC_AT32(NAND_OTP_Info, cmd_bytes, 0x05);
DEVREC_AT32(NAND_OTP_Info, cmd_flags, 0x13);
DEVREC_AT32(NAND_OTP_Info, cmd2_read, 0x14);
DEVREC_AT32(NAND_OTP_Info, cmd2_prog, 0x15);
DEVREC_AT32(NAND_OTP_Info, rsvd, 0x16);
DEVREC_AT32(NAND_OTP_Info, sectors_p, 0x24);
static_assert(sizeof(void*) != 4 || sizeof(NAND_OTP_Info) == 0x28, "NAND_OTP_Info size");
#undef DEVREC_AT32
