// The boot storage area of the PAN schemes: a fixed table gives the area's
// size N and its reserve R by page geometry. The image fills blocks
// 0 .. N - R - 1; every bad block there is replaced by a good block counted
// down from N - 1, bad reserve blocks passed over. Nothing but image data is
// written and no map is kept on the flash: the maps live only in the module.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

namespace reserved {

inline constexpr char kPanNoMapFile[] = "..\\BBMgr_PAN_No_Map.cpp";
inline constexpr char kPanNoMapConfigFile[] = "..\\BBMgr_PAN_No_Map_Config.cpp";

// The area, its reserve and the per-socket maps of one PAN scheme. The maps
// belong to the scheme (module heap); these functions fill them.
struct PanArea {
  u32& boot_blocks;     // N
  u32& reserve_blocks;  // R
  u32** maps;           // four maps of N entries: physical block of each area block
};

// How a socket's bad blocks are weighed before its map is built: the count
// of all its listed blocks, or (boot_area_only) of those below N, above
// allowed posts a line and fails the socket.
struct PanSocketCheck {
  bool boot_area_only;
  u32 allowed;
};

class PanBootMap {
 public:
  // The table row of (main area in bus words, pages per block): N and R.
  // False when no row matches.
  static bool Lookup(u32 page_words, u32 pages, u32* boot_blocks, u32* reserve_blocks);
  // Constructor part: the table row (none: 40 "Device with these parameters
  // is not found in table"), then the four maps, each block mapped to itself.
  static void Setup(BadBlockMgr& m, PanArea a, const char* file);
  static void Release(PanArea a);
  // Initialize part: a device smaller than its boot area raises 552; then
  // N - R .. the device's last block leave the program map, in one series.
  static void Deselect(BadBlockMgr& m, PanArea a, const char* file);
  // The image, but no more than the area's data part.
  static u32 ProgCount(const BadBlockMgr& m, PanArea a);
  // Each socket's mapped block; a block at or past N raises 40.
  static void Translate(BadBlockMgr& m, PanArea a, u32 logical, u32 phys[4], const char* file);
  // The checks and maps after a scan: the base result, each socket weighed by
  // check and mapped in any case; 1 when the host has no socket left.
  static int ReadNotify(BadBlockMgr& m, PanArea a, const PanSocketCheck& check,
                        const char* file);
};

}  // namespace reserved
