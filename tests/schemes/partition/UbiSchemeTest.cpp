// The UBI image schemes on the scheme rig (64 blocks of 8 pages of 2048 + 64
// unless said): the image's header and its checks, the fill ranges, the
// block maps, the blank-page rules and the template pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "ecc/bch.h"
#include "schemes/partition/BBMgr_H4XX_UBIFS.h"
#include "schemes/partition/BBMgr_HUMAX_UBI.h"
#include "schemes/partition/BBMgr_IP8850E_MICRON_UBI.h"
#include "schemes/partition/BBMgr_UBIFS.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_UBIFSMPF) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_H4XX_UBIFS) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_HUMAXUBI) <= LM_Phapi::kPsHeapSize, "pool");
static_assert(sizeof(BBMgr_IP8855E_MICRON_UBI) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kUbifs = 0x11A;
constexpr u32 kH4xx = 0x104;
constexpr u32 kHumax = 0xFA;
constexpr u32 kIp = 0xFD;
constexpr u32 kNone = 0xFFFFFFFFu;

struct Entry {
  u32 lstart, lsize, pstart, psize;
  u8 ubi;
};

void Le32(u8* p, u32 v) {
  for (int k = 0; k < 4; ++k) p[k] = (u8)(v >> (8 * k));
}

class UbiTest : public BbmTest {
 protected:
  Geometry g = Geometry::Small();

  u32 P() const { return g.PageBytes(); }
  u64 BlockBytes() const { return (u64)g.pages * P(); }

  // An image of the geometry: a pattern everywhere, then block 0 all 0xFF
  // with the count, the entries (pair-swapped on a 16-bit bus) and the UBI
  // bytes; page i + 1 (stride) of block 0 is template i, bytes 0x40 + i.
  void Header(u32 count, const std::vector<Entry>& entries, u32 stride = 0) {
    std::vector<u8>& img = Config().image;
    u32 blocks = 1;  // block 0 and the data blocks; the rest reads 0xFF
    for (const Entry& e : entries) blocks = std::max(blocks, std::min(e.lstart + e.lsize + 1, 64u));
    img.assign((size_t)(blocks * BlockBytes()), 0);
    for (size_t k = 0; k < img.size(); ++k) img[k] = (u8)(k * 7 + (k >> 11));
    std::fill(img.begin(), img.begin() + (size_t)BlockBytes(), 0xFF);
    Le32(&img[4], count);
    u8 raw[240];
    std::fill(raw, raw + 240, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
      Le32(raw + 16 * i, entries[i].lstart);
      Le32(raw + 16 * i + 4, entries[i].lsize);
      Le32(raw + 16 * i + 8, entries[i].pstart);
      Le32(raw + 16 * i + 12, entries[i].psize);
      img[752 + i] = entries[i].ubi;
    }
    if (g.bus_width == 16)
      for (int k = 0; k < 240; k += 2) std::swap(raw[k], raw[k + 1]);
    std::copy(raw, raw + 240, &img[512]);
    const u32 st = stride ? stride : P();
    for (size_t i = 0; i < entries.size() && i < 15; ++i)
      std::fill(&img[(i + 1) * st], &img[(i + 1) * st + P()], (u8)(0x40 + i));
  }
  BadBlockMgr* Ready(u32 id) {
    Raised r;
    BadBlockMgr* m = MakeCaught(id, g, &r);
    EXPECT_FALSE(r.raised) << r.text;
    return m;
  }
  static const UbiSchemeBody& Body(BadBlockMgr* m) { return *static_cast<UbiSchemeBody*>(m); }
  std::vector<u32> Selected() {
    std::vector<u32> out;
    for (u32 b = 0; b < g.img_blocks; ++b)
      if (host().BlockSelected(BLOCK_MAP_PROGRAM, b)) out.push_back(b);
    return out;
  }
  // The host's image after construction, for a test that changes it under
  // a scheme that is already made.
  std::vector<u8>& HostImage() { return const_cast<std::vector<u8>&>(host().Image()); }
  static std::vector<u32> Range(u32 a, u32 b) {  // [a, b)
    std::vector<u32> v;
    for (u32 x = a; x < b; ++x) v.push_back(x);
    return v;
  }
};

// Bad headers are refused before any job-map call, with their texts.
TEST_F(UbiTest, BadHeadersRaiseBeforeTheJobMap) {
  struct Case {
    const char* what;
    u32 count;
    std::vector<Entry> entries;
    u32 code;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"count 0", 0, {{0, 4, 1, 6, 1}}, 553, "Image Error: Number of Partitions set to 0."},
      {"count 16", 16, {{0, 4, 1, 6, 1}}, 553, "Image Error: Number of Partitions exceeds 15."},
      {"data past the image end", 1, {{0, 64, 0, 64, 0}}, 553,
       "Image Error: Partition 0 data exceed the image."},
      {"LSize above PSize", 2, {{0, 4, 1, 6, 1}, {4, 5, 7, 4, 1}}, 553,
       "Image Error: Partition 1 data exceed its size."},
      {"past the device", 2, {{0, 4, 1, 6, 1}, {4, 5, 60, 5, 1}}, 553,
       "Image Error: Partition 1 exceeds the device."},
      {"overlap", 3, {{0, 4, 1, 6, 1}, {4, 2, 10, 4, 0}, {6, 2, 13, 4, 1}}, 553,
       "Image Error: Partition 2 overlaps an earlier partition."},
      {"overlap below", 2, {{0, 4, 10, 6, 1}, {4, 2, 5, 6, 0}}, 553,
       "Image Error: Partition 1 overlaps an earlier partition."},
      {"gap in LStart", 2, {{0, 4, 1, 6, 1}, {5, 2, 8, 4, 1}}, 553,
       "Image Error: Partition 1 LStart is not contiguous."},
      {"first LStart not 0", 1, {{1, 4, 1, 6, 1}}, 553,
       "Image Error: Partition 0 LStart is not contiguous."},
  };
  // The 16-bit bus reads the entries pair-swapped and the count as stored;
  // its checks give the same answers.
  for (const Geometry& geo : {Geometry::Small(), Geometry::With(64, 8, 1024, 32, 16, 4)})
  for (u32 id : {kUbifs, kH4xx})
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " id " + std::to_string(id) + " bus " +
                   std::to_string(geo.bus_width));
      Stop();
      g = geo;
      Header(c.count, c.entries);
      Raised r;
      MakeCaught(id, g, &r);
      EXPECT_TRUE(r.raised);
      EXPECT_EQ(r.code, c.code);
      EXPECT_EQ(r.text, c.text);
      EXPECT_EQ(r.file, id == kUbifs ? "..\\BBMgr_UBIFS" : "..\\BBMgr_H4XX_UBIFS");
      EXPECT_TRUE(FlagCalls().empty());
    }
}

