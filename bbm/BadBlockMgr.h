// BadBlockMgr: the abstract base of every bad-block scheme.
//
// One scheme object serves all four sockets of a job. The engine only calls
// the virtual operations below: the scheme decides where each logical block
// goes on each socket, what each page carries, how bad blocks are detected and
// which devices are refused. The base holds the geometry, the per-socket lists
// of bad blocks reported by the engine's scan, a default for every operation
// and the helpers that skip-style and table-writing schemes share.
//
// Life of a scheme: BadBlockMgr::Construct (the registry) places it in the
// LM_Phapi buffer pool, the engine calls GetBadBlockMarkOffset, Initialize and
// NewImageDataNotify, then at each power-up NewDevicesNotify, ReportBadBlock
// per bad block, ReportBackBadBlock, PostBadBlockInfo and BadBlocksReadNotify.
// DeleteObj destroys it and returns its pool block.
//
// The virtual operations keep their slot order: subclasses and the engine
// rely on it. A subclass that adds operations appends them after the
// destructor (BBMgr_Skip adds its three-argument BlockNumTranslate).
#pragma once
#include <cstddef>

#include "frame/AlgorithmTypes.h"
#include "platform/types.h"

class FlashProgAPI;

// Codes of a special bad-block mark table (GetSpecialBBmark), one per
// spare-area bus word read by the engine's scan: skip the word, compare the
// whole word, its low byte (mask 0xFF00) or its high byte (mask 0x00FF);
// odd codes combine the sockets' results with AND, even codes with OR. The
// end code closes the table.
enum BBMARK_CODE_E : u16 {
  BBMARK_CODE_SKIP = 0,
  BBMARK_CODE_WORD_AND = 1,
  BBMARK_CODE_WORD_OR = 2,
  BBMARK_CODE_LOW_AND = 3,
  BBMARK_CODE_LOW_OR = 4,
  BBMARK_CODE_HIGH_AND = 5,
  BBMARK_CODE_HIGH_OR = 6,
  BBMARK_CODE_END = 15
};

class BadBlockMgr {
 public:
  // The 13 values every scheme constructor receives, in this order.
  struct BB_SCHEME_PARAMS {
    u32 dev_blocks;       // blocks in the device
    u32 img_blocks;       // blocks of the data image
    u32 pages_per_blk;    // pages per block
    u32 blk_bad_max;      // maximum number of bad blocks
    u32 mainarea_sz;      // main area per page, bus words
    u32 spare_sz;         // spare area per page, bus words
    FlashProgAPI* flashapi_p;  // the host interface
    u8 dev_width;         // bus width in bits, 8 or 16
    u32 die_avail_start;  // start of the space available on the die
    u32 die_data_start;   // start of the user data for the die
    u32 die_avail_end;    // end of the space available on the die
    u32 die_data_end;     // end of the user data for the die
    u32 dev_avail_size;   // whole space on the device; 0 = no die checks
  };

  // One entry of a socket's bad-block list. The base writes only blk; aux is
  // the scheme's own word (a replacement block, for example).
  struct BB_LIST_ENTRY {
    u32 blk;
    u32 aux;
  };

  // How PageDataGet delivers a page: one buffer for all sockets in data[0]
  // (null: the page is not programmed), or one per socket where a null entry
  // means that socket sits the page out.
  enum DATA_MODE_E { DATA_MODE_SAME_FOR_ALL = 0, DATA_MODE_PER_SOCKET = 1 };

  // The four questions every scheme's query function answers.
  enum BB_SUPPORT_QUERY_E {
    BB_SUPPORT_QUERY_NAME = 0,         // const char* display name
    BB_SUPPORT_QUERY_UNIQUE_ID = 1,    // the id, as an integer in the answer
    BB_SUPPORT_QUERY_FILE_NAME = 2,    // const char* source file name
    BB_SUPPORT_QUERY_CONSTRUCTOR = 3   // BB_CONSTRUCT_FP, written through the answer
  };

  enum ALIGNED_BUF_E { ALIGNED_BUF_POOL = 1 };

  // Values of the setting "Spare area".
  enum SPARE_AREA_E {
    SPARE_AREA_UNUSED = 0,
    SPARE_AREA_ENABLED = 1,
    SPARE_AREA_ECC = 2,
    SPARE_AREA_ECC_LINUX = 3,
    SPARE_AREA_UPDATE_ECC_FIELD = 4,
    SPARE_AREA_ECC_IMX31 = 5
  };

  // A scheme's construct function and its registry query function. The
  // constructor question stores a BB_CONSTRUCT_FP through the answer, so the
  // caller passes the address of a BB_CONSTRUCT_FP (see BBSchemeContruct).
  typedef BadBlockMgr* (*BB_CONSTRUCT_FP)(BB_SCHEME_PARAMS* params);
  typedef bool (*BB_QUERY_FP)(BB_SUPPORT_QUERY_E question, void** answer);

