// QmpSchemeBody: the one body of the QMP scheme and its copies.
//
// Up to N partitions {Start, End, Length} from numbered settings. Image
// block j belongs to the partition whose range holds j; on every socket a
// partition's data go onto that socket's good blocks of the partition's own
// range, in order, so one partition's bad blocks never move another's data.
// Initialize takes the blocks without data out of the program map; each
// power-up builds the per-socket maps from the sockets' bad-block lists.
//
// A member of the family is its descriptor: setting names, mark-table rule,
// wording of the short-partition line, the page check, its destructor line
// and the file name its errors carry.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace qmp {

// How a member builds its special bad-block mark table.
enum MARK_RULE_E {
  MARK_BY_SPARE,  // one entry per spare byte, set from the three mark settings
  MARK_BY_PAGE,  // 16, 64 or 224 entries for 512, 2048 or 4096 main bytes (else by spare), settings
  MARK_64,       // 64 entries whatever the page, settings
  MARK_FIXED,    // fixed8 / fixed16, no settings read
  MARK_V21,      // the 64 codes of the counted tables, "BB Mark position" (word P / 2)
  MARK_NONE      // no table: nothing taken, no mark setting read, the base's mark answer
};

struct QmpDescriptor {
  const char* file;       // the registry file name every error carries
  const char* dtor_line;  // the destructor's debug line
  SettingFormats names;   // the partition settings, numbered from 1
  bool names_formatted;   // formatted just before each read; the name tables stay unset
  const char* wording;    // kNotEnoughSkt or kNotEnoughDut
  bool page_check;        // raises "Page Size is not supported"
  MARK_RULE_E mark;
  FixedMarks fixed8;     // MARK_FIXED on an 8-bit bus
  FixedMarks fixed16;    // MARK_FIXED on a 16-bit bus
  u32 mark_above_words;  // HasSpecialBBmark only when the main area has more bus words
  // The bad-block-limit members (false / null for the others): partition
  // settings read optionally, a check per entry in place of the QMP limits,
  // a check of each socket's count before the room check, and the pass that
  // keeps only the data ranges after the deselection.
  bool optional_reads;
  EntryCheck entry_check;  // nullptr: QmpPartitionTable::QmpLimitsCheck
  CountCheck count_check;
  bool keep_data_pass;
  // An erased page (m_page_sz_bytes of 0xFF) taken from the host when the
  // object is made and given back after the maps and the table; a refusal
  // is reported by Initialize (553 "Malloc is not successful.").
  bool blank_page = false;
  // The UBI member: the deselection traces, and a walk clipped at each
  // partition's End (see QmpPartitionTable::MapSocket); m_dwNoFailFrom holds
  // the first block of the partitions that never fail a socket.
  bool ubi_walk = false;
};

template <u32 N>
class QmpSchemeBody : public BBMgr_Qualcomm {
 public:
  template <class... A>
  explicit QmpSchemeBody(const QmpDescriptor& desc, A... a) : BBMgr_Qualcomm(a...), m_desc(desc) {
    BlankPageTake();
  }

  void Initialize() override;
  // Past the device: error 40 (no text) instead of a read past the maps.
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override {
    return m_desc.mark == MARK_NONE ? BBMgr_Qualcomm::HasSpecialBBmark()
                                    : m_page_size > m_desc.mark_above_words;
  }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  ~QmpSchemeBody() override;
  using BBMgr_Skip::BlockNumTranslate;

  // Builds the four maps from the bad-block lists; false when a socket
  // failure left the host no socket (mapping stops there).
  bool MapBlocks();
  bool IsPartitionUsed(u32 i) const { return i < N && m_dwPartitionStart[i] != kUnused; }

  u32 m_dwPartitionStart[N] = {};
  u32 m_dwPartitionEnd[N] = {};
  u32 m_dwPartitionLength[N] = {};
  u32 m_dwPartitionSize[N] = {};
  u32 m_dwBadBlocksInPartition[4][N] = {};
  bbm::HostArray<u16> m_pSpecialBBMark;
  u32 m_dwUnusedBlocks[N] = {};
  bbm::HostArraySet<u32> m_pdwBlockMap;
  // The fixed names of the sixteen-partition members; the wider members
  // format their names when they read them.
  const char* m_pszLengthSF[kPartitions] = {};
  const char* m_pszStartSF[kPartitions] = {};
  const char* m_pszEndSF[kPartitions] = {};
  bbm::HostArray<u8> m_pBlankPage;

 protected:
  // Initialize, first part: the base Initialize, the names and the table
  // with its checks. False when it raised.
  bool TableRead();
  // Initialize, second part: deselection, maps, page check, mark table.
  void JobSet();
  QmpPartitionTable Table() {
    return QmpPartitionTable(*this, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength,
                             m_dwPartitionSize, m_desc.file, N);
  }

  const QmpDescriptor& m_desc;
  SettingNameStore m_names;
  u32 m_dwNoFailFrom = kUnused;

 private:
  void BlankPageTake();
};

extern template class QmpSchemeBody<16>;
extern template class QmpSchemeBody<256>;

}  // namespace qmp
