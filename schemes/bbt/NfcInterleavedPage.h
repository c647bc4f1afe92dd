// NfcInterleavedPage: a 2048 + 64 byte page as NAND controllers of the NFC
// kind store it on the flash, four units of 512 data and 16 spare bytes.
//
//   page byte   0 ..  511  data    0 ..  511    512 ..  527  spare  0 .. 15
//             528 .. 1039  data  512 .. 1023   1040 .. 1055  spare 16 .. 31
//            1056 .. 1567  data 1024 .. 1535   1568 .. 1583  spare 32 .. 47
//            1584 .. 2095  data 1536 .. 2047   2096 .. 2111  spare 48 .. 63
//
// The controller's own view keeps the 2048 data bytes together, then the 64
// spare bytes. Spare bytes 0 .. 6 of a unit are free for the writer; bytes
// 7 .. 15 hold the unit's nine code bytes where the writer uses the NFC
// Reed-Solomon code over the unit's 519 bytes (data and spare 0 .. 6).
#pragma once
#include "platform/types.h"
#include "schemes/bbt/Bbt0Table.h"

class NfcInterleavedPage {
 public:
  static constexpr u32 kUnits = 4;
  static constexpr u32 kUnitData = 512;
  static constexpr u32 kUnitSpare = 16;
  static constexpr u32 kUnitBytes = kUnitData + kUnitSpare;  // 528
  static constexpr u32 kMainBytes = kUnits * kUnitData;       // 2048
  static constexpr u32 kSpareBytes = kUnits * kUnitSpare;     // 64
  static constexpr u32 kPageBytes = kUnits * kUnitBytes;      // 2112
  // Spare byte of a unit where its code starts, and the coded bytes.
  static constexpr u32 kCodeSpare = 7;
  static constexpr u32 kCodedBytes = kUnitData + kCodeSpare;  // 519

  // Page byte of unit u.
  static constexpr u32 UnitAt(u32 u) { return kUnitBytes * u; }
  // Page byte of the controller's data byte d (0 .. 2047).
  static u32 DataAt(u32 d) { return Bbt0Table::EveryUnitPosition(d); }
  // Page byte of the controller's spare byte j (0 .. 63).
  static constexpr u32 SpareAt(u32 j) { return UnitAt(j / kUnitSpare) + kUnitData + j % kUnitSpare; }

  // The page of a controller-view buffer (2048 data bytes, then 64 spare
  // bytes): page must not overlap view; both hold kPageBytes bytes.
  static void Interleave(const u8* view, u8* page);
};
