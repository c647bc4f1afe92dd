#include "include/FlashAlg.h"

// The file argument of this class's "not provided" errors.
static const char kFile[] = "FlashAlg";

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors)
    : FlashAlg(parms, pins, sectors, AlgorithmTypes::ALGO_TYPE_FLASH,
               AlgorithmTypes::PROG_API_TYPE_FLASH) {}

FlashAlg::FlashAlg(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                   AlgorithmTypes::ALGO_TYPE_E type, AlgorithmTypes::PROG_API_TYPE_E api_type)
    : KVAlgorithm(parms, pins, type, api_type), m_FlashProgAPI_p(nullptr), m_DevSectors_p(sectors) {}

FlashAlg::~FlashAlg() {}

void FlashAlg::ProgApiPtrSet(ProgAPI* p) {
  KVAlgorithm::ProgApiPtrSet(p);
  m_FlashProgAPI_p = static_cast<FlashProgAPI*>(p);
}

DEVSECTORS* FlashAlg::GetDevSectors() { return m_DevSectors_p; }

u32 FlashAlg::GetNumSectors() { return m_DevParms_p->num_sectors; }

void FlashAlg::PowerUp() { NotSupported(28, kFile); }
void FlashAlg::PowerDown() { NotSupported(34, kFile); }
bool FlashAlg::IDCheck() { NotSupported(40, kFile); return false; }
int FlashAlg::BlankCheck() { NotSupported(47, kFile); return 2; }
int FlashAlg::Erase() { NotSupported(54, kFile); return 2; }
int FlashAlg::Program() { NotSupported(61, kFile); return 2; }
int FlashAlg::Protect() { NotSupported(68, kFile); return 2; }
int FlashAlg::Verify() { NotSupported(75, kFile); return 2; }
int FlashAlg::Read() { NotSupported(82, kFile); return 2; }
int FlashAlg::EraseBlock(int) { NotSupported(90, kFile); return 0; }
int FlashAlg::ProgramBlock(int) { NotSupported(98, kFile); return 0; }
int FlashAlg::ProtectBlock(int) { NotSupported(106, kFile); return 0; }
int FlashAlg::Function1(void*, int) { NotSupported(115, kFile); return 0; }
int FlashAlg::Function2(void*, int) { NotSupported(124, kFile); return 0; }
int FlashAlg::Function3(void*, int) { NotSupported(133, kFile); return 0; }
int FlashAlg::Op1(void*, int) { NotSupported(142, kFile); return 0; }
int FlashAlg::Op2(void*, int) { NotSupported(151, kFile); return 0; }
int FlashAlg::Op3(void*, int) { NotSupported(160, kFile); return 0; }