// The list ends at the first LSize of 0, whatever the count says; the job
// holds the UBI data, the fill range, and the plain data as the host had it.
TEST_F(UbiTest, ListEndsAtTheFirstEmptyEntry) {
  Header(3, {{0, 4, 1, 6, 1}, {4, 0, 7, 4, 1}, {4, 3, 11, 4, 1}});
  BadBlockMgr* m = Ready(kUbifs);
  const ubi::UbiImageHeader& h = Body(m).Header();
  EXPECT_EQ(h.m_num_partitions, 3u);
  EXPECT_EQ(h.listed, 1u);
  EXPECT_EQ(h.m_tot_real_img_blks, 5u);
  EXPECT_EQ(h.m_tot_img_blks, 7u);
  EXPECT_EQ(Selected(), Range(1, 7));
}

// A 16-bit bus: the entry bytes are pair-swapped before decoding, the count
// is not. Entry bytes 01 00 00 00 as stored read 256.
TEST_F(UbiTest, WideBusSwapsTheEntryBytes) {
  g = Geometry::With(64, 8, 1024, 32, 16, 4);
  Header(2, {{0, 5, 1, 8, 1}, {5, 3, 9, 4, 0}});
  EXPECT_EQ(Config().image[4], 2);
  BadBlockMgr* m = Ready(kH4xx);
  const ubi::UbiImageHeader& h = Body(m).Header();
  EXPECT_EQ(h.listed, 2u);
  EXPECT_EQ(h.m_ubi_entry[0].LSize, 5u);
  EXPECT_EQ(h.m_ubi_entry[1].PStart, 9u);
  EXPECT_EQ(h.m_tot_img_blks, 12u);

  Stop();
  Header(1, {{0, 5, 1, 8, 1}});
  const u8 stored[4] = {0x01, 0x00, 0x00, 0x00};  // PSize as it lies in the image
  std::copy(stored, stored + 4, &Config().image[512 + 12]);
  Raised r;
  MakeCaught(kH4xx, g, &r);
  EXPECT_EQ(r.text, "Image Error: Partition 0 exceeds the device.");  // 256 > 64
}