  enum { MAX_SOCKET_NUM = 4, MAX_BB_SCHEMES = 256 };

  // Setting names that schemes pass to SpecialFeatureGet.
  static const char* const m_spec_func_RBA_start;
  static const char* const m_spec_func_RBA_size;
  static const char* const m_spec_func_UBA_start;
  static const char* const m_spec_func_BB_type;
  static const char* const m_spec_func_spare_area_type;
  static const char* const m_spec_func_needed_good_blk_start;
  static const char* const m_spec_func_needed_good_blk_size;
  // Error texts of the registry.
  static const char* const m_err_query_scheme;
  static const char* const m_err_construct_scheme;

  BadBlockMgr(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
              u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
              u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
              u32 dev_avail_size, u32 bbmark_offset);

  // Placement into the LM_Phapi buffer pool. Null when the pool refuses; the
  // new-expression then runs no constructor. The matching placement delete
  // returns the block when a constructor raises.
  static void* operator new(size_t size, ALIGNED_BUF_E) noexcept;
  static void operator delete(void* p, ALIGNED_BUF_E) noexcept;

  // ---- virtual operations, in slot order ----
  virtual void Initialize();
  virtual void BlockNumTranslate(u32 logical, u32 phys[4]) = 0;
  virtual u32 NumBlocksProgGet() = 0;
  virtual u32 NumBlocksReadGet() = 0;
  virtual u32 NumWordsProgPerPageGet(u32 blk, u32 page);
  virtual u32 NumWordsReadPerPageGet(u32 blk, u32 page);
  virtual void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                           ImagePageInfo& impi);
  virtual void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi);
  virtual int ReportBadBlock(u16 socket_mask, u32 blk);
  virtual int ReportBackBadBlock(u8* info);
  virtual void NewDevicesNotify();
  virtual int BadBlocksReadNotify();
  virtual void NewImageDataNotify();
  virtual u32 GetBadBlockMarkOffset() { return m_bbmark_offset; }
  virtual void PostBadBlockInfo();
  virtual int GetBlocksToMarkBad(int* counts, u32** lists, u8* page, int* pages);
  virtual void CleanUpGetBlocksToMarkBad(int* counts, u32** lists);
  virtual int FillBadBlocksWithZeros();
  virtual int EraseBadBlockBeforeFillWithZeros();
  virtual bool HasSpecialBBmark() { return false; }
  virtual u16* GetSpecialBBmark() { return nullptr; }
  virtual u32 GetNumBlocksPreProg() { return 0; }
  virtual u32 GetPreProgBlock(u32 /*idx*/, u32 /*phys*/[4]) { return 0xFFFFFFFFu; }
  virtual void BlockNumTranslate_Skip(u32 logical, u32 phys[4], u32 start);
  virtual void BBMgr_SwapEndian(u8* src, u32 n, u8* dst, u8 width);
  virtual bool BBMDisturbBlankCheck() { return false; }
  virtual void BBTable_Flexmemcpy(u8* dst, u8* src, u32 n, u8 width);
  virtual int BB_QueryStyle() { return 0; }  // BBMARK_DEFAULT
  virtual int BB_InitialHandleBBMark() { return 1; }
  virtual int BB_MarkQueryPage(int /*idx*/, int /*blk*/, int& /*page*/, u16* /*values*/,
                               u16* /*masks*/) {
    return 0;
  }
  virtual int BB_MarkAnalyzePageResult(int /*idx*/, int /*blk*/, u16* /*status*/) {
    return 0xFF00;
  }
  virtual int BB_MarkGetNumPages(int /*blk*/) { return 0; }
  virtual int BB_TableQueryPage(int /*idx*/, int& /*blk*/, int& /*page*/) { return 0; }
  virtual int BB_TableAnalyzeResult(int /*idx*/, u16** /*data*/) { return 0; }
  virtual int BB_TableGetNumPages() { return 0; }
  virtual int BB_GetBadBlockInfo(u8* /*info*/) { return 0; }
  virtual int GetPIValue(u32* value, u32 idx);
  virtual u8 QueryExpOnChipECCState(int /*blk*/) { return 0; }
  virtual int NeedBBMStyleErase() { return 0; }
  virtual u32 ErrorBitsAllowedPerPage(int /*blk*/) { return 0xFFFFFFFFu; }
  virtual u32 ErrorBitsAllowedPerSector(int blk) { return ErrorBitsAllowedPerPage(blk); }
  virtual u32 TotallyErrorBitsAllowedInBlock(int /*blk*/) { return 0xFFFFFFFFu; }
  virtual ~BadBlockMgr();

  // ---- non-virtual members ----
  // Destroys the scheme and returns its block to the pool; the scheme must be
  // the most recent pool allocation.
  void DeleteObj();
  void UserDataSizeCheck(u32 max_bytes);
  void MgrLogMsg(char* text, int buf_len);
  void SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file);
  static u32 SocketNumChange(u32 n) { return 5 - n; }
  u32 GetBadBlockTable(u32 socket, u32** table);

  // The body of every scheme's Construct: places a new X in the pool and
  // runs its constructor with the record's 13 values and bbmark_offset.
  // Null when the pool refuses.
  template <class X>
  static BadBlockMgr* ConstructScheme(BB_SCHEME_PARAMS* p, u32 bbmark_offset = 0) {
    return new (ALIGNED_BUF_POOL)
        X(p->dev_blocks, p->img_blocks, p->pages_per_blk, p->blk_bad_max, p->mainarea_sz,
          p->spare_sz, p->flashapi_p, p->dev_width, p->die_avail_start, p->die_data_start,
          p->die_avail_end, p->die_data_end, p->dev_avail_size, bbmark_offset);
  }

  // ---- the scheme registry ----
  static int AddBBScheme(BB_QUERY_FP query);
  static int GetAllBBSchemes();
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* setting_name);
  static bool GetBBSchemeCallBack(int id, BB_QUERY_FP* out);
  static bool BBSchemeGetName(BB_QUERY_FP query, const char** name);
  static bool BBSchemeContruct(BB_QUERY_FP query, BB_SCHEME_PARAMS* params, BadBlockMgr** out);
  // The four answers of a scheme's query function, for the registry's rows
  // and for a scheme registered on its own.
  static bool AnswerSchemeQuery(BB_SUPPORT_QUERY_E q, void** answer, const char* name, u32 id,
                                const char* file, BB_CONSTRUCT_FP ctor);

  static BB_QUERY_FP BBQ_Ptrs[MAX_BB_SCHEMES];
  static int iNumBBQEntries;

 protected:
  // Objects go only through DeleteObj; a plain delete does not build outside
  // the class tree. (Needed for the virtual destructor.)
  static void operator delete(void* p) noexcept;

  // Raises an error through the host (or LM_Phapi when no host is known).
  // The host does not return; callers still return after it.
  void Raise(u32 code, u16 line, const char* file, const char* text);
  // Number of entries each socket list holds: m_blk_bad_max + 1, but never
  // more than the device has blocks plus one.
  u32 ListCapacity() const;
  // Bounded formatting at the end of the text in buf (buf_len bytes): never
  // writes past buf; what does not fit is cut.
  static void TextAppend(char* buf, size_t buf_len, const char* fmt, ...) PRINTF_LIKE(3, 4);
  // Post one line to the host's event log.
  void LogPost(const char* text);
  // The skip walk of BlockNumTranslate_Skip: moves logical past every listed
  // bad block at or above start that it meets, per socket; a result at or
  // past the device raises 40 on the sockets in check_mask, in the name of
  // the calling scheme's source file.
  void SkipWalk(u32 logical, u32 phys[4], u32 start, u16 check_mask, const char* file);
  // The page's place in the host window, the offset taken in 64 bits against
  // the window's 64-bit image offset; a page not wholly inside the window
  // raises 40 (no text) in file's name and gives null.
  u8* WindowPage(u32 blk, u32 page, ImagePageInfo& impi, const char* file);
  // The block count of the skip schemes: the image, but no more than the
  // device holds once every allowed bad block is skipped (unsigned).
  u32 SkipCount() const;
  // The listing of the base ReportBadBlock for the sockets of the mask: the
  // block goes into each socket's list while it has room and is counted.
  void ListBadBlock(u16 socket_mask, u32 blk);
  // The checks of the base BadBlocksReadNotify: too many bad blocks, a bad
  // block 0 (when block0_check), a bad block in the required-good area.
  int BadBlocksCheck(bool block0_check);

 public:
  u32 m_dev_blocks;
  u32 m_img_blocks;
  u32 m_die_avail_start;
  u32 m_die_data_start;
  u32 m_dev_avail_size;
  u32 m_die_avail_end;
  u32 m_die_data_end;
  u32 m_pages_per_blk;
  u32 m_page_size;
  u32 m_mainarea_sz_words;
  u32 m_spare_sz_words;
  u32 m_page_sz_words;
  u32 m_mainarea_sz_bytes;
  u32 m_spare_sz_bytes;
  u32 m_pagebuf_sz_bytes;
  u32 m_page_sz_bytes;
  u32 m_dev_word_size;
  u32 m_dev_width;
  u32 m_prog_spare;
  u32 m_blk_bad_max;
  u32 m_needed_good_blk_start;
  u32 m_needed_good_blk_size;
  u8 m_initialized;
  FlashProgAPI* m_flashapi_p;
  BB_LIST_ENTRY* m_bad_list_p[4];
  u32* m_bad_table_p;
  u32 m_num_listed[4];
  u32 m_num_found[4];
  u32 m_bbmark_offset;
};
