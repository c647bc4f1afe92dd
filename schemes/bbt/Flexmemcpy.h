// The read-back's copy of one engine buffer into bytes, as the table
// schemes' Flexmemcpy members make it: the engine delivers one 16-bit value
// per bus word; width 16 keeps each value high byte first, width 8 its low
// byte (bbm::BusWordsToBytes).
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"

namespace bbt {

// n values of src into dst; n 0 takes the page's main plus spare words,
// width 0 the scheme's bus width. False, with nothing written, for a width
// other than 8 or 16 (the member raises its own error).
inline bool Flexmemcpy(const BadBlockMgr& scheme, u8* dst, const u16* src, u32 n, u32 width) {
  if (width == 0) width = scheme.m_dev_word_size * 8;
  if (n == 0) n = scheme.m_page_sz_words;
  return bbm::BusWordsToBytes(dst, reinterpret_cast<const u8*>(src), n, width);
}

}  // namespace bbt