// Fill ranges: PSize = LSize gives an empty range at the running total; the
// HUMAX rules refuse a range that ends at the image's last block.
TEST_F(UbiTest, FillRanges) {
  Header(2, {{0, 4, 1, 4, 1}, {4, 2, 5, 5, 1}});
  BadBlockMgr* m = Ready(kUbifs);
  const ubi::UbiImageHeader& h = Body(m).Header();
  EXPECT_EQ(h.m_Blank_info[0][0], 7u);
  EXPECT_EQ(h.m_Blank_info[0][1], 7u);
  EXPECT_EQ(h.m_Blank_info[1][0], 7u);
  EXPECT_EQ(h.m_Blank_info[1][1], 10u);
  EXPECT_EQ(Selected(), Range(1, 10));

  for (u32 psize : {63u, 62u}) {
    Stop();
    Header(1, {{0, 10, 1, psize, 1}});  // fill 11 .. 11 + psize - 10
    Raised r;
    MakeCaught(kH4xx, g, &r);
    if (psize == 63) {
      EXPECT_EQ(r.code, 32u);
      EXPECT_EQ(r.text, "assert failed: dwEnd < m_img_blocks");
      EXPECT_TRUE(FlagCalls().empty());
    } else {
      EXPECT_FALSE(r.raised) << r.text;
    }
  }
}

