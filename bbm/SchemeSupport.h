// Small pieces that several bad-block schemes share: host memory that frees
// itself, settings read with a range, and edits of the program map that stay
// inside the device.
#pragma once
#include <cstddef>

#include "bbm/BadBlockMgr.h"
#include "platform/FlashProgAPI.h"
#include "platform/types.h"

namespace bbm {

// Untyped owner of one block of host memory (MemAlloc); see HostArray.
class HostBlock {
 public:
  HostBlock() = default;
  HostBlock(const HostBlock&) = delete;
  HostBlock& operator=(const HostBlock&) = delete;
  // Gives the block back with MemFree; an error the host raises on the way
  // stays inside.
  ~HostBlock() { Free(); }

  // Takes bytes from the host, filled with fill when fill is 0..255. A null
  // answer raises 553 with refusal as its text (in file at line); the host
  // does not return, and for one that does the owner stays empty.
  void* Alloc(FlashProgAPI* api, u32 bytes, const char* refusal, u16 line, const char* file,
              int fill = -1);
  // Alloc without the error: a null answer leaves the owner empty, for a
  // caller that reports the refusal later.
  void* Take(FlashProgAPI* api, u32 bytes, int fill = -1);
  void Free() noexcept;
  void* get() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }

 private:
  FlashProgAPI* m_api = nullptr;
  void* m_p = nullptr;
};

// Owner of count elements of T in host memory.
template <class T>
class HostArray {
 public:
  T* Alloc(FlashProgAPI* api, u32 count, const char* refusal, u16 line, const char* file,
           int fill = -1) {
    return static_cast<T*>(m_block.Alloc(api, count * (u32)sizeof(T), refusal, line, file, fill));
  }
  T* Take(FlashProgAPI* api, u32 count, int fill = -1) {
    return static_cast<T*>(m_block.Take(api, count * (u32)sizeof(T), fill));
  }
  void Free() noexcept { m_block.Free(); }
  T* get() const { return static_cast<T*>(m_block.get()); }
  T& operator[](size_t i) const { return get()[i]; }
  explicit operator bool() const { return (bool)m_block; }

 private:
  HostBlock m_block;
};

// One owner per socket.
template <class T>
class HostArraySet {
 public:
  // count elements for each of the four sockets.
  void Alloc(FlashProgAPI* api, u32 count, const char* refusal, u16 line, const char* file,
             int fill = -1) {
    for (HostArray<T>& a : m_sockets) a.Alloc(api, count, refusal, line, file, fill);
  }
  void Free() noexcept {
    for (HostArray<T>& a : m_sockets) a.Free();
  }
  HostArray<T>& operator[](size_t s) { return m_sockets[s]; }
  const HostArray<T>& operator[](size_t s) const { return m_sockets[s]; }

 private:
  HostArray<T> m_sockets[4];
};

// Raises 553 "Parameter out of range: <name>" when value lies outside
// [lo, hi].
void SettingRangeCheck(FlashProgAPI* api, const char* name, u32 value, u32 lo, u32 hi, u16 line,
                       const char* file);
// The setting's value, or def when it is absent; a value outside [lo, hi]
// raises as SettingRangeCheck does.
u32 SettingGet(FlashProgAPI* api, const char* name, u32 def, u32 lo, u32 hi, u16 line,
               const char* file);

// Selects (on) or leaves out every block of [first, first + count) in the
// program map, stopping at dev_blocks; no call is made for a block at or
// beyond it. The caller ends its series with BlockFlagsApply.
void ProgramMapSet(FlashProgAPI* api, u32 dev_blocks, u32 first, u32 count, bool on);

// A page the engine's table walk read, n 16-bit values (one per bus word, in
// the host's byte order at src), into bytes at dst: width 16 stores each
// value high byte first (2n bytes), width 8 keeps each value's low byte, the
// data byte of an 8-bit bus (n bytes). The same bytes on every build. False,
// with nothing written, for any other width.
bool BusWordsToBytes(u8* dst, const u8* src, u32 n, u32 width);

}  // namespace bbm

class BadBlockMgr;

namespace bbm {

// The k-th good block of socket s (k = 1: the highest), counted down from the
// device's last block past the blocks in the socket's bad-block list.
// 0xFFFFFFFF when the device has fewer than k good blocks, or k is 0.
u32 TopGoodBlock(const BadBlockMgr& scheme, u32 s, u32 k);

// Socket s keeps its tables in the n physical blocks tables[]; map[l] is the
// physical block of logical block l on that socket. When a logical block of
// [first, first + count) maps onto a table block, posts "Image data and
// BB-table share block %d on SKT %d \n" (the block, the socket's display
// number) and fails the socket (READ, 1 << s, 0, 1); one report per call.
// False when the host then has no socket left; true otherwise. *reported,
// when given, tells whether the socket was failed.
bool TableOverlapCheck(BadBlockMgr& scheme, u32 s, const u32* tables, u32 n, const u32* map,
                       u32 first, u32 count, bool* reported = nullptr);

// The blank-page rule of the MLC schemes: while the host runs a program
// operation, a page whose image bytes at data[0] (main and spare area, the
// scheme's m_page_sz_bytes) all equal blank (an erased page) is left
// unprogrammed: the four data pointers become null and the trace "Page Skip
// on Blk = %d, Page = %d\n" is written. Nothing changes in any other
// operation, or when data[0] or blank is null. True when the page was left out.
bool BlankPageSkip(BadBlockMgr& scheme, const u8* blank, u32 blk, u32 page, u8* data[4]);

}  // namespace bbm

namespace bbm {

// Builds the registered scheme of unique id id for a composite, through the
// registry only: the query function of id (none: 553 "Unsupported  ID=0x%2X"),
// its display name (refused: 553 "Error, BBM not contructed"), the event line
// "Bad blocking scheme = <name>", then its construct function on params
// (refused: 553 "Error, BBM not contructed"). Errors are raised through
// params->flashapi_p in file at line. The scheme, placed in the pool after
// the caller; null when the pool refused it or after an error.
BadBlockMgr* InnerSchemeBuild(BadBlockMgr::BB_SCHEME_PARAMS* params, u32 id, const char* file,
                              u16 line);
// The thirteen values a scheme was built with, in record order, for the
// inner schemes of a composite.
BadBlockMgr::BB_SCHEME_PARAMS OwnParams(const BadBlockMgr& scheme);

}  // namespace bbm
