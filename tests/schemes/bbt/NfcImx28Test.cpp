// Generic MPF NFC IMX28 BBT (0x119) on the rig: the DBBT header and list
// pages per socket, the FCB checks and the chip-ID page, the DBBT read-back
// in both list forms, the settings refused, the over-long list, and the
// codec work areas with a refusal at each allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX28_BBT.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/Imx28Pages.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// A scheme object larger than the pool stops the build here, before a test has to find it out at
// run time.
static_assert(sizeof(BBMgr_GMPF_NFC_IMX28_BBT) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::Bytes;

const u32 kImx28 = 0x119;
const char* const kImx28File = "..\\BBMgr_GMPF_NFC_IMX28_BBT.cpp";
// Each entry is first block, last block and blocks in use. The first two partitions use all their
// blocks and so have no spare: block 5 lies in 4..7 with 4 of 4 used. The third uses 400 of 493,
// the fourth 500 of 523.
const bbt0test::Partitions kParts = {{0, 3, 4}, {4, 7, 4}, {8, 500, 400}, {501, 1023, 500}};

using imx28test::Checksum;
using imx28test::FcbPage;
using imx28test::Le32;
using imx28test::Parity;

// Unit j's code bytes are the library's code of its bytes.
void ExpectUnitCodes(const std::vector<u8>& page) {
  // Four units stand 525 bytes apart, each 512 data bytes and 13 code bytes; unit 0 has 10 more
  // bytes in front, which its code covers too. Unit 1 therefore holds data at 535..1046 and code
  // at 1047..1059, and unit 3 ends with its code at 2097..2109.
  for (u32 j = 0; j < 4; ++j) {
    u8 code[13];
    if (j == 0)
      ecc::Imx28Code(page.data(), 522, code);
    else
      ecc::Imx28Code(page.data() + 10 + 525 * j, 512, code);
    EXPECT_EQ(Bytes(page, 522 + 525 * j, 13), std::vector<u8>(code, code + 13)) << "unit " << j;
  }
}

class Imx28Test : public BbmTest {
 protected:
  // Everything here has to be set before the manager is made. The extra settings are written last,
  // so a case can override the partitions or the DBBT switch.
  void Use(const std::map<std::string, u32>& extra = {}, const bbt0test::Partitions& parts = kParts) {
    for (const auto& s : bbt0test::PartitionSettings(parts)) Config().settings[s.first] = s.second;
    Config().settings["iMX DBBT Create?"] = 1;
    for (const auto& s : extra) Config().settings[s.first] = s.second;
    // The image up to its DBBT page (page 0 of block 4).
    std::vector<u8>& img = Config().image;
    // 257 pages of 2112 bytes, all FF but the last one, so the DBBT page at index 256 is the only
    // content and nothing follows it in the image.
    img.assign((size_t)(4 * 64 + 1) * 2112, 0xFF);
    const std::vector<u8> dbbt = imx28test::Imx28DbbtImagePage();
    std::copy(dbbt.begin(), dbbt.end(), img.begin() + 4 * 64 * 2112);
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  size_t LoggedStarting(const std::string& prefix) {
    size_t n = 0;
    // A comparison counts 1 when the line begins with the prefix; a line shorter than the prefix
    // does not match.
    for (const std::string& l : EventLog()) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  // Gives a manager that is past its power-up, with bad blocks on socket 0 only. The partitions
  // are kParts whatever geometry is passed, so the geometry has to be large enough for block 1023.
  BadBlockMgr* Powered(const std::vector<u32>& bad0, const std::map<std::string, u32>& extra = {},
                       const Geometry& g = Geometry()) {
    Use(extra);
    BadBlockMgr* m = Make(kImx28, g);
    const std::vector<u32> bad[4] = {bad0, {}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    return m;
  }
  // Asks for one page of blocks 4..7 and copies socket s's bytes, since the window ends with the
  // call. An empty vector means the socket was given no data, which is why callers check the size
  // before they index.
  std::vector<u8> Page(BadBlockMgr* m, u32 blk, u32 page, int s = 0) {
    Window w(Geometry(), 4, 4);
    Delivered got = PageData(m, w, blk, page);
    if (got.data[s] == nullptr) return {};
    return std::vector<u8>(got.data[s], got.data[s] + 2112);
  }
};

struct DbbtCase {
  const char* name;
  // Counted from 1, with 0 for no limit: 3 takes in the partitions up to block 500.
  u32 last_partition;
  std::vector<u32> bad;
  std::vector<u32> listed;  // in the list page
};

void PrintTo(const DbbtCase& c, std::ostream* os) { *os << c.name; }

class Imx28DbbtTest : public Imx28Test, public ::testing::WithParamInterface<DbbtCase> {};

// The header is read from block 4 and the list from block 6, so the pages are seen in more than
// one block of the second partition.
TEST_P(Imx28DbbtTest, HeaderAndListPages) {
  const DbbtCase& c = GetParam();
  BadBlockMgr* m = Powered(c.bad, {{"iMX DBBT last partition included in DBBT", c.last_partition}});
  const u32 n = (u32)c.listed.size();
  const std::vector<u8> head = Page(m, 4, 0);
  ASSERT_EQ(head.size(), 2112u);
  EXPECT_EQ(Bytes(head, 14, 4), (std::vector<u8>{0x44, 0x42, 0x42, 0x54}));
  // N, the number of listed blocks, is stored low byte first, and is repeated at byte 14 of the
  // list page.
  EXPECT_EQ(Bytes(head, 22, 4), Le32(n));
  EXPECT_EQ(Bytes(head, 26, 4), Le32(1));
  // The checksum at bytes 10..13 covers the 508 bytes from 14 to 521, the rest of unit 0. It is
  // itself covered by the unit's code, so it has to be in place before the code is worked out.
  EXPECT_EQ(Bytes(head, 10, 4), Checksum(head, 14, 508));
  ExpectUnitCodes(head);
  EXPECT_EQ(LoggedStarting("DBBT Page:0 Added CRC: "), 1u);

  const std::vector<u8> list = Page(m, 6, 4);
  ASSERT_EQ(list.size(), 2112u);
  // The list page is zero where nothing is stored, unlike an erased page. Byte 0 stays 00 while
  // 1..9 are FF.
  std::vector<u8> want(2112, 0x00);
  std::fill(want.begin() + 1, want.begin() + 10, 0xFF);
  // The first byte after the 2048 main bytes stays FF. It lies inside unit 3's data, 1585..2096,
  // so that unit's code depends on it.
  want[2048] = 0xFF;
  const std::vector<u8> nb = Le32(n);
  std::copy(nb.begin(), nb.end(), want.begin() + 14);
  // Entries take four bytes each, low byte first: 9 goes to bytes 18..21, and 300 to 22..25 as 2C
  // 01 00 00.
  for (u32 k = 0; k < n; ++k) {
    const std::vector<u8> e = Le32(c.listed[k]);
    std::copy(e.begin(), e.end(), want.begin() + 18 + 4 * k);
  }
  // The code bytes are taken over from the page under test, so the comparison says nothing about
  // them; the unit check that follows does.
  for (u32 j = 0; j < 4; ++j) std::copy(list.begin() + 522 + 525 * j, list.begin() + 535 + 525 * j, want.begin() + 522 + 525 * j);
  EXPECT_EQ(list, want);
  ExpectUnitCodes(list);
}

// Block 1000 lies in the fourth partition, 501..1023, so a limit of 3 drops it from the list while
// no limit keeps it. With no bad block the pages are still made, with N = 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, Imx28DbbtTest,
    ::testing::Values(DbbtCase{"UpToPartition3", 3, {9, 300, 1000}, {9, 300}},
                      DbbtCase{"NoLimit", 0, {9, 300, 1000}, {9, 300, 1000}},
                      DbbtCase{"NoBadBlock", 0, {}, {}}),
    [](const ::testing::TestParamInfo<DbbtCase>& i) { return std::string(i.param.name); });

// A bad block of the boot area gets no data on its socket only.
TEST_F(Imx28Test, BootAreaBadBlockLeftOutOnItsSocket) {
  BadBlockMgr* m = Powered({5});
  Window w(Geometry(), 4, 4);
  Delivered got = PageData(m, w, 5, 0);
  // One socket without data is enough to need separate pointers per socket, even though the others
  // get their page.
  EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(got.data[0], nullptr);
  EXPECT_NE(got.data[1], nullptr);
  EXPECT_EQ(Translate(m, 5).phys[0], 5u) << "kept in place";
}

// ---- FCB and chip-ID page ----

struct FcbCase {
  const char* name;
  int flip_at;  // byte changed in the FCB page, -1: none
  bool chip_id;  // the chip-ID page follows
};

void PrintTo(const FcbCase& c, std::ostream* os) { *os << c.name; }

class Imx28FcbTest : public Imx28Test, public ::testing::WithParamInterface<FcbCase> {};

// The FCB page has to go through the manager before the chip-ID page: what was found in block 0
// decides whether block 40 is changed.
TEST_P(Imx28FcbTest, FcbChecksGateTheChipIdPage) {
  const FcbCase& c = GetParam();
  // Set ahead of the power-up, and one byte short of the 32 the page has room for, so that the
  // filling shows.
  Config().text_settings["SIGNATURE"] = "SIG-0123456789abcdefghijklmnopq";  // 31 bytes
  BadBlockMgr* m = Powered({}, {{"ChipID-Programming", 1}, {"ChipID-Sector", 40}});
  EXPECT_TRUE(Logged("iMX28 - Enabled CHIP_ID Block: 40"));
  Window fcb(Geometry(), 0, 1);
  std::vector<u8> page = FcbPage();
  // Each failing case differs from a good page by one bit. Byte 12 breaks the checksum, and byte
  // 700 is the parity of byte 188, 512 bytes before it.
  if (c.flip_at >= 0) page[(size_t)c.flip_at] ^= 0x01;
  std::copy(page.begin(), page.end(), fcb.At(0, 0));
  const Raised r = Catch([&] { PageData(m, fcb, 0, 0); });
  // Only the parity case raises. The message gives the byte found in the image first and the
  // computed one second, so the expected line is built from the changed page.
  if (c.flip_at == 700) {
    char line[100];
    std::snprintf(line, sizeof line, "FCB  Blk:0 P:0 S:840 ECC: %X <-> %X does not match image!", page[700],
                  Parity(page[700 - 512]));
    EXPECT_TRUE(Logged(line)) << line;
    EXPECT_EQ(r.code, 552u);
    EXPECT_EQ(r.text, "FCB ECC error in Image!");
    return;
  }
  EXPECT_FALSE(r.raised) << r.text;
  // A wrong checksum raises nothing and logs no FCB line; it shows only in the chip-ID page being
  // left alone. A good page logs two.
  EXPECT_EQ(LoggedStarting("FCB"), c.chip_id ? 2u : 0u);

  Window cid(Geometry(), 40, 1);
  // 5A is neither the filling nor part of the signature, so a byte the scheme writes, or fails to
  // write, stands out.
  std::fill(cid.At(40, 0), cid.At(40, 0) + 2112, 0x5A);
  Delivered got = PageData(m, cid, 40, 0);
  ASSERT_NE(got.data[0], nullptr);
  const std::vector<u8> out(got.data[0], got.data[0] + 2112);
  // Without a passed FCB the page of block 40 goes through unchanged, code bytes included.
  if (!c.chip_id) {
    EXPECT_EQ(out, std::vector<u8>(2112, 0x5A));
    return;
  }
  // The 31 signature bytes take 10..40, behind ten FF bytes. Data after byte 41 keeps the image's
  // 5A, and the unit codes are new because the data they cover has changed.
  std::vector<u8> want(2112, 0x5A);
  std::fill(want.begin(), want.begin() + 10, 0xFF);
  const std::string sig = "SIG-0123456789abcdefghijklmnopq";
  std::copy(sig.begin(), sig.end(), want.begin() + 10);
  want[41] = 0xFF;  // the 32nd byte: FF fills a shorter signature
  for (u32 j = 0; j < 4; ++j) std::copy(out.begin() + 522 + 525 * j, out.begin() + 535 + 525 * j, want.begin() + 522 + 525 * j);
  EXPECT_EQ(out, want);
  ExpectUnitCodes(out);
  EXPECT_TRUE(Logged("CHIP-ID - Blk:40 P:0 - Relocated to offset 10  53 49 47 2D"));
  EXPECT_EQ(LoggedStarting("CID B:40 P:0 d: 5349472D 30313233  34353637  crc: "), 4u) << "one per active socket";
}

INSTANTIATE_TEST_SUITE_P(Cases, Imx28FcbTest,
                         ::testing::Values(FcbCase{"Passes", -1, true}, FcbCase{"WrongChecksum", 12, false},
                                           FcbCase{"WrongParity", 700, false}),
                         [](const ::testing::TestParamInfo<FcbCase>& i) { return std::string(i.param.name); });

// ---- read-back ----

class Imx28ReadTest : public Imx28Test {
 protected:
  // The 25-page walk over pages[s][{blk, page}] (others erased), then the
  // info answer.
  int Walk(BadBlockMgr* m, const std::vector<std::map<std::pair<u32, u32>, std::vector<u8>>>& pages,
           std::vector<u8>& info) {
    m->BB_InitialHandleBBMark();
    EXPECT_EQ(m->BB_TableGetNumPages(), 25);
    // The query itself ends the loop, by returning 0 at index 25.
    for (int i = 0;; ++i) {
      int blk = 0, page = 0;
      if (m->BB_TableQueryPage(i, blk, page) == 0) {
        EXPECT_EQ(i, 25);
        break;
      }
      // Block and page move at different rates, so the walk does not take the pages of a block in
      // order: index 3 is block 4 page 3, index 4 is block 5 page 4, index 5 is block 5 page 0,
      // and index 24 is block 10 page 4. A test page placed at a pair outside this sequence would
      // never be delivered.
      EXPECT_EQ(blk, 4 + i / 4);
      EXPECT_EQ(page, i % 5);
      std::vector<std::vector<u16>> v(4);
      u16* data[4];
      for (u32 s = 0; s < 4; ++s) {
        auto it = s < pages.size() ? pages[s].find({(u32)blk, (u32)page}) : pages[0].end();
        const bool have = s < pages.size() && it != pages[s].end();
        // Values are one byte widened to 16 bits, so an erased position is 00FF and not FFFF.
        v[s] = have ? std::vector<u16>(it->second.begin(), it->second.end()) : std::vector<u16>(2112, 0xFF);
        data[s] = v[s].data();
      }
      EXPECT_EQ(m->BB_TableAnalyzeResult(i, data), 1);
    }
    u16* none[4] = {};
    // A closing call past the last index, with no data, returns 0 where the 25 before it returned
    // 1. It comes before the result is fetched.
    EXPECT_EQ(m->BB_TableAnalyzeResult(25, none), 0);
    info.assign(1024, 0);
    return m->BB_GetBadBlockInfo(info.data());
  }
  // The answer has one byte per block, with bit s for socket s: a value of 5 marks the block bad
  // on sockets 0 and 2.
  static std::set<u32> BadOn(const std::vector<u8>& info, u32 s) {
    std::set<u32> v;
    for (u32 b = 0; b < info.size(); ++b)
      if (info[b] & (1u << s)) v.insert(b);
    return v;
  }
};

// The scheme's own pages (header in block 4, list in page 4 of block 5, the
// walk's index 4) give the socket's list back; socket 1 only holds a
// header and no list; socket 2 is fresh: both fail as mixed.
TEST_F(Imx28ReadTest, OwnPagesReadBackAndSocketsWithoutAListFail) {
  BadBlockMgr* m = Powered({9, 300, 1000});
  const std::vector<u8> head = Page(m, 4, 0), list = Page(m, 4, 4);
  // Narrowed to sockets 0..2 only after the pages were fetched, so the fourth socket cannot add a
  // failure of its own.
  SetActive(0x7);
  std::vector<u8> info;
  EXPECT_EQ(Walk(m, {{{{4, 0}, head}, {{5, 4}, list}}, {{{4, 0}, head}}}, info), 1);
  EXPECT_EQ(BadOn(info, 0), (std::set<u32>{9, 300, 1000}));
  EXPECT_TRUE(BadOn(info, 1).empty());
  // The log numbers sockets downwards, 4 minus the index: socket 0 is Dut 4, and socket 1 appears
  // as skt:3 with mask 2.
  EXPECT_TRUE(Logged("DBBT-Table found in Dut: 4  indx: 4  BB Count: 3"));
  EXPECT_TRUE(Logged("Fresh and Reprogram devices are mixed  skt:3 badDUT:2 1"));
  EXPECT_TRUE(Logged("Fresh and Reprogram devices are mixed  skt:2 badDUT:4 1"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].mask, 0x02);
  EXPECT_EQ(f[1].mask, 0x04);
  EXPECT_EQ(f[0].addr, 0x4242u);
}

// Hand-made pages: a header with byte 18 = 2 and N beyond the list page's
// reach, and the list in the form with 16-bit entries from byte 8; a
// generated-form list with an entry past the device; a header alone.
TEST_F(Imx28ReadTest, BothListFormsAndTheirBounds) {
  // The checksum and unit codes are left zero in these hand-made pages, and the lists are read all
  // the same.
  BadBlockMgr* m = Powered({});
  std::vector<u8> head(2112, 0x00);
  const u8 sig[4] = {0x44, 0x42, 0x42, 0x54};
  std::copy(sig, sig + 4, head.begin() + 14);
  std::vector<u8> counted = head;
  counted[18] = 2;
  counted[22] = 0xFF;  // N = 255: no generated list
  std::vector<u8> parts(2112, 0xFF);
  parts[4] = 2;
  parts[8] = 7, parts[9] = 0;
  // Low byte first: 5 + 256 * 1. Bytes 10 and 11 stay FF between the two entries.
  parts[12] = 0x05, parts[13] = 0x01;  // 261
  std::vector<u8> gen_head = head;
  gen_head[22] = 2;
  std::vector<u8> gen_list(2112, 0x00);
  gen_list[14] = 2;
  // The entry past the 1024 blocks comes first, so the test also shows that dropping it does not
  // end the list: 12 is still taken.
  const std::vector<u8> e0 = Le32(5000), e1 = Le32(12);
  std::copy(e0.begin(), e0.end(), gen_list.begin() + 18);
  std::copy(e1.begin(), e1.end(), gen_list.begin() + 22);
  std::vector<u8> info;
  EXPECT_EQ(Walk(m, {{{{4, 0}, counted}, {{4, 1}, parts}}, {{{4, 0}, gen_head}, {{4, 2}, gen_list}}}, info), 1);
  EXPECT_EQ(BadOn(info, 0), (std::set<u32>{7, 261}));
  EXPECT_EQ(BadOn(info, 1), (std::set<u32>{12})) << "5000 lies past the device";
  Stop();
  m = Powered({});
  // With one active socket there is no other that holds a DBBT, so the lone header ends in the
  // answer 0 and in no failed socket.
  SetActive(0x1);
  EXPECT_EQ(Walk(m, {{{{4, 0}, gen_head}}}, info), 0) << "a header without its list is no DBBT";
  EXPECT_TRUE(Fails().empty());
}

// ---- refusals ----

struct RefusalCase {
  const char* name;
  std::map<std::string, u32> extra;
  std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Imx28RefusalTest : public Imx28Test, public ::testing::WithParamInterface<RefusalCase> {};

// The settings are refused while the manager is set up, before it has touched a single block flag.
TEST_P(Imx28RefusalTest, RefusesTheSetting) {
  const RefusalCase& c = GetParam();
  Use(c.extra);
  Raised r;
  MakeCaught(kImx28, Geometry(), &r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, kImx28File);
  EXPECT_TRUE(FlagCalls().empty());
}

// Some cases lean on what they leave out. ChipIdSectorDefault gives no sector, and the default is
// out of range. NoDbbtInImage asks for five FCB copies, and the DBBT is then no longer found in
// block 4 page 0, the one page that was filled.
INSTANTIATE_TEST_SUITE_P(
    Cases, Imx28RefusalTest,
    ::testing::Values(
        RefusalCase{"FcbCopies", {{"iMX FCB Copies", 9}}, "Parameter out of range: iMX FCB Copies"},
        RefusalCase{"FwStart", {{"iMX FW Starting Block #", 1025}, {"iMX FCB Copies", 4}}, "Parameter out of range: iMX FW Starting Block #"},
        RefusalCase{"LastPartition", {{"iMX DBBT last partition included in DBBT", 17}}, "Parameter out of range: iMX DBBT last partition included in DBBT"},
        RefusalCase{"ChipIdSectorDefault", {{"ChipID-Programming", 1}}, "Parameter out of range: ChipID-Sector"},
        RefusalCase{"MarkOffset", {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}}, "Invalid setting for \"Bad Block Marker Offset\""},
        RefusalCase{"NoDbbtInImage", {{"iMX FCB Copies", 5}}, "Image: DBBT signature incorrect"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// No used partition: every block maps to itself.
TEST_F(Imx28Test, NoUsedPartitionMapsInPlace) {
  // The second argument is an empty partition list, not the default kParts.
  Use({}, {});
  BadBlockMgr* m = Make(kImx28);
  const std::vector<u32> bad[4] = {{20}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 20).phys[0], 20u);
  EXPECT_EQ(Translate(m, 700).phys[0], 700u);
}

// 127 listed blocks do not fit the list page: that socket fails and gets
// no DBBT pages; the others get theirs.
TEST_F(Imx28Test, OverlongListFailsItsSocket) {
  Geometry g;
  // Raised above 127, so that the length of the list is what fails the socket and not the number
  // of its bad blocks.
  g.bad_max = 200;
  std::vector<u32> many;
  // A list page holds 126 entries: they end at 18 + 4 * 126 = 522, where unit 0's code begins. The
  // 127th would run into the code.
  for (u32 b = 0; b < 127; ++b) many.push_back(100 + 2 * b);
  // The usual third partition would have only 493 - 127 = 366 good blocks for its 400. This one
  // keeps 1016 - 127 = 889 for 800, so the power-up still returns 0.
  Use({}, {{0, 3, 4}, {4, 7, 4}, {8, 1023, 800}});
  BadBlockMgr* m = Make(kImx28, g);
  const std::vector<u32> bad[4] = {many, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Logged("DBBT list too long (127 blocks) on DUT4"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x01);
  EXPECT_EQ(f[0].addr, 0u);
  EXPECT_TRUE(Page(m, 4, 0, 0).empty());
  EXPECT_EQ(Page(m, 4, 0, 1).size(), 2112u);
}

// Each host allocation refused in turn: the codec areas with their own
// texts in order, the rest "Malloc is not successful."; nothing is left
// behind, and the destructor names the codec areas it returned.
TEST_F(Imx28Test, RefusedAllocationsLeaveNothing) {
  Use();
  const std::vector<std::string> codec = {
      "Malloc for index_of is not successful.", "Malloc for alpah_to is not successful.",
      "Malloc for TG is not successful.",       "Malloc for TGR_Temp is not successful.",
      "Malloc for TGR is not successful.",      "Malloc for dataBits is not successful."};
  std::vector<std::string> texts;
  // Each round refuses one allocation later than the last, on a new manager. The loop ends at the
  // first round in which nothing is refused, so it adapts to the number of allocations.
  for (u32 n = 1;; ++n) {
    Config().alloc_fail_at = n;
    Stop();
    BadBlockMgr* m = Construct(kImx28, Geometry());
    const Raised r = Catch([&] { m->Initialize(); });
    // Deleted after a failed Initialize as well, so the destructor has to cope with areas that
    // were never obtained.
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), 0) << n;
    EXPECT_EQ(LoggedStarting("IMX28 dtor "), 1u) << n;
    if (!r.raised) {
      EXPECT_TRUE(Logged("IMX28 dtor 63"));
      break;
    }
    EXPECT_EQ(r.code, 553u) << n;
    texts.push_back(r.text);
  }
  const auto first = std::find(texts.begin(), texts.end(), codec[0]);
  ASSERT_NE(first, texts.end());
  const size_t at = (size_t)(first - texts.begin());
  // Starting at the first codec text there must be 14 codec refusals, six with their own text and
  // eight for the rows of dataP, and then at least 13 others. Allocations made earlier are allowed
  // and not checked.
  ASSERT_GE(texts.size(), at + 14 + 13);
  for (size_t k = 0; k < codec.size(); ++k) EXPECT_EQ(texts[at + k], codec[k]);
  for (size_t k = 6; k < 14; ++k) EXPECT_EQ(texts[at + k], "Malloc for dataP[j] is not successful.");
  for (size_t k = at + 14; k < texts.size(); ++k) EXPECT_EQ(texts[k], "Malloc is not successful.") << k;
}

}  // namespace
}  // namespace bbmtest
