// UbiSchemeBody: the body of the UBI image schemes, which take their
// partition list from the image's own header (UbiImageHeader) and read no
// setting of their own.
//
// Inside each partition's physical range the data blocks go to the good
// blocks from PStart on; in a UBI partition every good block the data leave
// over is a fill block, which gets one page, the partition's template page,
// and stays erased otherwise:
//
//   PStart                                          PStart + PSize
//   | data 1 | data 2 | bad | data 3 | fill | fill | fill (unmapped: no
//   room left after the bad block)
//
// The schemes differ in a few constant rules (UbiRules): what happens when
// the fill numbering runs past the image, where the template page comes
// from, whether blank image pages decide what is written, and what logical
// block 0 carries. A scheme class is its rules and its own page builders.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/UbiImageHeader.h"

class UbiSchemeBody;

// Fills the template page of UBI entry i (page bytes, already all 0xFF);
// false when it raised.
typedef bool (*UbiTemplateBuild)(UbiSchemeBody& body, u32 i, u8* page);
// Refuses a device the scheme cannot serve (raises; false).
typedef bool (*UbiGeometryCheck)(UbiSchemeBody& body);
// Fills socket s's boot page of logical block 0 (page bytes, already all
// 0xFF) after its map is built.
typedef void (*UbiBootPageBuild)(UbiSchemeBody& body, u32 s, u8* page);

// The logical blocks whose translation BlockNumTranslate traces per socket.
enum class UbiTranslateTrace : u8 {
  kNone,
  kLastFills,  // the last nine fill blocks
  kLowBlocks,  // logical blocks 1..29
};

struct UbiRules {
  const char* file;         // registry file name, carried by every error
  const char* name;         // class name of the trace lines
  const char* dtor_line;    // the destructor's trace
  const char* loaded_line;  // the last trace of Initialize
  // true: a fill range reaching past the image is cut, and the last
  // template then goes through logical block 0 into the device's last block
  // (only on sockets without bad blocks); false: such a range is an error.
  bool overflow;
  // Template pages copied from the image at byte (i + 1) * stride (0: the
  // page size), unless build is given.
  u32 template_stride;
  UbiTemplateBuild build;
  // true: a template is made once per object; false: at every Initialize.
  bool template_once;
  // Blank image pages decide: a UBI data block with a blank page 0 gets the
  // template instead, and a fill block is written only where the image is
  // blank.
  bool blank_rules;
  UbiGeometryCheck check;  // may be null
  // Given: logical block 0 stays in the job and maps to physical 0, its
  // page 0 the socket's boot page, its other pages unwritten.
  UbiBootPageBuild boot_page;
  UbiTranslateTrace translate_trace;
};

class UbiSchemeBody : public BBMgr_Qualcomm {
 public:
  UbiSchemeBody(const UbiRules& rules, u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p,
                u8 dev_width, u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);

  void Initialize() override;
  // phys[s] = the socket's map entry; a block past the image raises 40.
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_img_blocks; }
  u32 NumBlocksReadGet() override { return m_img_blocks; }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  // The base checks, then the four maps; 1 when a short partition leaves
  // the host no socket.
  int BadBlocksReadNotify() override;
  ~UbiSchemeBody() override;

  // Socket s's map; false when a failure left the host no socket.
  bool MapBlocks(u32 s);
  static u32 SwapEndian(u32 v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
  }
  // Exchanges the bytes of each pair of n bytes (n even).
  static void SwapEndianBuff(u8* buf, u32 n);

  const UbiRules& Rules() const { return m_rules; }
  const ubi::UbiImageHeader& Header() const { return m_hdr; }
  u32 MapEntry(u32 s, u32 logical) const {
    return m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : ubi::kUnmapped;
  }
  const u8* TemplatePage(u32 i) const { return m_template_page_p[i].get(); }

 protected:
  const UbiRules& m_rules;
  bbm::HostArraySet<u32> m_dwBlockMap;
  bbm::HostArray<u8> m_template_page_p[ubi::kEntries];
  bbm::HostArray<u8> m_blank_page_p;
  bbm::HostArraySet<u8> m_boot_page_p;
  ubi::UbiImageHeader m_hdr;
  u32 blankdatacheck = 0;
  u32 currentblocknum = 0;
  u32 m_hdr_blocks = 1;

 private:
  void JobMapSet();
  bool TemplatesMake();
  // data[] for one template (or null) per socket by map entry of blk.
  void TemplatePerSocket(u32 i, u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4]);
  bool Blank(const u8* page) const;
};

// A UBI scheme class X with the constant rules R: the constructor of the 14
// scheme values and Construct. X inherits the constructor.
template <class X, const UbiRules& R>
class UbiScheme : public UbiSchemeBody {
 public:
  UbiScheme(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
            u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
            u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
            u32 bbmark_offset)
      : UbiSchemeBody(R, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                      flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                      die_data_end, dev_avail_size, bbmark_offset) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<X>(p); }
};
