/*
 * Runs a partition scheme whose entry count comes from a setting and whose image may sit a whole
 * number of blocks above the blocks it is written to. Initialize checks the count and the offset,
 * sizes the arrays, and has a QmpPartitionTable view read the entries into them before the maps
 * and the mark table are taken. BadBlocksReadNotify then rebuilds the maps from those arrays and
 * the bad-block lists, and BlockNumTranslate looks blocks up in them. Initialize therefore has to
 * come first; with a count of 0 mapping does nothing.
 */
#include "schemes/partition/QmpV21Body.h"

#include <cstdio>
#include <new>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace qmp {

namespace {
const char* const kMallocFailed = "Malloc is not successful.";
// The block whose loss the NComputing target does not survive.
const u32 kNcBlock = 7;
}  // namespace

QmpV21Body::~QmpV21Body() {
  dbgprintf("%s", m_desc.dtor_line);
  ArraysFree();
  m_pdwBlockMap.Free();
  m_pSpecialBBMark.Free();
}

// Hands out the addresses of the members, not their values, so that ArraysFree and ArraysTake can
// store new pointers through them.
void QmpV21Body::ArrayPointers(u32** out[kArrays]) {
  u32** all[kArrays] = {&m_pdwPartitionStart,          &m_pdwPartitionEnd,
                        &m_pdwPartitionLength,         &m_pdwPartitionSize,
                        &m_pdwBadBlocksInPartition[0], &m_pdwBadBlocksInPartition[1],
                        &m_pdwBadBlocksInPartition[2], &m_pdwBadBlocksInPartition[3]};
  for (u32 k = 0; k < kArrays; ++k) out[k] = all[k];
}

void QmpV21Body::ArraysFree() {
  u32** arrays[kArrays];
  ArrayPointers(arrays);
  for (u32** a : arrays) {
    // Clearing each pointer lets a later Initialize or the destructor run this again without a
    // double delete.
    delete[] * a;
    *a = nullptr;
  }
}

bool QmpV21Body::ArraysTake() {
  // A repeated Initialize starts from a new set: the old one goes first.
  ArraysFree();
  u32** arrays[kArrays];
  ArrayPointers(arrays);
  // The entries start as zero. After a refusal the arrays already taken stay held until the next
  // ArraysFree.
  for (u32** a : arrays) {
    *a = new (std::nothrow) u32[m_dwNumPartitions]();
    if (*a == nullptr) {
      Raise(553, __LINE__, m_desc.file, kMallocFailed);
      return false;
    }
  }
  return true;
}

// Replaces the QMP limits as the check per entry; an offset of 0 or an unused entry passes
// untested. On 64 blocks with offset 4, Start 40 and Length 20 end at 64 and pass, while Length 21
// raises. The sum is 64-bit so it cannot wrap, and the cast needs a table whose scheme is a
// QmpV21Body.
bool QmpV21Body::DataFitCheck(const QmpPartitionTable& t, u32 i) {
  const auto& body = static_cast<const QmpV21Body&>(t.Scheme());
  const u32 d = body.m_dwDataOffsetBlocks;
  if (d == 0 || !t.Used(i)) return true;
  if ((u64)t.Start(i) + d + t.Length(i) <= body.m_dev_blocks) return true;
  t.Raise553("Partition length exceeds device size.");
  return false;
}

