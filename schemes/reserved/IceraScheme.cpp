#include "schemes/reserved/IceraScheme.h"

namespace reserved {

IceraScheme::IceraScheme(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                         u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                         u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                         u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset,
                         const IceraCodec& codec)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset),
      m_Icera(*this, codec) {}

void IceraScheme::Initialize() { m_Icera.Initialize(); }

void IceraScheme::BlockNumTranslate(u32 logical, u32 phys[4]) { m_Icera.Translate(logical, phys); }

u32 IceraScheme::NumBlocksProgGet() { return m_Icera.NumBlocksProgGet(); }

u32 IceraScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void IceraScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                              ImagePageInfo& impi) {
  m_Icera.PageData(blk, page, mode, data, impi);
}

int IceraScheme::BadBlocksReadNotify() { return m_Icera.ReadNotify(); }

bool IceraScheme::BBMDisturbBlankCheck() { return m_Icera.DisturbBlankCheck(); }

int IceraScheme::BB_QueryStyle() { return 2; }

int IceraScheme::BB_InitialHandleBBMark() { return m_Icera.InitialHandleBBMark(); }

int IceraScheme::BB_TableQueryPage(int idx, int& blk, int& page) {
  return m_Icera.TableQueryPage(idx, blk, page);
}

int IceraScheme::BB_TableAnalyzeResult(int idx, u16** data) {
  return m_Icera.TableAnalyzeResult(idx, data);
}

int IceraScheme::BB_TableGetNumPages() { return m_Icera.TableGetNumPages(); }

int IceraScheme::BB_GetBadBlockInfo(u8* info) { return m_Icera.GetBadBlockInfo(info); }

}  // namespace reserved
