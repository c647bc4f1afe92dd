// Bodies that the skip-style schemes share. Each scheme class is then its
// construct function, its own settings and checks, and its trace lines.
//
// Every layout here is the plain skip from block 0: logical block L goes, on
// each socket, to the (L + 1)-th block not in that socket's bad-block list.
// A result at or past the device raises 40 (no text) on any socket, active or
// not, in the name of the scheme's own source file (File).
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace skipfamily {

// Schemes that derive from BadBlockMgr and carry the skip in the
// two-argument BlockNumTranslate itself (no three-argument operation).
template <const char* File>
class SkipFromZero : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  void BlockNumTranslate(u32 logical, u32 phys[4]) override {
    SkipWalk(logical, phys, 0, 0xF, File);
  }
  u32 NumBlocksProgGet() override { return SkipCount(); }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
};

// Schemes that derive from BadBlockMgr but declare BBMgr_Skip's
// three-argument BlockNumTranslate themselves, as a virtual operation after
// the destructor (BBMgr_Skip's slot); the two-argument form calls it through
// the virtual table with start 0.
template <const char* File>
class SkipWithStart : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

  void BlockNumTranslate(u32 logical, u32 phys[4]) override { BlockNumTranslate(logical, phys, 0); }
  u32 NumBlocksProgGet() override { return SkipCount(); }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  ~SkipWithStart() override {}

  virtual void BlockNumTranslate(u32 logical, u32 phys[4], u32 start) {
    SkipWalk(logical, phys, start, 0xF, File);
  }
};

// The mark-table codes of bbm/BadBlockMgr.h, under the family's names.
using ::BBMARK_CODE_E;
using ::BBMARK_CODE_SKIP;
using ::BBMARK_CODE_WORD_AND;
using ::BBMARK_CODE_LOW_AND;
using ::BBMARK_CODE_HIGH_AND;
using ::BBMARK_CODE_END;

// A special bad-block mark table in host memory (16-bit codes, see the
// engine's scan), built once by the first Initialize and freed with the
// scheme. A refused allocation raises 553 "Allocation of BB mark table
// Failed.": a scheme never answers "has a table" with a null table.
class MarkTable {
 public:
  // Allocates entries codes, all 0, when there is no table yet; false when
  // a table was already there (a later Initialize keeps the first table).
  bool Create(FlashProgAPI* api, u32 entries, u16 line, const char* file);
  u16* get() const { return m_codes.get(); }
  u16& operator[](u32 i) const { return m_codes[i]; }
  void Free() noexcept { m_codes.Free(); }

 private:
  bbm::HostArray<u16> m_codes;
};

// ---- schemes that refuse a device for bad blocks in a range ----

// The plain skip from block 0 on large-page devices only (64 spare bus words
// per page), refusing a socket at once when the engine reports a bad block
// inside [m_req_good_start, m_req_good_start + m_req_good_count): the block
// is then neither listed nor counted there. The scheme's Initialize sets the
// range. Report is the name that starts the refusal's trace line
// ("BBMgr_Xxx::ReportBadBlock()").
template <const char* File, const char* Report>
class SkipRefusingRange : public SkipWithStart<File> {
  using Base = SkipWithStart<File>;

 public:
  using Base::Base;

  int ReportBadBlock(u16 socket_mask, u32 blk) override {
    if (!this->m_initialized) {
      this->Raise(32, __LINE__, File, "not intialized");
      return 0;
    }
    // 64 bits: a range whose end passes 2^32 does not wrap to a short one.
    u64 end = (u64)m_req_good_start + m_req_good_count;
    if (blk < m_req_good_start || blk >= end) {
      this->ListBadBlock(socket_mask, blk);
      return 0;
    }
    int result = 0;
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
      if (!(socket_mask & (1u << s))) continue;
      dbgprintf("%s ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n", Report,
                (int)blk, (int)m_req_good_start, (int)(m_req_good_start + m_req_good_count - 1));
      // Address and value are those the target's host expects for this refusal.
      if (this->m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s),
                                          blk * 4096 + 2048, 0) == 0)
        result = 1;
    }
    return result;
  }

  u32 m_req_good_start = 0;  // first block in which no bad block is allowed
  u32 m_req_good_count = 0;  // blocks of that range

 protected:
  // The first steps of the scheme's Initialize: trace line, the base
  // Initialize, then the large-page check. False when the device is refused.
  bool InitializeLargePage() {
    dbgprintf("BBMgr_PalmMP::Initialize ()\n");
    BadBlockMgr::Initialize();
    if (this->m_spare_sz_words != 64) {
      this->Raise(553, __LINE__, File, "Only Large page devices supportted by this BBM now");
      return false;
    }
    return true;
  }
};

// BBMgr_Skip with logical block 0 pinned to physical block 0 on every
// socket, bad or not and without a check; every other logical block takes
// BBMgr_Skip's translation from the given start (past the device: error 40
// in BBMgr_Skip's name).
class SkipBlock0Pinned : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BBMgr_Skip::BlockNumTranslate;

  void BlockNumTranslate(u32 logical, u32 phys[4], u32 start) override;
};

}  // namespace skipfamily

// ---- skipping inside 1024-block zones ----

namespace skipfamily {

// A zone: 1024 physical blocks holding 1000 logical blocks and 24 spares.
inline constexpr u32 kZoneBlocks = 1024;
inline constexpr u32 kZoneLogical = 1000;
inline constexpr u32 kZoneSpares = kZoneBlocks - kZoneLogical;

// The base of the schemes that skip bad blocks only inside the zone of a
// logical block, so that a bad block shifts the blocks of its own zone and
// no other. The scheme chooses each logical block's zone and start block.
class ZonedSkip : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;

 protected:
  // The skip of BBMgr_Skip from the zone's first block: phys[s] is start
  // moved past every listed bad block of socket s at or above zone_first
  // that it meets. Past the device on any socket, active or not: error 40
  // (no text) in file's name. Values past 32 bits lie past the device.
  void ZonedSkipWalk(u64 start, u64 zone_first, u32 phys[4], const char* file);
  // The number of whole zones, when it is 1 to 0xFFFF; otherwise raises 553
  // "Device does not contain the correct number of blocks for this method"
  // at the caller's line and file, and answers 0.
  u16 WholeZonesCheck(u16 line, const char* file);
  // For each socket, zone by zone over zones 0 .. zones - 1: the first zone
  // holding more than limit listed bad blocks posts "Too many bad blocks in
  // DUT<s + 1> (Zone <z>: <count> blks)" and refuses the socket, and the
  // check goes on with the next socket. 1 when the host answers that no
  // socket is left, else 0.
  int ZoneLimitCheck(u32 zones, u32 limit);
};

}  // namespace skipfamily