// 0x11A: a fill numbering past the image goes through logical block 0 into
// the device's last block, on sockets without bad blocks only.
TEST_F(UbiTest, OverflowThroughBlockZero) {
  Header(1, {{0, 10, 0, 64, 1}});
  BadBlockMgr* m = Ready(kUbifs);
  EXPECT_TRUE(Body(m).Header().m_pad_overflow);
  EXPECT_EQ(Selected(), Range(0, 64));
  ASSERT_EQ(PowerUpSeries(m, {{}, {20}, {}, {}}), 0);
  const Placed p0 = Translate(m, 0);
  EXPECT_EQ(p0.phys[0], 63u);
  EXPECT_EQ(p0.phys[1], kNone);
  EXPECT_EQ(Translate(m, 1).phys[0], 0u);  // data from physical 0
  EXPECT_EQ(Translate(m, 63).phys[0], 62u);
  EXPECT_EQ(Translate(m, 63).phys[1], 63u);

  Window w(g, 0, 64);
  const Delivered d0 = PageData(m, w, 0, 0);
  EXPECT_EQ(d0.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  ASSERT_NE(d0.data[0], nullptr);
  EXPECT_EQ(std::vector<u8>(d0.data[0], d0.data[0] + P()), std::vector<u8>(P(), 0x40));
  EXPECT_EQ(d0.data[1], nullptr);
  const Delivered d1 = PageData(m, w, 0, 1);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(d1.data[s], nullptr);
}

// Maps: data skip the socket's bad blocks inside the partition, fill blocks
// take the good blocks left, and the last k fill blocks of a socket with k
// bad blocks stay unmapped; a plain partition's spare blocks get nothing.
TEST_F(UbiTest, BadBlocksCostTheLastFillBlocks) {
  Header(2, {{0, 3, 1, 5, 0}, {3, 10, 6, 20, 1}});  // fill logical 14 .. 23
  BadBlockMgr* m = Ready(kUbifs);
  ASSERT_EQ(PowerUpSeries(m, {{}, {2, 8, 12}, {}, {}}), 0);
  const std::vector<u32> want0 = {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                                  16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  const std::vector<u32> want1 = {1, 3, 4, 6, 7, 9, 10, 11, 13, 14, 15, 16, 17,
                                  18, 19, 20, 21, 22, 23, 24, 25, kNone, kNone};
  for (u32 l = 1; l < 24; ++l) {
    SCOPED_TRACE("logical " + std::to_string(l));
    const Placed p = Translate(m, l);
    EXPECT_EQ(p.phys[0], want0[l - 1]);
    EXPECT_EQ(p.phys[1], want1[l - 1]);
  }
  EXPECT_EQ(Translate(m, 24).phys[0], kNone);
  EXPECT_EQ(Translate(m, 0).phys[0], kNone);
  EXPECT_TRUE(Fails().empty());

  // A fill block's page 0 is the template on the sockets that map it.
  Window w(g, 0, 64);
  const Delivered d = PageData(m, w, 23, 0);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  ASSERT_NE(d.data[0], nullptr);
  EXPECT_EQ(d.data[0][0], 0x41);
  EXPECT_EQ(d.data[1], nullptr);
  EXPECT_EQ(PageData(m, w, 23, 1).data[0], nullptr);
  EXPECT_EQ(PageData(m, w, 5, 3).data[0], w.At(5, 3));  // data block: the image
}

// More bad blocks than a partition's reserve: the line, the socket failed,
// and no block of it placed outside the partition.
TEST_F(UbiTest, ShortPartitionFailsTheSocket) {
  Header(2, {{0, 3, 1, 4, 0}, {3, 2, 5, 4, 1}});
  BadBlockMgr* m = Ready(kUbifs);
  EXPECT_EQ(PowerUpSeries(m, {{}, {}, {1, 2}, {}}), 0);
  const std::vector<std::string> log = EventLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Not enough blocks in partition 0 on SKT 2 \n");
  const std::vector<FailCall> fails = Fails();
  ASSERT_EQ(fails.size(), 1u);
  EXPECT_EQ(fails[0].mask, 1u << 2);
  EXPECT_EQ(Translate(m, 2).phys[2], 4u);
  EXPECT_EQ(Translate(m, 3).phys[2], kNone);  // block 5 is the next partition's
  EXPECT_EQ(Translate(m, 4).phys[2], 5u);
}

// Blank rules (0x104): a UBI data block with a blank page 0 (spare
// included) gets the template there and nothing after; one spare byte
// keeps the image; a fill block is written only where the image is blank.
TEST_F(UbiTest, BlankRules) {
  for (u32 id : {kH4xx, kHumax}) {
  SCOPED_TRACE("id " + std::to_string(id));
  Stop();
  Header(1, {{0, 4, 1, 8, 1}}, 2112);  // fill logical 5 .. 8
  BadBlockMgr* m = Ready(id);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  Window w(g, 0, 64);
  w.Fill(2, 0, 0xFF);
  w.Fill(3, 0, 0xFF);
  w.At(3, 0)[2048 + 63] = 0xFE;
  w.Fill(5, 0, 0xFF);
  for (u32 pg = 0; pg < 8; ++pg) w.Fill(7, pg, 0xFF);
  const Delivered t = PageData(m, w, 2, 0);
  ASSERT_NE(t.data[0], nullptr);
  EXPECT_EQ(t.data[0], Body(m).TemplatePage(0));
  if (id == kH4xx) {
    EXPECT_EQ(t.data[0][100], 0x40);
  }
  for (u32 pg = 1; pg < 8; ++pg) EXPECT_EQ(PageData(m, w, 2, pg).data[0], nullptr) << pg;
  EXPECT_EQ(PageData(m, w, 3, 0).data[0], w.At(3, 0));
  EXPECT_EQ(PageData(m, w, 3, 1).data[0], w.At(3, 1));
  EXPECT_EQ(PageData(m, w, 2, 0).data[0], Body(m).TemplatePage(0));  // again after block 3
  EXPECT_EQ(PageData(m, w, 1, 0).data[0], w.At(1, 0));
  EXPECT_EQ(PageData(m, w, 5, 0).data[3], Body(m).TemplatePage(0));
  EXPECT_EQ(PageData(m, w, 7, 0).data[3], Body(m).TemplatePage(0));
  for (u32 pg = 0; pg < 8; ++pg) EXPECT_EQ(PageData(m, w, 6, pg).data[0], nullptr) << pg;
  EXPECT_EQ(PageData(m, w, 7, 1).data[0], nullptr);
  }
}

// 0x104 reads each template at a 2112-byte stride on every page size, and a
// second Initialize copies into the buffers it holds.
TEST_F(UbiTest, H4xxTemplateStrideAndReuse) {
  g = Geometry::With(64, 8, 4096, 128, 8, 4);
  Header(2, {{0, 2, 1, 4, 1}, {2, 2, 5, 4, 1}}, 2112);
  Config().image[2 * 2112 + 4000] = 0x99;  // inside template 1 on a 4224-byte page
  BadBlockMgr* m = Ready(kH4xx);
  const std::vector<u8>& img = host().Image();
  const u8* t1 = Body(m).TemplatePage(1);
  ASSERT_NE(t1, nullptr);
  std::vector<u8> want(&img[2 * 2112], &img[2 * 2112 + P()]);
  EXPECT_EQ(std::vector<u8>(t1, t1 + P()), want);
  EXPECT_EQ(t1[4000], 0x99);
  const size_t live = host().LiveBlocks();
  HostImage()[2 * 2112] = 0x12;  // fetched again at the next Initialize
  m->Initialize();
  EXPECT_EQ(host().LiveBlocks(), live);
  EXPECT_EQ(Body(m).TemplatePage(1), t1);
  EXPECT_EQ(t1[0], 0x12);
}

// Every allocation refused in turn, and a short image copy: 553, and the
// scheme leaves nothing behind.
TEST_F(UbiTest, MemoryAndImageFailures) {
  for (u32 id : {kUbifs, kH4xx, kHumax}) {
    Stop();
    Header(2, {{0, 2, 1, 4, 1}, {2, 2, 5, 4, 1}});
    Ready(id);
    const u32 total = host().AllocCalls();
    const u32 own = id == kUbifs ? 6 : 7;  // four maps, two templates (and the blank page)
    for (u32 at = total - own + 1; at <= total; ++at) {
      SCOPED_TRACE("id " + std::to_string(id) + " alloc " + std::to_string(at));
      Stop();
      Config().alloc_fail_at = at;
      Raised r;
      BadBlockMgr* m = MakeCaught(id, g, &r);
      Config().alloc_fail_at = 0;
      EXPECT_EQ(r.code, 553u);
      EXPECT_EQ(r.text, "Malloc is not successful.");
      EXPECT_EQ(Delete(m), 0u);
      EXPECT_EQ(PoolLive(), 0);
    }
  }
  Stop();
  Header(1, {{0, 2, 1, 4, 1}});
  Config().image_copy_cap = 2;
  Raised r;
  BadBlockMgr* m = MakeCaught(kUbifs, g, &r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "ImageBufGet failed");
  EXPECT_TRUE(FlagCalls().empty());
  EXPECT_EQ(Delete(m), 0u);
}

// The HUMAX erase-counter template: header groups reversed, the sequence as
// the image holds it, the CRC least significant byte first, 0xFF to the end
// of the main area, the BCH parity at spare 16k + 9 .. 16k + 15; made once.
TEST_F(UbiTest, HumaxTemplate) {
  Header(2, {{0, 2, 1, 4, 0}, {2, 3, 5, 6, 1}});
  const size_t seq_at = (size_t)(3 * BlockBytes() + 24);  // page 0 of image block LStart + 1
  const u8 seq[4] = {0x12, 0x34, 0x56, 0x78};
  std::copy(seq, seq + 4, &Config().image[seq_at]);
  BadBlockMgr* m = Ready(kHumax);
  EXPECT_EQ(Body(m).TemplatePage(0), nullptr);
  const u8* t = Body(m).TemplatePage(1);
  ASSERT_NE(t, nullptr);
  std::vector<u8> want(64, 0);
  const u8 head[] = {0x23, 0x49, 0x42, 0x55, 0, 0, 0, 1};
  std::copy(head, head + 8, want.begin());
  want[17] = 0x08;
  want[21] = 0x10;
  std::copy(seq, seq + 4, want.begin() + 24);
  const u8 crc[] = {0x10, 0x8A, 0x73, 0x48};
  std::copy(crc, crc + 4, want.begin() + 60);
  EXPECT_EQ(std::vector<u8>(t, t + 64), want);
  EXPECT_EQ(std::vector<u8>(t + 64, t + 2048), std::vector<u8>(2048 - 64, 0xFF));
  std::vector<u8> main(t, t + 2048);
  main.resize(P(), 0xFF);
  ASSERT_TRUE(ecc::HumaxSpareData(main.data(), P(), 2048, main.data() + 2048, 64));
  for (u32 b = 0; b < 64; ++b) {
    SCOPED_TRACE("spare " + std::to_string(b));
    if (b % 16 < 9)
      EXPECT_EQ(t[2048 + b], 0xFF);
    else
      EXPECT_EQ(t[2048 + b], main[2048 + b]);
  }
  // A second Initialize keeps the page and its sequence.
  const std::vector<u8> first(t, t + P());
  HostImage()[seq_at] = 0x99;
  m->Initialize();
  EXPECT_EQ(Body(m).TemplatePage(1), t);
  EXPECT_EQ(std::vector<u8>(t, t + P()), first);
}

// A spare area too small for the HUMAX parity is refused at Initialize.
TEST_F(UbiTest, HumaxParityMustFitTheSpare) {
  g = Geometry::With(64, 8, 2048, 32, 8, 4);
  Header(1, {{0, 2, 1, 4, 1}});
  Raised r;
  MakeCaught(kHumax, g, &r);
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "HUMAX UBI Style: BCH parity does not fit the spare area");
  EXPECT_EQ(r.file, "..\\BBMgr_HUMAX_UBI");
}

// On a 16-bit bus the finished HUMAX page is pair-swapped.
TEST_F(UbiTest, HumaxTemplateWideBusIsPairSwapped) {
  g = Geometry::With(64, 8, 1024, 32, 16, 4);
  Header(1, {{0, 2, 1, 4, 1}});
  const u8 seq[4] = {0x12, 0x34, 0x56, 0x78};
  std::copy(seq, seq + 4, &Config().image[(size_t)(BlockBytes() + 24)]);
  BadBlockMgr* m = Ready(kHumax);
  const u8* t = Body(m).TemplatePage(0);
  ASSERT_NE(t, nullptr);
  const u8 want[] = {0x49, 0x23, 0x55, 0x42, 0, 0, 1, 0};
  EXPECT_EQ(std::vector<u8>(t, t + 8), std::vector<u8>(want, want + 8));
  EXPECT_EQ(t[24], 0x34);
  EXPECT_EQ(t[25], 0x12);
  EXPECT_EQ(t[60], 0x8A);
  EXPECT_EQ(t[61], 0x10);
}

// BlockNumTranslate's trace line per socket: the HUMAX rules trace the last
// nine fill blocks, the IP8855E scheme logical blocks 1..29, 0x11A nothing.
TEST_F(UbiTest, TranslateTracesItsOwnBlocks) {
  struct Case {
    u32 id;
    Geometry geo;
    std::vector<u32> traced;
  };
  const Geometry ip = Geometry::With(32, 64, 2048, 64, 8, 4);
  const std::vector<Case> cases = {
      {kHumax, Geometry::Small(), Range(12, 21)},  // fills end at 21
      {kH4xx, Geometry::Small(), Range(12, 21)},
      {kIp, ip, Range(1, 30)},
      {kUbifs, Geometry::Small(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("id " + std::to_string(c.id));
    Stop();
    g = c.geo;
    Header(3, {{0, 4, 1, 6, 0}, {4, 6, 8, 10, 1}, {10, 3, 20, 6, 1}});  // fills 14..17, 18..20
    BadBlockMgr* m = Ready(c.id);
    ASSERT_EQ(PowerUpSeries(m, {{}, {3}, {}, {}}), 0);
    sim::ClearDebugLines();
    for (u32 l = 0; l < g.img_blocks; ++l) Translate(m, l);
    std::vector<u32> seen;
    size_t lines = 0;
    for (const std::string& line : sim::DebugLines()) {
      int skt = -1, blk = -1, act = -1;
      if (std::sscanf(line.c_str(), "skt = %d, blk = %d, actual blk = %d\n", &skt, &blk, &act) != 3)
        continue;
      ++lines;
      if (skt == 0) seen.push_back((u32)blk);
      if (skt == 1 && blk == 4) {
        EXPECT_EQ(act, 5);  // the socket's own map entry
      }
    }
    EXPECT_EQ(seen, c.traced);
    EXPECT_EQ(lines, 4 * c.traced.size());
  }
}

// The IP8855E template: the standard big-endian header with its CRC most
// significant byte first and the BCH-8 parity at spare 12 + 13k.
TEST_F(UbiTest, Ip8855eTemplateAndGeometry) {
  g = Geometry::With(32, 64, 2048, 64, 8, 4);
  Header(2, {{0, 2, 1, 4, 0}, {2, 3, 5, 6, 1}});
  const u8 seq[4] = {0x12, 0x34, 0x56, 0x78};
  std::copy(seq, seq + 4, &Config().image[(size_t)(3 * BlockBytes() + 24)]);
  BadBlockMgr* m = Ready(kIp);
  const u8* t = Body(m).TemplatePage(1);
  ASSERT_NE(t, nullptr);
  std::vector<u8> want(64, 0);
  const u8 head[] = {0x55, 0x42, 0x49, 0x23, 1, 0, 0, 0};
  std::copy(head, head + 8, want.begin());
  want[18] = 0x08;
  want[22] = 0x10;
  std::copy(seq, seq + 4, want.begin() + 24);
  const u8 crc[] = {0xF0, 0xEF, 0x31, 0x82};
  std::copy(crc, crc + 4, want.begin() + 60);
  EXPECT_EQ(std::vector<u8>(t, t + 64), want);
  EXPECT_EQ(std::vector<u8>(t + 64, t + 2048), std::vector<u8>(2048 - 64, 0xFF));
  std::vector<u8> page(t, t + 2048);
  page.resize(2112, 0xFF);
  ASSERT_TRUE(ecc::Ip8855eSpareData(page.data(), 2112, 2048, page.data() + 2048, 64));
  EXPECT_EQ(std::vector<u8>(t + 2048, t + 2060), std::vector<u8>(12, 0xFF));
  EXPECT_EQ(std::vector<u8>(t + 2060, t + 2112), std::vector<u8>(&page[2060], &page[2112]));

  for (const Geometry& other : {Geometry::Small(), Geometry::With(32, 64, 4096, 128, 8, 4)}) {
    Stop();
    g = other;
    Header(1, {{0, 2, 1, 4, 1}});
    Raised r;
    MakeCaught(kIp, g, &r);
    EXPECT_EQ(r.code, 552u);
    EXPECT_EQ(r.text, "HUMAX IP8855E Ubi Style needs 2048+64 byte pages and 64 pages per block");
    EXPECT_TRUE(FlagCalls().empty());
  }
}

// The boot record of each socket in page 0 of physical block 0: the start
// pages of entries 1 and 2 count the socket's bad blocks below them; block 0
// is in the job and its later pages are never written.
TEST_F(UbiTest, Ip8855eBootRecordPerSocket) {
  g = Geometry::With(32, 64, 2048, 64, 8, 4);
  Header(3, {{0, 4, 1, 6, 0}, {4, 6, 8, 10, 1}, {10, 3, 20, 6, 1}});  // fills 14..17, 18..20
  BadBlockMgr* m = Ready(kIp);
  EXPECT_EQ(Selected(), Range(0, 21));  // block 0 back in, the plain data as the host had them
  ASSERT_EQ(PowerUpSeries(m, {{}, {3}, {5, 17}, {1, 31}}), 0);
  const u8 starts[4][8] = {{0x00, 0x02, 0, 0, 0x00, 0x05, 0, 0},
                           {0x40, 0x02, 0, 0, 0x40, 0x05, 0, 0},
                           {0x40, 0x02, 0, 0, 0x80, 0x05, 0, 0},
                           {0x40, 0x02, 0, 0, 0x40, 0x05, 0, 0}};
  const u8 head[24] = {0x53, 0x34, 0x35, 0x33, 0x1F, 0x0B, 0x0E, 0x0E, 0x0F, 0x0E, 0x00, 0x00,
                       0x33, 0x00, 0x00, 0x00, 0x05, 0x03, 0x03, 0x01, 0x40, 0x40, 0x01, 0x01};
  Window w(g, 0, 32);
  const Delivered d = PageData(m, w, 0, 0);
  EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (u32 s = 0; s < 4; ++s) {
    SCOPED_TRACE("socket " + std::to_string(s));
    EXPECT_EQ(Translate(m, 0).phys[s], 0u);
    const u8* b = d.data[s];
    ASSERT_NE(b, nullptr);
    std::vector<u8> want(head, head + 24);
    want.insert(want.end(), starts[s], starts[s] + 8);
    want.insert(want.end(), 16, 0xFF);
    const u8 tail[] = {0x00, 0x04, 0x00, 0x00};
    want.insert(want.end(), tail, tail + 4);
    want.insert(want.end(), 2048 - 52, 0xFF);
    EXPECT_EQ(std::vector<u8>(b, b + 2048), want);
    std::vector<u8> page(want);
    page.resize(2112, 0xFF);
    ASSERT_TRUE(ecc::Ip8855eSpareData(page.data(), 2112, 2048, page.data() + 2048, 64));
    EXPECT_EQ(std::vector<u8>(b + 2048, b + 2112), std::vector<u8>(&page[2048], &page[2112]));
  }
  for (u32 pg = 1; pg < 64; ++pg) EXPECT_EQ(PageData(m, w, 0, pg).data[0], nullptr) << pg;
  // Block 17 bad on socket 2 costs entry 1's last fill block there.
  EXPECT_EQ(Translate(m, 17).phys[2], kNone);
  EXPECT_EQ(Translate(m, 17).phys[0], 17u);
  EXPECT_EQ(Translate(m, 16).phys[2], 16u);
}

}  // namespace
}  // namespace bbmtest
