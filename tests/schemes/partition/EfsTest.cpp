// The EFS schemes on the scheme rig: "Qualcomm MSM6100 EFS style" (0x9),
// "Qualcomm MSM6280 EFS style" (0x38) and "Qualcomm MSM EFS Skip" (0x2B), on
// the small device (64 blocks, at most 4 bad blocks) unless said: the
// settings and their checks, the padding out of the program map, the socket
// checks of each scheme, the maps, the refusal past the device, memory and
// the destroy traces.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/partition/BBMgr_Qualcomm6280EFS.h"
#include "schemes/partition/BBMgr_QualcommEFS.h"
#include "schemes/partition/BBMgr_QualcommSkipEFS.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_QualcommEFS) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_Qualcomm6280EFS) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_QualcommSkipEFS) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kEfs = 0x9, k6280 = 0x38, kSkipEfs = 0x2B;
constexpr u32 kNone = 0xFFFFFFFFu;
const char kDev[] = "EFS: Device Start block";
const char kImg[] = "EFS: Image Start block";
const char kBoot[] = "EFS: Boot/Code Partition Size";

// The file name errors carry: 0x38 raises from the code it inherits.
std::string FileOf(u32 id) {
  return id == kSkipEfs ? "..\\BBMgr_QualcommSkipEFS" : "..\\BBMgr_QualcommEFS";
}

class EfsTest : public BbmTest {
 protected:
  void Efs(u32 boot, u32 img, u32 dev) {
    Set(kBoot, boot);
    Set(kImg, img);
    Set(kDev, dev);
  }
  // The allowance D - B, a member of both bodies.
  static u32 Allowance(BadBlockMgr* m) {
    if (auto* e = dynamic_cast<BBMgr_QualcommEFS*>(m)) return e->m_dwMaxBBBeforeFS;
    return dynamic_cast<BBMgr_QualcommSkipEFS&>(*m).m_dwMaxBBBeforeFS;
  }
  Raised Init(BadBlockMgr*& m, u32 id, const Geometry& g = Geometry::Small()) {
    m = Construct(id, g);
    return Catch([&] { m->Initialize(); });
  }
  // Initialize with B, I and D, then the power-up series with bad.
  BadBlockMgr* Mapped(u32 id, u32 boot, u32 img, u32 dev, const std::vector<u32> (&bad)[4]) {
    Efs(boot, img, dev);
    BadBlockMgr* m = nullptr;
    const Raised r = Init(m, id);
    EXPECT_FALSE(r.raised) << r.text;
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    return m;
  }
  std::set<u32> Deselected(u32 blocks) {
    std::set<u32> out;
    for (u32 b = 0; b < blocks; ++b)
      if (!host().BlockSelected(BLOCK_MAP_PROGRAM, b)) out.insert(b);
    return out;
  }
  static std::set<u32> Range(u32 first, u32 count) {
    std::set<u32> out;
    for (u32 b = first; b < first + count; ++b) out.insert(b);
    return out;
  }
};

const u32 kIds[] = {kEfs, k6280, kSkipEfs};

TEST_F(EfsTest, DefaultsPadFrom900To1022) {
  for (u32 id : kIds) {
    SCOPED_TRACE(id);
    BadBlockMgr* m = nullptr;
    ASSERT_FALSE(Init(m, id, Geometry::ThisBuild()).raised);
    EXPECT_EQ(Deselected(kBlocks), Range(900, 123));
    EXPECT_EQ(host().Applies(), std::vector<u32>{123});
    EXPECT_EQ(Allowance(m), 123u);
    EXPECT_EQ(m->NumBlocksProgGet(), kBlocks - kBadMax);
    Stop();
  }
}

// Refusals of Initialize, each before any map is taken or the job map
// touched; D = I passes.
TEST_F(EfsTest, SettingChecks) {
  const struct {
    u32 boot, img, dev;
    const char* text;  // null: passes
  } cases[] = {
      {10, 21, 20, "Device FS start is less than the Image FS start."},
      {10, 20, 20, nullptr},
      {900, 1023, 1023, "Parameter out of range: EFS: Device Start block"},
      {10, 20, 64, "Parameter out of range: EFS: Device Start block"},
      {30, 24, 24, "Parameter out of range: EFS: Boot/Code Partition Size"},
      {24, 24, 24, nullptr},
  };
  for (u32 id : kIds) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(id) + ": " + std::to_string(c.boot) + ", " +
                   std::to_string(c.img) + ", " + std::to_string(c.dev));
      // The row of 900 is the defaults: no setting at all.
      Config().settings.clear();
      if (c.boot != 900) Efs(c.boot, c.img, c.dev);
      BadBlockMgr* m = nullptr;
      const Raised r = Init(m, id);
      if (c.text == nullptr) {
        EXPECT_FALSE(r.raised) << r.text;
        EXPECT_EQ(Allowance(m), c.dev - c.boot);
      } else {
        ASSERT_TRUE(r.raised);
        EXPECT_EQ(r.code, 553u);
        EXPECT_EQ(r.file, FileOf(id));
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(host().BlockFlagSets(), 0u);
        EXPECT_EQ(host().AllocCalls(), 0u);
      }
      Stop();
    }
  }
}

