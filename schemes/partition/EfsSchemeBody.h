// EfsSchemeBody: the code of the EFS schemes, an image of a boot/code part
// and a file-system part, with B = "EFS: Boot/Code Partition Size", I = "EFS:
// Image Start block", D = "EFS: Device Start block", P = NumBlocksProgGet():
//
//   image    0 ....... B-1 | B ... I-1 | max(B,I) ............... P-1
//            boot/code     | padding   | file system
//   device   0 .. (skip) ..              D .. (skip) ..
//
// The boot/code part goes from device block 0 upward and the file system
// from device block D upward, each skipping the socket's bad blocks. The
// padding is not programmed. D - B blocks below D absorb the boot/code
// part's bad blocks; a socket that needs more (or whose bad blocks break
// its scheme's other limits) is failed at power-up.
//
// What the schemes change is a descriptor: the name their errors carry,
// whether the padding continues the boot/code walk below D, and which
// socket checks run.
#pragma once
#include "bbm/SchemeSupport.h"
#include "schemes/partition/BBMgr_Qualcomm.h"

inline constexpr char kQualcommEFSFile[] = "..\\BBMgr_QualcommEFS";
inline constexpr char kQualcomm6280EFSFile[] = "..\\BBMgr_Qualcomm6280EFS";
inline constexpr char kQualcommSkipEFSFile[] = "..\\BBMgr_QualcommSkipEFS";

namespace efs {

inline constexpr u32 kUnmapped = 0xFFFFFFFFu;

// The per-socket checks after the base's, the first that holds failing the
// socket (READ, 1 << s, 0, 1) with its line.
struct EfsChecks {
  // First row. false: more listed blocks than the device's maximum, "Found
  // too many bad blocks: %d, on DUT%d, max allowed is %d \n". true: more than
  // the maximum or than the allowance D - B, "Reserved block array too
  // small, need:%d blocks on DUT%d \n" (which also covers the padding row).
  bool reserve_row;
  // D listed: "Device FS Start block is bad on DUT %d.".
  bool fs_start_row;
  // More listed blocks at or below D than D - B: "There are too many bad
  // blocks before the FS start on the device need:%d blocks of padding on
  // DUT%d \n".
  bool padding_row;
};

struct EfsDescr {
  const char* file;  // errors of Initialize, MapBlocks and BlockNumTranslate
  // false: the padding is unmapped. true: it continues the boot/code walk
  // (bad blocks stepped over only below D); a padding block that would land
  // at D or above is unmapped and leaves the erase map.
  bool padding_walk;
  EfsChecks checks;
};

// "Qualcomm MSM6100 EFS style" (also the body of "Qualcomm MSM6280 EFS
// style", which runs its own checks) and "Qualcomm MSM EFS Skip".
inline constexpr EfsDescr kQualcommEfs = {kQualcommEFSFile, false, {false, true, true}};
inline constexpr EfsDescr kQualcommSkipEfs = {kQualcommSkipEFSFile, true, {false, false, true}};
// Its first row counts every listed block, so the padding row has nothing left.
inline constexpr EfsChecks kQualcomm6280EfsChecks = {true, false, false};

}  // namespace efs

template <const efs::EfsDescr& D>
class EfsSchemeBody : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;

  // The settings (absent ones keep their values), their checks, the maps,
  // and the padding out of the program map.
  void Initialize() override;
  // A map entry past the device on a socket still in the job, a logical
  // block past the device or a socket without a map: error 40, no text.
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  int BadBlocksReadNotify() override { return SocketsCheck(D.checks); }
  ~EfsSchemeBody() override { m_pdwBlockMap.Free(); }
  using BBMgr_Skip::BlockNumTranslate;

  // Builds the four maps from the bad-block lists.
  void MapBlocks();

  u32 m_dwImageFSStartBlock = 1023;
  u32 m_dwDevFSStartBlock = 1023;
  u32 m_dwMaxBBBeforeFS = 0;
  u32 m_dwBootCodeBlocks = 900;
  const char* m_pszDevFSStartSF = "EFS: Device Start block";
  const char* m_pszImageFSStartSF = "EFS: Image Start block";
  const char* m_pszBootCodeSizeSF = "EFS: Boot/Code Partition Size";
  bbm::HostArraySet<u32> m_pdwBlockMap;

 protected:
  // The base check, then checks on each socket; when every socket that the
  // host still has passed (result 0), MapBlocks. 1 when a failure left the
  // host no socket.
  int SocketsCheck(const efs::EfsChecks& checks);
};

extern template class EfsSchemeBody<efs::kQualcommEfs>;
extern template class EfsSchemeBody<efs::kQualcommSkipEfs>;
