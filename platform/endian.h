// Big- and little-endian loads and stores on byte buffers.
//
// For the big-endian helpers byte 0 of a buffer is the most significant byte
// of the word, for the little-endian ones the least, on every build.
// Module code moves bytes to and from bus words only through these helpers and
// never casts a byte pointer to a wider pointer.
#pragma once
#include "platform/types.h"

inline u16 ld_be16(const u8* p) { return (u16)((u16)p[0] << 8 | (u16)p[1]); }

inline u32 ld_be32(const u8* p) {
  return (u32)p[0] << 24 | (u32)p[1] << 16 | (u32)p[2] << 8 | (u32)p[3];
}

inline void st_be16(u8* p, u16 v) {
  p[0] = (u8)(v >> 8);
  p[1] = (u8)v;
}

inline void st_be32(u8* p, u32 v) {
  p[0] = (u8)(v >> 24);
  p[1] = (u8)(v >> 16);
  p[2] = (u8)(v >> 8);
  p[3] = (u8)v;
}

// Little-endian fields of on-flash structures.
inline u16 ld_le16(const u8* p) { return (u16)((u16)p[0] | (u16)p[1] << 8); }

inline u32 ld_le32(const u8* p) {
  return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24;
}

inline void st_le16(u8* p, u16 v) {
  p[0] = (u8)v;
  p[1] = (u8)(v >> 8);
}

inline void st_le32(u8* p, u32 v) {
  p[0] = (u8)v;
  p[1] = (u8)(v >> 8);
  p[2] = (u8)(v >> 16);
  p[3] = (u8)(v >> 24);
}