// The socket checks of the three schemes, B = 20, I = D = 22, on socket 2
// (shown as DUT2). A failing socket goes alone; the others are mapped.
struct CheckCase {
  u32 id;
  std::vector<u32> bad;
  const char* line;  // null: the socket passes
  u32 logical, phys;  // socket 2's translation when it passes
};
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << "id " << c.id << " with " << c.bad.size() << " bad";
}

class EfsChecks : public EfsTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(EfsChecks, FailTheSocketWithItsLine) {
  const CheckCase& c = GetParam();
  Efs(20, 22, 22);
  BadBlockMgr* m = nullptr;
  ASSERT_FALSE(Init(m, c.id).raised);
  EXPECT_EQ(Allowance(m), 2u);
  const std::vector<u32> bad[4] = {{}, {3}, c.bad, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  if (c.line == nullptr) {
    EXPECT_TRUE(Fails().empty());
    EXPECT_EQ(Translate(m, c.logical).phys[2], c.phys);
  } else {
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string(c.line)), 1);
    ASSERT_EQ(Fails().size(), 1u);
    EXPECT_EQ(Fails()[0].op, 6);
    EXPECT_EQ(Fails()[0].mask, 0x04);
    EXPECT_EQ(Fails()[0].addr, 0u);
    EXPECT_EQ(Fails()[0].value, 1u);
  }
  // The other sockets are mapped all the same.
  EXPECT_EQ(Translate(m, 3).phys[1], 4u);
  EXPECT_EQ(Translate(m, 22).phys[1], 22u);
}

const char kPadding[] =
    "There are too many bad blocks before the FS start on the device need:2 blocks of padding on "
    "DUT2 \n";
INSTANTIATE_TEST_SUITE_P(
    Cases, EfsChecks,
    ::testing::Values(
        CheckCase{kEfs, {5, 17, 19}, kPadding, 0, 0},
        CheckCase{kSkipEfs, {5, 17, 19}, kPadding, 0, 0},
        CheckCase{k6280, {5, 17, 19}, "Reserved block array too small, need:3 blocks on DUT2 \n", 0, 0},
        CheckCase{kEfs, {22}, "Device FS Start block is bad on DUT 2.", 0, 0},
        CheckCase{k6280, {22}, nullptr, 22, 23},
        CheckCase{kSkipEfs, {22}, nullptr, 22, 23},
        // Two bad blocks below D fit the allowance of two.
        CheckCase{kEfs, {5, 17}, nullptr, 19, 21},
        CheckCase{k6280, {5, 17}, nullptr, 19, 21}));

// The host has no socket left: the scan's result is 1 and no map is built.
TEST_F(EfsTest, NoSocketLeftBuildsNoMap) {
  for (u32 id : kIds) {
    SCOPED_TRACE(id);
    Efs(20, 22, 22);
    Config().job_sockets = 0x04;
    BadBlockMgr* m = nullptr;
    ASSERT_FALSE(Init(m, id).raised);
    const std::vector<u32> bad[4] = {{}, {}, {5, 17, 19}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 1);
    EXPECT_EQ(Fails().size(), 1u);
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(Translate(m, 0).phys[s], kNone);
    Config().job_sockets = 0x0F;
    Stop();
  }
}

// B above I: nothing is padding, the file system starts at logical B on D.
TEST_F(EfsTest, BootPartLongerThanTheImageStart) {
  for (u32 id : kIds) {
    SCOPED_TRACE(id);
    const std::vector<u32> bad[4] = {{}, {30}, {}, {}};
    BadBlockMgr* m = Mapped(id, 24, 20, 24, bad);
    EXPECT_EQ(host().BlockFlagSets(), 0u);
    // Allowance 0: 0x38 fails the socket for its one bad block, wherever it
    // lies; its map is built all the same.
    EXPECT_EQ(Fails().size(), id == k6280 ? 1u : 0u);
    for (u32 l = 0; l < 60; ++l) ASSERT_EQ(Translate(m, l).phys[0], l) << l;
    EXPECT_EQ(Translate(m, 23).phys[1], 23u);
    EXPECT_EQ(Translate(m, 29).phys[1], 29u);
    EXPECT_EQ(Translate(m, 30).phys[1], 31u);
    Stop();
  }
}

