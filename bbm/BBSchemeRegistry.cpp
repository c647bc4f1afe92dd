// The bad-block scheme registry: the table of registered schemes, the
// registration that runs before main, selection by "Bad block handling type"
// and the helpers that composite schemes use to build inner schemes by id.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_None_IgnoreBB.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/skip/BBMgr_EMP_SDKR2A.h"
#include "schemes/skip/BBMgr_Magellan_Nav_Skip.h"
#include "schemes/skip/BBMgr_Skip_BBMark.h"
#include "schemes/skip/BBMgr_Skip_BCH24EC.h"
#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"
#include "schemes/skip/BBMgr_Thales_Nav_Skip.h"
#include "schemes/skip/BBMgr_SKIP_OMAP4FX7500.h"
#include "schemes/skip/BBMgr_Skip_Inventec.h"
#include "schemes/skip/BBMgr_Skip_RGB.h"
#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"
#include "schemes/skip/BBMgr_Skip_PrivateArea.h"
#include "schemes/skip/BBMgr_Block0Only.h"
#include "schemes/skip/BBMgr_Voicemate2.h"
#include "schemes/skip/BBMgr_Voicemate2_1_27.h"
#include "schemes/skip/BBMgr_1000_Logical_Block_Skip.h"
#include "schemes/skip/BBMgr_1000_Logical_Block_Skip_2.h"
#include "schemes/skip/BBMgr_Skip_MLC.h"
#include "schemes/skip/BBMgr_Skip_MLC2.h"
#include "schemes/skip/BBMgr_Skip_MLC3.h"
#include "schemes/skip/BBMgr_Skip_MLC4.h"
#include "schemes/skip/BBMgr_Skip_MLC5.h"
#include "schemes/skip/BBMgr_Skip_SNS.h"
#include "schemes/skip/BBMgr_Skip_DPS.h"
#include "schemes/skip/BBMgr_ReadBack.h"
#include "schemes/skip/BBMgr_PhoenixSkipType.h"
#include "schemes/skip/BBMgr_Skip_PalmOne.h"
#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"
#include "schemes/skip/BBMgr_MODE4.h"
#include "schemes/skip/BBMgr_MODE5.h"
#include "schemes/skip/BBMgr_Skip_BBT.h"
#include "schemes/skip/BBMgr_PantechH9_Skip.h"
#include "schemes/skip/BBMgr_Skip_Partition_Table.h"
#include "schemes/skip/BBMgr_Skip_Avaya.h"
#include "schemes/partition/BBMgr_Qualcomm.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "schemes/partition/BBMgr_Skip_MPF_OMAP.h"
#include "schemes/partition/BBMgr_Marvell.h"
#include "schemes/partition/BBMgr_MarvellMPF.h"
#include "schemes/partition/BBMgr_InfinionMPF.h"
#include "schemes/partition/BBMgr_HarmanMPF.h"
#include "schemes/partition/BBMgr_HumaxHDRMPF.h"
#include "schemes/partition/BBMgr_HarmanMPF_V2.h"
#include "schemes/partition/BBMgr_QMPwithSpecialBBM.h"
#include "schemes/partition/BBMgr_QMPBRCMECC.h"
#include "schemes/partition/BBMgr_QualcommMPF_21.h"
#include "schemes/partition/BBMgr_NC_L300_04.h"
#include "schemes/partition/BBMgr_QMP_v21_En_with_BB_Limitation.h"
#include "schemes/partition/BBMgr_GenericMPF.h"
#include "schemes/partition/BBMgr_X-Loader_Skip.h"
#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Partition.h"
#include "schemes/partition/BBMgr_QualcommEFS.h"
#include "schemes/partition/BBMgr_Qualcomm6280EFS.h"
#include "schemes/partition/BBMgr_QualcommSkipEFS.h"
#include "schemes/partition/BBMgr_Palm_MultiPartition.h"
#include "schemes/partition/BBMgr_UBIFS.h"
#include "schemes/partition/BBMgr_H4XX_UBIFS.h"
#include "schemes/partition/BBMgr_HUMAX_UBI.h"
#include "schemes/partition/BBMgr_IP8850E_MICRON_UBI.h"
#include "schemes/partition/BBMgr_Skip_Partition.h"
#include "schemes/partition/BBMgr_Skip_Partition_V21.h"
#include "schemes/partition/BBMgr_Skip_Partition_OMAP_boot.h"
#include "schemes/partition/BBMgr_Skip_Partition_NO_OMAP_boot.h"
#include "schemes/partition/BBMgr_MBBS_MPF.h"
#include "schemes/partition/BBMgr_SkipMPF_MLC.h"
#include "schemes/partition/BBMgr_Visteon.h"
#include "schemes/partition/BBMgr_Skip_With_3ByteSAMECC.h"
#include "schemes/partition/BBMgr_Skip_MixedECC.h"
#include "schemes/partition/BBMgr_Visteon_UBI.h"
#include "schemes/partition/BBMgr_Skip_ECC_BL.h"
#include "schemes/partition/BBMgr_BH200_Broadcom.h"
#include "schemes/partition/BBMgr_Skip_MPF_BTSS.h"
#include "schemes/partition/BBMgr_MPF_IECC.h"
#include "schemes/partition/BBMgr_MixedStyleMPF.h"
#include "schemes/partition/BBMgr_QualcommMPF_21_FlashFX_Pro_4.h"
#include "schemes/bbt/BBMgr_GMPF_Xilinx_ECC_BBT.h"
#include "schemes/bbt/BBMgr_MPF_MECC.h"
#include "schemes/bbt/BBMgr_Motorola_NAND.h"
#include "schemes/bbt/BBMgr_MPF_DaVinci.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "schemes/bbt/BBMgr_GMPF_MPC8313_ECC_BBT.h"
#include "schemes/bbt/BBMgr_Skip_SG_BBT.h"
#include "schemes/bbt/BBMgr_Skip_SG_BBT_MPF.h"
#include "schemes/bbt/BBMgr_Skip_SG_BBT_MPF_V2.h"
#include "schemes/bbt/BBMgr_L5000_MPF_BBT.h"
#include "schemes/bbt/BBMgr_MBBS_MPF_BCH4.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX25_BBT.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX27_BBT.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX28_BBT.h"
#include "schemes/bbt/BBMgr_Skip_iMX51_2Kpage.h"
#include "schemes/bbt/BBMgr_Skip_MX31.h"
#include "schemes/bbt/BBMgr_NFC_GMPF_LinBBT.h"
#include "schemes/bbt/BBMgr_MPF_Uboot.h"
#include "schemes/bbt/BBMgr_ST_SKIP_BBT.h"
#include "schemes/bbt/BBMgr_BBM_ZIMG.h"
#include "schemes/bbt/BBMgr_Skip_MX51.h"
#include "schemes/reservoir/BBMgr_GBBM2.h"
#include "schemes/reservoir/BBMgr_GBBM2_UPCB.h"
#include "schemes/reservoir/BBMgr_GBBM22_AMAX.h"
#include "schemes/reservoir/BBMgr_GBBM22_SMDImageFormat.h"
#include "schemes/reservoir/BBMgr_SAM_PocketMory.h"
#include "schemes/reservoir/BBMgr_ADI_XSR.h"
#include "schemes/reservoir/BBMgr_GBBM2_PIA_RFS121.h"
#include "schemes/reservoir/BBMgr_Samsung_GBBM2_XSR.h"
#include "schemes/reservoir/BBMgr_MTK_WSP.h"
#include "schemes/reservoir/BBMgr_SamMS.h"
#include "schemes/reserved/BBMgr_Monahans.h"
#include "schemes/reserved/BBMgr_Skip_Monahans_ECC.h"
#include "schemes/reserved/BBMgr_Monahans_AtmelECC.h"
#include "schemes/reserved/BBMgr_BootRom.h"
#include "schemes/reserved/BBMgr_Monahans_InternalECC.h"
#include "schemes/reserved/BBMgr_Monahans_InternalECC_V2.h"
#include "schemes/reserved/BBMgr_Monahans_with_BCH_ECC.h"
#include "schemes/reserved/BBMgr_Reserve_BBT.h"
#include "schemes/reserved/BBMgr_RBA_LGE25.h"
#include "schemes/reserved/BBMgr_RBA_LGE22.h"
#include "schemes/reserved/BBMgr_RBA_LGE14.h"
#include "schemes/reserved/BBMgr_Datalight_v3.h"
#include "schemes/reserved/BBMgr_Datalight_v41.h"
#include "schemes/reserved/BBMgr_Datalight_v41_OMAP.h"
#include "schemes/reserved/BBMgr_RBA4BCM.h"
#include "schemes/reserved/BBMgr_HyundaiTelecom.h"
#include "schemes/reserved/BBMgr_Mixed_MM2012.h"
#include "schemes/reserved/BBMgr_Datalight_v3_MVECC.h"
#include "schemes/reserved/BBMgr_TI_XL_FFX3.h"
#include "schemes/reserved/BBMgr_Monahans_FX41_MIX.h"
#include "schemes/reserved/BBMgr_FS.h"
#include "schemes/reserved/BBMgr_Lexmark_RBA.h"
#include "schemes/reserved/BBMgr_Datalight_FlashFX_Tera.h"
#include "schemes/reserved/BBMgr_Datalight_v33.h"
#include "schemes/reserved/BBMgr_Datalight_v33_BCM5892.h"
#include "schemes/reserved/BBMgr_PAN_No_Map.h"
#include "schemes/reserved/BBMgr_PAN_No_Map_Config.h"
#include "schemes/reserved/BBMgr_HiFFS_ADI.h"
#include "schemes/reserved/BBMgr_TD_HIFFS.h"
#include "schemes/reserved/BBMgr_ICERA.h"
#include "schemes/reserved/BBMgr_ICERA_4bitECC.h"
#include "schemes/mediatek/BBMgr_MTK.h"
#include "schemes/mediatek/BBMgr_MTK_FDM45.h"
#include "schemes/mediatek/BBMgr_MTK_Android_NAND_6516.h"
#include "schemes/mediatek/BBMgr_MTK_MTD_MP.h"
#include "schemes/mediatek/BBMgr_Skip_MTK8636.h"
#include "schemes/mediatek/BBMgr_MTK_WCT.h"
#include "schemes/mediatek/BBMgr_MTK_WCT_V306.h"
#include "schemes/mediatek/BBMgr_MTK_WCT_V310.h"