void QmpV21Body::Initialize() {
  BadBlockMgr::Initialize();
  const char* file = m_desc.file;
  u32 n = 0;
  SFValueGetPrivate("QMP Max Partitions", &n, __LINE__, file);
  if (n == 0) {
    Raise(553, __LINE__, file, "Image Error: Number of Partitions set to 0.");
    return;
  }
  if (n > m_dev_blocks) {
    Raise(553, __LINE__, file, "Parameter out of range: QMP Max Partitions");
    return;
  }
  SFValueGetPrivate("QMP Data Offset", &m_dwDataOffset, __LINE__, file);
  // The offset counts words with the spare area included: (1024 + 32) * 64 = 67584 words per block
  // makes 135168 an offset of 2 blocks. The zero test must precede the modulo.
  const u32 block_words = (m_page_size + m_spare_sz_words) * m_pages_per_blk;
  if (block_words == 0 || m_dwDataOffset % block_words != 0) {
    Raise(553, __LINE__, file, "This algorithm only supports data beginning at a block offset.");
    return;
  }
  if (m_dwDataOffset / block_words >= m_dev_blocks) {
    Raise(553, __LINE__, file, "Parameter out of range: QMP Data Offset");
    return;
  }
  // ArraysTake sizes by this count; it goes back to 0 on a refusal so that MapBlocks never indexes
  // a null array.
  m_dwNumPartitions = n;
  if (!ArraysTake()) {
    m_dwNumPartitions = 0;
    return;
  }
  m_dwDataOffsetBlocks = m_dwDataOffset / block_words;
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, m_dwDataOffsetBlocks, false);

  QmpPartitionTable t = Table();
  // Setting names are numbered from 0 here, so entry 0 reads "QMP Partition 0 Start".
  if (!t.ReadFormatted(kQmpFormats, 0, n, DataFitCheck)) return;
  t.KeepDataRanges(m_dwDataOffsetBlocks);
  t.MapsAlloc(m_pdwBlockMap);
  t.MarkTableV21(m_pSpecialBBMark, m_desc.word_half);
}

void QmpV21Body::BlockNumTranslate(u32 logical, u32 phys[4]) {
  MapTranslate(*this, m_pdwBlockMap, logical, phys, m_desc.file);
}

int QmpV21Body::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return MapBlocks() ? 0 : 1;
}

bool QmpV21Body::Listed(u32 s, u32 blk) const {
  for (u32 k = 0; k < m_num_listed[s]; ++k)
    if (m_bad_list_p[s][k].blk == blk) return true;
  return false;
}

// Maps partition 0 without skipping: a bad block loses its own image block and moves no other.
// With Start 0, offset 2 and block 3 bad, map[5] is kUnmapped and map[6] is still 4.
void QmpV21Body::InPlace(u32 s, u32* map) const {
  const u32 start = m_pdwPartitionStart[0];
  const u32 d = m_dwDataOffsetBlocks;
  for (u32 j = 0; j + 1 < m_pdwPartitionSize[0]; ++j) {
    const u64 image = (u64)start + d + j;
    if (image >= m_dev_blocks || (u64)start + j >= m_dev_blocks) break;
    map[image] = Listed(s, start + j) ? kUnmapped : start + j;
  }
}

bool QmpV21Body::MapBlocks() {
  if (m_dwNumPartitions == 0) return true;
  QmpPartitionTable t = Table();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = m_pdwBlockMap[s].get();
    if (map == nullptr || m_bad_list_p[s] == nullptr) continue;
    // Cleared on each call, so no entry from an earlier bad-block list survives.
    for (u32 b = 0; b < m_dev_blocks; ++b) map[b] = kUnmapped;
    u32* counts = m_pdwBadBlocksInPartition[s];
    for (u32 i = 0; i < m_dwNumPartitions; ++i) counts[i] = 0;
    for (u32 i = 0; i < m_dwNumPartitions; ++i) {
      if (!t.Used(i)) continue;
      if (m_desc.ncomputing && i == 0) {
        InPlace(s, map);
        continue;
      }
      if (m_desc.ncomputing && Listed(s, kNcBlock)) {
        char line[kLogBufSize];
        std::snprintf(line, sizeof line, "Block#7 is bad on DUT%d \n", (int)SocketNumChange(s + 1));
        LogPost(line);
        // Socket 2 gives mask 4. Mapping goes on while the host still has a socket.
        if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) return false;
      }
      // Size 20 and Length 18 leave room for 2 bad blocks, so a count of 3 fails the socket. With
      // Length 22 the room is -2, and even a count of 0 is above it.
      counts[i] = t.BadCount(s, i);
      // Signed, as the target counts: Length above Size fails the socket.
      if ((s32)(counts[i] - (t.Size(i) - t.Length(i))) > 0 && !t.ShortReport(s, i, kNotEnoughDut))
        return false;
      t.Walk(s, i, map, m_dwDataOffsetBlocks);
    }
  }
  return true;
}

}  // namespace qmp