// B = I = 20 and D = 40: the file system (logical 20..59) does not fit
// above D. Logical 43 lands on the last block; 44 would be past the device.
TEST_F(EfsTest, FileSystemPastTheDeviceIsRefused) {
  for (u32 id : kIds) {
    SCOPED_TRACE(id);
    const std::vector<u32> bad[4] = {{}, {}, {}, {}};
    BadBlockMgr* m = Mapped(id, 20, 20, 40, bad);
    EXPECT_EQ(Translate(m, 20).phys[3], 40u);
    EXPECT_EQ(Translate(m, 43).phys[3], 63u);
    const Placed past = Translate(m, 44);
    ASSERT_TRUE(past.error.raised);
    EXPECT_EQ(past.error.code, 40u);
    EXPECT_EQ(past.error.file, FileOf(id));
    EXPECT_EQ(past.error.text, "");
    // Only sockets still in the job are checked.
    SetActive(0x0);
    EXPECT_FALSE(Translate(m, 44).error.raised);
    SetActive(0xF);
    Stop();
  }
}

// 0x2B's padding continues the boot/code walk; the blocks that would reach
// D are unmapped and leave the erase map by their logical number.
TEST_F(EfsTest, SkipEfsPaddingContinuesTheBootWalk) {
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1, 2, 3, 4}};
  BadBlockMgr* m = Mapped(kSkipEfs, 20, 24, 24, bad);
  EXPECT_TRUE(Fails().empty());
  const u32 want[4][4] = {{20, 21, 22, 23}, {21, 22, 23, kNone}, {22, 23, kNone, kNone},
                          {kNone, kNone, kNone, kNone}};
  for (u32 l = 20; l < 24; ++l) {
    const Placed p = Translate(m, l);
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], want[s][l - 20]) << "socket " << s << " logical " << l;
  }
  for (u32 b = 0; b < 64; ++b) EXPECT_EQ(host().BlockSelected(BLOCK_MAP_ERASE, b), b < 20 || b > 23) << b;
  // Each socket's edits, one apply at the end.
  EXPECT_EQ(host().Applies().back(), 1u + 2u + 4u);
  EXPECT_EQ(Translate(m, 24).phys[3], 24u);
}

TEST_F(EfsTest, RefusedMapRaises) {
  for (u32 id : kIds) {
    for (u32 at : {1u, 4u}) {
      SCOPED_TRACE(std::to_string(id) + " at " + std::to_string(at));
      Efs(20, 24, 24);
      Config().alloc_fail_at = at;
      BadBlockMgr* m = nullptr;
      const Raised r = Init(m, id);
      ASSERT_TRUE(r.raised);
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.file, FileOf(id));
      EXPECT_EQ(r.text, "Malloc is not successful.");
      EXPECT_EQ(host().BlockFlagSets(), 0u);
      EXPECT_EQ(Delete(m), 0u);
      Config().alloc_fail_at = 0;
      Stop();
    }
  }
}

TEST_F(EfsTest, DestroyTracesAndFreesTheMaps) {
  const std::vector<std::string> tail = {"BBMgr_Qualcomm: dtor\n", "BBMgr_Skip: dtor\n",
                                         "BadBlockMgr: dtor\n"};
  const struct {
    u32 id;
    std::vector<std::string> head;
  } cases[] = {
      {kEfs, {"BBMgr_QualcommEFS: dtor\n"}},
      {k6280, {"BBMgr_Qualcomm6280EFS: dtor\n", "BBMgr_QualcommEFS: dtor\n"}},
      {kSkipEfs, {"BBMgr_QualcommSkipEFS: dtor\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    BadBlockMgr* m = nullptr;
    ASSERT_FALSE(Init(m, c.id, Geometry::ThisBuild()).raised);
    EXPECT_EQ(host().LiveBlocks(), 4u);
    sim::ClearDebugLines();
    EXPECT_EQ(Delete(m), 0u);
    std::vector<std::string> want = c.head;
    want.insert(want.end(), tail.begin(), tail.end());
    EXPECT_EQ(sim::DebugLines(), want);
    Stop();
  }
}

}  // namespace
}  // namespace bbmtest