// Zero-initialised before any static initialiser runs, so the order of
// initialisation across source files does not matter.
BadBlockMgr::BB_QUERY_FP BadBlockMgr::BBQ_Ptrs[BadBlockMgr::MAX_BB_SCHEMES];
int BadBlockMgr::iNumBBQEntries;

namespace {

const char* const kFile = "BBSchemeRegistry";

struct BBSchemeRow {
  int id;
  const char* name;
  const char* file;
  BadBlockMgr::BB_CONSTRUCT_FP ctor;  // null: the row's class is not built
};

// The registered schemes, in registry order. Unique ids are all different;
// display names are not, and they are stored exactly as users know them
// (odd spellings included).
//
// File names are the schemes' source files as paths relative to the
// registry ("..\\BBMgr_Skip"), the same text their errors carry; every row
// has its own, built or not.
//
// Rule for adding a scheme class: never add, remove or move a row. Fill in
// the construct function of the class's own row here. Rows marked
// "constructs X" hand out another class's construct function: fill them in
// when X is built.
const BBSchemeRow kRows[] = {
    {0x0, "None", "..\\BBMgr_None", BBMgr_None::Construct},  // 1
    {0x1, "Skip Bad Blocks", "..\\BBMgr_Skip", BBMgr_Skip::Construct},  // 2
    {0x35, "Techsonic Mode4 style", "..\\BBMgr_MODE4", BBMgr_MODE4::Construct},  // 3
    {0x48, "Techsonic Mode5 style", "..\\BBMgr_MODE5", BBMgr_MODE5::Construct},  // 4
    {0xB, "File System style", "..\\BBMgr_FS.cpp", BBMgrFS::Construct},  // 5
    {0x21, "Samsung GBBM2", "..\\BBMgr_GBBM2.cpp", BBMgr_GBBM2::Construct},  // 6
    {0x1C, "Samsung GBBM2_UPCB", "..\\BBMgr_GBBM2_UPCB.cpp", BBMgr_GBBM2_UPCB::Construct},  // 7
    {0x27, "Skip PalmOne", "..\\BBMgr_Skip_PalmOne", BBMgr_Skip_PalmOne::Construct},  // 8
    {0x33, "Voicemate2", "..\\BBMgr_Voicemate2", BBMgr_Voicemate2::Construct},  // 9
    {0x3C, "Skip with Specail Bad Block Mark", "..\\BBMgr_Skip_BBMark", BBMgr_Skip_BBMark::Construct},  // 10
    {0x10, "Samsung Windows CE style", "..\\BBMgr_SamMS.cpp", BBMgr_SamMS::Construct},  // 11
    {0x15, "1000 Logical Block Skip", "..\\BBMgr_1000_Logical_Block_Skip", BBMgr_1000_Logical_Block_Skip::Construct},  // 12
    {0x36, "1000 Logical Block Skip 2.0", "..\\BBMgr_1000_Logical_Block_Skip_2", BBMgr_2_1000_LogBlock_Skip::Construct},  // 13
    {0x41, "Voicemate2", "..\\BBMgr_Voicemate2_1_27", BBMgr_Voicemate2_1::Construct},  // 14
    {0x42, "Skip with Partition style", "..\\BBMgr_Skip_Partition", BBMgr_SkipMPF::Construct},  // 15
    {0x6, "Qualcomm MSM6100 style", "..\\BBMgr_Qualcomm", BBMgr_Qualcomm::Construct},  // 16
    {0x1A, "Qualcomm Multiple Partition style", "..\\BBMgr_QualcommMPF", BBMgr_QualcommMPF::Construct},  // 17
    {0x9, "Qualcomm MSM6100 EFS style", "..\\BBMgr_QualcommEFS", BBMgr_QualcommEFS::Construct},  // 18
    {0x58, "Skip_Inventec", "..\\BBMgr_Skip_Inventec", BBMgr_Skip_Inventec::Construct},  // 19
    {0x54, "Skip with DPS", "..\\BBMgr_Skip_DPS", BBMgr_Skip_DPS::Construct},  // 20
    {0x5D, "Palm MultiPartition", "..\\BBMgr_Palm_MultiPartition", BBMgr_PalmMP::Construct},  // 21
    {0x5E, "Skip with Required Good Blocks", "..\\BBMgr_Skip_RGB", BBMgr_Skip_RGB::Construct},  // 22
    {0x74, "Generic Multiple Partition", "..\\BBMgr_GenericMPF", BBMgr_GenericMPF::Construct},  // 23
    {0x72, "X-Loader Skip", "..\\BBMgr_X-Loader_Skip", BBMgr_XLoader_Skip::Construct},  // 24
    {0x73, "Qualcomm Multiple Partition v2.1", "..\\BBMgr_QualcommMPF_21", BBMgr_QualcommMPF_21::Construct},  // 25
    {0x62, "Skip Bad Blocks for MLC", "..\\BBMgr_Skip_MLC", BBMgr_Skip_MLC::Construct},  // 26
    {0x5F, "GBBM v2.2 for SMD Image Format", "..\\BBMgr_GBBM22_SMDImageFormat.cpp",
     BBMgr_GBBM22_SMDImageFormat::Construct},  // 27
    {0x6B, "Skip Bad Blocks within PrivateArea", "..\\BBMgr_Skip_PrivateArea", BBMgr_Skip_PRA::Construct},  // 28
    {0x6C, "Monahans BBM", "..\\BBMgr_Monahans.cpp", BBMgr_Monahans::Construct},  // 29
    {0x70, "AMAX GBBM v2.2", "..\\BBMgr_GBBM22_AMAX.cpp", BBMgr_GBBM22_AMAX::Construct},  // 30
    {0x78, "Skip with Partition style", "..\\BBMgr_Skip_Partition_OMAP_boot", BBMgr_SkipMPF_OMAP::Construct},  // 31
    {0x6F, "Samsung PocketMory Filesystem", "..\\BBMgr_SAM_PocketMory.cpp", BBMgr_SAMSUNG_Pocketmory::Construct},  // 32
    {0x4C, "Datalight FlashFX Pro 3.0", "..\\BBMgr_Datalight_v3.cpp", BBMgrDatalight_v3::Construct},  // 33
    {0x69, "Marvell File System", "..\\BBMgr_Marvell", BBMgr_Marvell::Construct},  // 34
    {0x63, "MTK File Trans format", "..\\BBMgr_MTK.cpp", BBMgr_MTK::Construct},  // 35
    {0x7F, "PAN No Map style", "..\\BBMgr_PAN_No_Map.cpp", BBMgrPAN_No_Map::Construct},  // 36
    {0x81, "NFC MPF", "..\\BBMgr_NFC_ECC_Multiple_Partition", BBMgr_NFC_ECC_Multiple_Parition::Construct},  // 37
    {0x86, "Skip_MX31", "..\\BBMgr_Skip_MX31", BBMgr_Skip_MX31::Construct},  // 38
    {0x17, "Thales Navigation Skip", "..\\BBMgr_Thales_Nav_Skip", BBMgr_Thales_Nav_Skip::Construct},  // 39
    {0x38, "Qualcomm MSM6280 EFS style", "..\\BBMgr_Qualcomm6280EFS", BBMgr_Qualcomm6280EFS::Construct},  // 40
    {0x8A, "Skip bad blocks MLC2", "..\\BBMgr_Skip_MLC2", BBMgr_Skip_MLC2::Construct},  // 41
    {0xB0, "Skip bad blocks MLC4", "..\\BBMgr_Skip_MLC4", BBMgr_Skip_MLC4::Construct},  // 42
    {0xBA, "Skip bad blocks MLC5", "..\\BBMgr_Skip_MLC5", BBMgr_Skip_MLC5::Construct},  // 43
    {0x8C, "BBM_ReadBack", "..\\BBMgr_ReadBack", BBMgr_ReadBack::Construct},  // 44
    {0x8D, "TI X-Loader and FFX3.0", "..\\BBMgr_TI_XL_FFX3.cpp", BBMgr_TI_XL_FFX3::Construct},  // 45
    {0x8E, "FlashFX Pro 3.0 with MarvelECC", "..\\BBMgr_Datalight_v3_MVECC.cpp", BBMgrDatalight_v3MVECC::Construct},  // 46
    {0x95, "Skip with Partition style", "..\\BBMgr_Skip_Partition_NO_OMAP_boot", BBMgr_SkipMPF_No_OMAP::Construct},  // 47
    {0x96, "Magellan Navigation large blocks", "..\\BBMgr_Magellan_Nav_Skip", BBMgr_Magellan_Nav_Skip::Construct},  // 48
    {0x2B, "Qualcomm MSM EFS Skip", "..\\BBMgr_QualcommSkipEFS", BBMgr_QualcommSkipEFS::Construct},  // 49
    {0x98, "BBM ICERA", "..\\BBMgr_ICERA.cpp", BBMgr_ICERA::Construct},  // 50
    {0x88, "Infinion Multiple Partitions style", "..\\BBMgr_InfinionMPF", BBMgr_InfinionMPF::Construct},  // 51
    {0x99, "Multiple Parition Skip for MLC", "..\\BBMgr_SkipMPF_MLC", BBMgr_SkipMPF_MLC::Construct},  // 52
    {0x8B, "Skip bad blocks MLC3", "..\\BBMgr_Skip_MLC3", BBMgr_Skip_MLC3::Construct},  // 53
    {0x9C, "Mixed style Multiple Partition", "..\\BBMgr_MixedStyleMPF", BBMgr_MixedStyleMPF::Construct},  // 54
    {0x9D, "MTK NAND FDM 4.5", "..\\BBMgr_MTK_FDM45.cpp", BBMgr_MTK_FDM45::Construct},  // 55
    {0xA0, "Multi-Partition w NFC an BBT", "..\\BBMgr_NFC_GMPF_LinBBT.cpp", BBMgr_NFC_GMPF_LinBBT::Construct},  // 56
    {0x4D, "Samsung GBBM2.2 For PIA File", "..\\BBMgr_GBBM2_PIA_RFS121.cpp", BBMgr_GBBM2_PIA_RFS121::Construct},  // 57
    {0xA6, "Skip HCC EFFS", "..\\BBMgr_Skip_HCC_EFFS", BBMgr_Skip_HCC_EFFS::Construct},  // 58
    {0xAD, "Generic MPF NFC_IMX_ECC & BBT", "..\\BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp", BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct},  // 59
    {0xAE, "Motorola NAND", "..\\BBMgr_Motorola_NAND.cpp", BBMgr_Motorola_NAND::Construct},  // 60
    {0x92, "EMP File System for SDKR2A", "..\\BBMgr_EMP_SDKR2A", BBMgr_EMP_SDKR2A::Construct},  // 61
    {0xB5, "Skip with Atmel BBM Largepage", "..\\BBMgr_Skip_Atmel_Largepage", BBMgr_Skip::Construct},  // 62
    {0x56, "BroadCom XOR Remapping", "..\\BBMgr_BH200_Broadcom", BBMgr_BH200_Broadcom::Construct},  // 63
    {0xB1, "Skip_MX51", "..\\BBMgr_Skip_MX51", BBMgr_Skip_MX51::Construct},  // 64
    {0xC5, "Skip_iMX51_2Kpage", "..\\BBMgr_Skip_iMX51_2Kpage", BBMgr_Skip_iMX51_2Kpage::Construct},  // 65
    {0xB8, "Multiple Partition Uboot", "..\\BBMgr_MPF_Uboot.cpp", BBMgr_MPF_Uboot::Construct},  // 66
    {0xB7, "Skip in Partitions with Table", "..\\BBMgr_Skip_Partition_Table", BBMgr_Skip_Partition_Table::Construct},  // 67
    {0xBE, "Harman Multiple Partition style", "..\\BBMgr_HarmanMPF", BBMgr_HarmanMPF::Construct},  // 68
    {0xC0, "Skip With Monahans ECC", "..\\BBMgr_Skip_Monahans_ECC.cpp", BBMgr_Skip_Monahans_ECC::Construct},  // 69
    {0xC9, "Monahans with AtmelECC", "..\\BBMgr_Monahans_AtmelECC.cpp", BBMgr_Monahans_AtmelECC::Construct},  // 70
    {0xCE, "Datalight FlashFX Pro 3.3", "..\\BBMgr_Datalight_v33.cpp", BBMgrDatalight_v33::Construct},  // 71
    {0xCB, "Mixed style Multiple Partition", "..\\BBMgr_PhoenixSkipType", BBMgr_PhoenixSkipType::Construct},  // 72
    {0xD0, "FlashFX Pro 3.3 with BCM5892", "..\\BBMgr_Datalight_v33_BCM5892.cpp", BBMgrDatalight_v33_BCM5892::Construct},  // 73
    {0xD1, "Block 0 Only", "..\\BBMgr_Block0Only", BBMgr_Block0OnlyType::Construct},  // 74
    {0xAC, "XSR with ADI solution", "..\\BBMgr_ADI_XSR.cpp", BBMgr_ADI_XSR::Construct},  // 75
    {0xB2, "MTK WCT/SE2/CS5 Style", "..\\BBMgr_MTK_WCT.cpp", BBMgr_MTK_WCT::Construct},  // 76
    {0x94, "WSP NAND Training", "..\\BBMgr_MTK_WSP.cpp", BBMgr_MTK_WSP::Construct},  // 77
    {0xD2, "Datalight FlashFX Pro 4.1", "..\\BBMgr_Datalight_v41.cpp", BBMgrDatalight_v41::Construct},  // 78
    {0xD4, "FlashFX Pro 4.1 with OMAP", "..\\BBMgr_Datalight_v41_OMAP.cpp", BBMgrDatalight_v41_OMAP::Construct},  // 79
    {0xD5, "MTK_MTD_MP", "..\\BBMgr_MTK_MTD_MP.cpp", BBMgr_MTK_MTD_MP::Construct},  // 80
    {0xD6, "MTK_MTD_MP", "..\\BBMgr_TD_HIFFS.cpp", BBMgr_TD_HIFFS::Construct},  // 81
    {0xD7, "Skip with Partition V21 style", "..\\BBMgr_Skip_Partition_V21", BBMgr_SkipMPF_V21::Construct},  // 82
    {0xD9, "Qualcomm Multiple Partition style", "..\\BBMgr_Skip_MPF_OMAP", BBMgr_Skip_MPF_OMAP::Construct},  // 83
    {0xA9, "PAN No Map Config style", "..\\BBMgr_PAN_No_Map_Config.cpp", BBMgrPAN_No_Map_Config::Construct},  // 84
    {0xDC, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_NFC_IMX35_BBT", BBMgr_GMPF_NFC_IMX35_BBT::Construct},  // 85
    {0xDB, "QMP with Special BB Mark", "..\\BBMgr_QMPwithSpecialBBM", BBMgr_QMP_spBBM::Construct},  // 86
    {0xB6, "NComputing L300 0.4", "..\\BBMgr_NC_L300_04", BBMgr_NC_L300_04::Construct},  // 87
    {0xDE, "Lexmark RBA style", "..\\BBMgr_Lexmark_RBA.cpp", BBMgrLexmarkRBA::Construct},  // 88
    {0xDD, "Harman Multiple Partition V2 style", "..\\BBMgr_HarmanMPF_V2", BBMgr_HarmanMPF_V2::Construct},  // 89
    {0xE1, "Boot Rom", "..\\BBMgr_BootRom.cpp", BBMgr_BootRom::Construct},  // 90
    {0xE3, "Skip_SG_BBT", "..\\BBMgr_Skip_SG_BBT", BBMgr_SG_BBT::Construct},  // 91
    {0xE6, "Monahans with InternalECC", "..\\BBMgr_Monahans_InternalECC.cpp", BBMgr_Monahans_InternalECC::Construct},  // 92
    {0xE9, "Monahans with InternalECC V2", "..\\BBMgr_Monahans_InternalECC_V2.cpp", BBMgr_Monahans_InternalECC_V2::Construct},  // 93
    {0xB9, "MTK WCT/SE2/CS5 Style V306", "..\\BBMgr_MTK_WCT_V306.cpp", BBMgr_MTK_WCT_V306::Construct},  // 94
    {0xE8, "MTK WCT/SE2/CS5 Style V310", "..\\BBMgr_MTK_WCT_V310.cpp", BBMgr_MTK_WCT_V310::Construct},  // 95
    {0xEC, "Monahans_FX41_MIX", "..\\BBMgr_Monahans_FX41_MIX.cpp", BBMgr_Monahans_FX41_MIX::Construct},  // 96
    {0xED, "Skip MPF BTSS", "..\\BBMgr_Skip_MPF_BTSS", BBMgr_MPF_BTTS::Construct},  // 97
    {0xE7, "QMP with BRCM ECC", "..\\BBMgr_QMPBRCMECC", BBMgr_QMP_BRCM_ECC::Construct},  // 98
    {0xEE, "MTK Android Nand Writer 6516", "..\\BBMgr_MTK_Android_NAND_6516.cpp",
     BBMgr_MTK6516::Construct},  // 99
    {0xF0, "BBM ICERA 4bit ECC", "..\\BBMgr_ICERA_4bitECC.cpp", BBMgr_ICERA_4bitECC::Construct},  // 100
    {0xF2, "Skip With ReedSolomonECC", "..\\BBMgr_Skip_With_ReedSolomonECC", BBMgr_Skip_With_ReedSolomonECC::Construct},  // 101
    {0xF3, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF", BBMgr_MBBS_MPF::Construct},  // 102
    {0x76, "Pantech Bad Block Management", "..\\BBMgr_PantechH9_Skip", BBMgr_PantechH9_Skip::Construct},  // 103
    {0xF4, "Skip_SG_BBT_MPF", "..\\BBMgr_Skip_SG_BBT_MPF", BBMgr_SG_BBT_MPF::Construct},  // 104
    {0xDA, "HYUNDAI", "..\\BBMgr_HyundaiTelecom.cpp", BBMgrHYUNDAI::Construct},  // 105
    {0xF7, "Skip BBT", "..\\BBMgr_Skip_BBT", BBMgr_Skip_BBT::Construct},  // 106
    {0xF8, "Monahans with BCH ECC", "..\\BBMgr_Monahans_with_BCH_ECC.cpp", BBMgr_Monahans_with_BCH_ECC::Construct},  // 107
    {0xFB, "Skip BCH24-EC", "..\\BBMgr_Skip_BCH24EC", BBMgr_Skip_BCH24EC::Construct},  // 108
    {0xF9, "Multi bad block scheme multi partition style", "..\\BBMgr_MBBS_MPF_BCH4", BBMgr_MBBS_MPF_BCH4::Construct},  // 109
    {0xEA, "MPF MECC", "..\\BBMgr_MPF_MECC", BBMgr_MPF_MECC::Construct},  // 110
    {0xFE, "Skip with Check image ECC", "..\\BBMgr_Skip_with_Check_image_ECC", BBMgr_Skip_with_Check_image_ECC::Construct},  // 111
    {0x101, "MPF IECC", "..\\BBMgr_MPF_IECC", BBMgr_MPF_IECC::Construct},  // 112
    {0xFC, "Generic MPF NFC IMX25 BBT", "..\\BBMgr_GMPF_NFC_IMX25_BBT", BBMgr_GMPF_NFC_IMX25_BBT::Construct},  // 113
    {0xFA, "HUMAX UBI Style", "..\\BBMgr_HUMAX_UBI", BBMgr_HUMAXUBI::Construct},  // 114
    {0x103, "Skip with mixed ECC", "..\\BBMgr_Skip_MixedECC", BBMgr_Skip_MixedECC::Construct},  // 115
    {0x105, "Skip ECC BL", "..\\BBMgr_Skip_ECC_BL", BBMgr_Skip_ECC_BL::Construct},  // 116
    {0x106, "Samsung GBBM2 XSR", "..\\BBMgr_Samsung_GBBM2_XSR.cpp", BBMgr_Samsung_GBBM2_XSR::Construct},  // 117
    {0x107, "Datalight FlashFX Tera", "..\\BBMgr_Datalight_FlashFX_Tera.cpp", BBMgr_Datalight_FlashFX_Tera::Construct},  // 118
    {0x10A, "QMP v2.1 Enhance", "..\\BBMgr_QualcommMPF_21_Enhance", BBMgr_QualcommMPF_21::Construct},  // 119; constructs BBMgr_QualcommMPF_21
    {0x10B, "Skip Avaya", "..\\BBMgr_Skip_Avaya", BBMgr_Skip_Avaya::Construct},  // 120
    {0x10E, "Generic MPF IMX27 BBT", "..\\BBMgr_GMPF_NFC_IMX27_BBT.cpp", BBMgr_GMPF_NFC_IMX27_BBT::Construct},  // 121
    {0x113, "RBALGE25", "..\\BBMgr_RBA_LGE25.cpp", BBMgrRBALGE25::Construct},  // 122
    {0xA3, "ADI With HiFFS System", "..\\BBMgr_HiFFS_ADI.cpp", BBMgr_ADI_HiFFS::Construct},  // 123
    {0x116, "Skip With 3 ByteECC", "..\\BBMgr_Skip_With_3ByteECC", BBMgr_Skip::Construct},  // 124
    {0x115, "RBALGE14", "..\\BBMgr_RBA_LGE14.cpp", BBMgrRBALGE14::Construct},  // 125
    {0x117, "Qualcomm V2.1 FlashFXPro 4", "..\\BBMgr_QualcommMPF_21_FlashFX_Pro_4", BBMgr_QualcommMPF_21_FX4::Construct},  // 126
    {0x118, "RBALGE22", "..\\BBMgr_RBA_LGE22.cpp", BBMgrRBALGE22::Construct},  // 127
    {0x119, "Generic MPF NFC IMX28 BBT", "..\\BBMgr_GMPF_NFC_IMX28_BBT.cpp", BBMgr_GMPF_NFC_IMX28_BBT::Construct},  // 128
    {0x11C, "MPF - Davinci", "..\\BBMgr_MPF_DaVinci", BBMgr_MPF_DaVinci::Construct},  // 129
    {0x11B, "Marvell Multiple Partition style", "..\\BBMgr_MarvellMPF", MarvellMPF::Construct},  // 130
    {0xE4, "SKIP OMAP4FX7500", "..\\BBMgr_SKIP_OMAP4FX7500", BBMgr_SKIP_OMAP4FX7500::Construct},  // 131
    {0x100, "Harman Multiple Partition V3 Qoros", "..\\BBMgr_HarmanMPF_V3", BBMgr_QualcommMPF::Construct},  // 132; constructs BBMgr_QualcommMPF
    {0x4B, "BBM ZIMG", "..\\BBMgr_BBM_ZIMG", BBMgr_BBM_ZIMG::Construct},  // 133
    {0x9A, "Humax Multiple Partition style", "..\\BBMgr_HumaxHDRMPF", BBMgr_HumaxHDRMPF::Construct},  // 134
    {0x11A, "UBIFS Multiple Partition Style", "..\\BBMgr_UBIFS", BBMgr_UBIFSMPF::Construct},  // 135
    {0xC1, "BCM Rererved Style", "..\\BBMgr_RBA4BCM.cpp", BBMgrRBA4BCM::Construct},  // 136
    {0xA7, "Harman Multiple Partition V2.1", "..\\BBMgr_HarmanMPF_V21", BBMgr_QualcommMPF::Construct},  // 137; constructs BBMgr_QualcommMPF
    {0x109, "BBM_Visteon", "..\\BBMgr_Visteon", BBMgr_Visteon::Construct},  // 138
    {0x75, "L5000 Multiple Partition style", "..\\BBMgr_L5000_MPF_BBT", BBMgr_L5000_MPF_BBT::Construct},  // 139
    {0x111, "None_IgnoreBB", "..\\BBMgr_None_IgnoreBB", BBMgr_None_IgnoreBB::Construct},  // 140
    {0x114, "BBM_Visteon_UBI", "..\\BBMgr_Visteon_UBI", BBMgr_Visteon_UBI::Construct},  // 141
    {0x110, "Skip SG BBT MPF V2", "..\\BBMgr_Skip_SG_BBT_MPF_V2", BBMgr_Skip_SG_BBT_MPF_V2::Construct},  // 142
    {0x121, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_Xilinx_ECC_BBT", BBMgr_GMPF_Xilinx_ECC_BBT::Construct},  // 143
    {0x123, "Generic MPF NFC BBT ECC", "..\\BBMgr_GMPF_MPC8313_ECC_BBT", BBMgr_GMPF_MPC8313_ECC_BBT::Construct},  // 144
    {0x10D, "Skip SNS", "..\\BBMgr_Skip_SNS", BBMgr_Skip_SNS::Construct},  // 145
    {0x122, "Skip MTK8636", "..\\BBMgr_Skip_MTK8636.cpp", BBMgr_Skip_MTK8636::Construct},  // 146
    {0x11E, "BBM_Reserve_BBT", "..\\BBMgr_Reserve_BBT.cpp", BBMgr_Reserve_BBT::Construct},  // 147
    {0x11F, "BBM Mixed MM2012", "..\\BBMgr_Mixed_MM2012.cpp", BBMgr_Mixed_MM2012::Construct},  // 148
    {0x104, "H4XX UBIFS Style", "..\\BBMgr_H4XX_UBIFS", BBMgr_H4XX_UBIFS::Construct},  // 149
    {0x124, "Harman Multiple Partition v4", "..\\BBMgr_HarmanMPF_V4", BBMgr_QualcommMPF::Construct},  // 150; constructs BBMgr_QualcommMPF
    {0x125, "QMP with Partial OOB Region", "..\\BBMgr_QMP_with_Partial_OOB_Region", BBMgr_QualcommMPF_21::Construct},  // 151; constructs BBMgr_QualcommMPF_21
    {0x127, "Skip With 3ByteSAMECC", "..\\BBMgr_Skip_With_3ByteSAMECC", BBMgr_Skip_With_3ByteSAMECC::Construct},  // 152
    {0x126, "Harman Multiple Partition v4.1", "..\\BBMgr_HarmanMPF_V41", BBMgr_QualcommMPF::Construct},  // 153; constructs BBMgr_QualcommMPF
    {0x128, "MP with MX6 BCH ECC", "..\\BBMgr_MP_with_MX6BCH_ECC", BBMgr_QualcommMPF::Construct},  // 154; constructs BBMgr_QualcommMPF
    {0x12A, "QMP v21 En with BB Limitation", "..\\BBMgr_QMP_v21_En_with_BB_Limitation", BBMgr_QMP_v21_En_with_BB_Limitation::Construct},  // 155
    {0xFD, "HUMAX IP8855E Ubi Style", "..\\BBMgr_IP8850E_MICRON_UBI", BBMgr_IP8855E_MICRON_UBI::Construct},  // 156
    {0x12B, "Skip Bad Blocks with ECC", "..\\BBMgr_SkipWithECC", BBMgr_Skip::Construct},  // 157
    {0x11D, "ST Skip Bad Blocks", "..\\BBMgr_ST_SKIP_BBT", BBMgr_ST_SKIP_BBT::Construct},  // 158
};

const int kNumRows = sizeof kRows / sizeof kRows[0];

// One query function per row.
template <size_t N>
bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** answer) {
  const BBSchemeRow& row = kRows[N];
  return BadBlockMgr::AnswerSchemeQuery(q, answer, row.name, static_cast<u32>(row.id), row.file,
                                        row.ctor);
}

template <size_t... I>
int RegisterRows(std::index_sequence<I...>) {
  static const BadBlockMgr::BB_QUERY_FP queries[] = {&QueryBBScheme<I>...};
  int r = 0;
  for (BadBlockMgr::BB_QUERY_FP q : queries) r = BadBlockMgr::AddBBScheme(q);
  return r;
}

// The registration, run before main; kept in this file so that the linker
// keeps it together with the table.
int _BBDummy = RegisterRows(std::make_index_sequence<kNumRows>());

bool QueryId(BadBlockMgr::BB_QUERY_FP q, int* id) {
  void* a = nullptr;
  if (q == nullptr || !q(BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID, &a)) return false;
  *id = static_cast<int>(reinterpret_cast<uintptr_t>(a));
  return true;
}

void RaiseVia(FlashProgAPI* api, u32 code, u16 line, const char* text) {
  if (api != nullptr)
    api->ErrorRaise(code, line, kFile, text);
  else
    ExcErrorMsg(code, line, kFile, text);
}

}  // namespace

bool BadBlockMgr::AnswerSchemeQuery(BB_SUPPORT_QUERY_E q, void** answer, const char* name,
                                    u32 id, const char* file, BB_CONSTRUCT_FP ctor) {
  switch (q) {
    case BB_SUPPORT_QUERY_NAME:
      *answer = const_cast<char*>(name);
      return true;
    case BB_SUPPORT_QUERY_UNIQUE_ID:
      *answer = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
      return true;
    case BB_SUPPORT_QUERY_FILE_NAME:
      *answer = const_cast<char*>(file);
      return true;
    case BB_SUPPORT_QUERY_CONSTRUCTOR:
      *reinterpret_cast<BB_CONSTRUCT_FP*>(answer) = ctor;
      return true;
  }
  return false;
}

int BadBlockMgr::AddBBScheme(BB_QUERY_FP query) {
  if (iNumBBQEntries >= MAX_BB_SCHEMES) {
    dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n",
              iNumBBQEntries);
    return -1;
  }
  BBQ_Ptrs[iNumBBQEntries++] = query;
  return iNumBBQEntries;
}

int BadBlockMgr::GetAllBBSchemes() {
  const size_t kBufLen = 2048;
  static char text[kBufLen];
  text[0] = '\0';
  TextAppend(text, kBufLen, "Registered Bad Blocking schemes are:\n");
  for (int i = 0; i < iNumBBQEntries; ++i) {
    BB_QUERY_FP q = BBQ_Ptrs[i];
    if (q == nullptr) {
      ExcErrorMsg(32, __LINE__, kFile, "assert failed: fpQuery!=NULL");
      return iNumBBQEntries;
    }
    void* name = nullptr;
    void* id = nullptr;
    void* file = nullptr;
    BB_CONSTRUCT_FP ctor = nullptr;
    if (q(BB_SUPPORT_QUERY_NAME, &name) && q(BB_SUPPORT_QUERY_UNIQUE_ID, &id) &&
        q(BB_SUPPORT_QUERY_FILE_NAME, &file) &&
        q(BB_SUPPORT_QUERY_CONSTRUCTOR, reinterpret_cast<void**>(&ctor))) {
      TextAppend(text, kBufLen, "    %-30s\tID=0x%2X  FileName=%-20s\n",
             name ? static_cast<const char*>(name) : "",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(id)),
             file ? static_cast<const char*>(file) : "");
    } else {
      TextAppend(text, kBufLen, "%s\n", m_err_query_scheme);
    }
    if (strlen(text) >= 1024) {
      dbgprintf("%s", text);
      text[0] = '\0';
    }
  }
  if (text[0] != '\0') dbgprintf("%s", text);
  return iNumBBQEntries;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* setting_name) {
  FlashProgAPI* api = params->flashapi_p;
  // The name is used as given; the texts below are bounded, so a long name
  // is only cut in the error text.
  const char* sf_name = setting_name != nullptr ? setting_name : m_spec_func_BB_type;
  char text[256] = "";

  u32 value = 0;
  if (!api->SpecialFeatureGet(sf_name, &value)) {
    TextAppend(text, sizeof text, "Missing parameter: %s", sf_name);
    RaiseVia(api, 553, __LINE__, text);
    return nullptr;
  }

  BB_QUERY_FP found = nullptr;
  for (int i = 0; i < iNumBBQEntries && found == nullptr; ++i) {
    int id;
    if (QueryId(BBQ_Ptrs[i], &id) && static_cast<u32>(id) == value) found = BBQ_Ptrs[i];
  }
  if (found == nullptr) {
    TextAppend(text, sizeof text, "Unsupported %s ID=0x%2X", sf_name, static_cast<unsigned>(value));
    RaiseVia(api, 553, __LINE__, text);
    return nullptr;
  }

  void* name = nullptr;
  if (!found(BB_SUPPORT_QUERY_NAME, &name) || name == nullptr) {
    RaiseVia(api, 553, __LINE__, m_err_query_scheme);
    return nullptr;
  }
  TextAppend(text, sizeof text, "Bad blocking scheme = %s", static_cast<const char*>(name));
  api->EventLogPost(text);

  BB_CONSTRUCT_FP ctor = nullptr;
  if (found(BB_SUPPORT_QUERY_CONSTRUCTOR, reinterpret_cast<void**>(&ctor)) && ctor != nullptr)
    return ctor(params);
  RaiseVia(api, 553, __LINE__, m_err_construct_scheme);
  return nullptr;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BB_QUERY_FP* out) {
  *out = nullptr;
  for (int i = 0; i < iNumBBQEntries; ++i) {
    int qid;
    if (QueryId(BBQ_Ptrs[i], &qid) && qid == id) {
      *out = BBQ_Ptrs[i];
      return true;
    }
  }
  return false;
}

bool BadBlockMgr::BBSchemeGetName(BB_QUERY_FP query, const char** name) {
  *name = nullptr;
  void* a = nullptr;
  bool ok = query(BB_SUPPORT_QUERY_NAME, &a);
  *name = static_cast<const char*>(a);
  return ok && *name != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(BB_QUERY_FP query, BB_SCHEME_PARAMS* params,
                                   BadBlockMgr** out) {
  BB_CONSTRUCT_FP ctor = nullptr;
  if (!query(BB_SUPPORT_QUERY_CONSTRUCTOR, reinterpret_cast<void**>(&ctor)) || ctor == nullptr)
    return false;
  *out = ctor(params);
  return true;
}
