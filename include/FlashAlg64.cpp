#include "include/FlashAlg64.h"

// The file argument of this class's "not provided" errors.
static const char kFile[] = "FlashAlg64";

FlashAlg64::FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORS* sectors,
                       AlgorithmTypes::ALGO_TYPE_E type, AlgorithmTypes::PROG_API_TYPE_E api_type)
    : FlashAlg(parms, pins, sectors, type, api_type) {}

FlashAlg64::FlashAlg64(DEVPARMS* parms, DEVPINS* pins, DEVSECTORGROUPS* groups,
                       DEVPARMS_64* parms64, AlgorithmTypes::ALGO_TYPE_E type,
                       AlgorithmTypes::PROG_API_TYPE_E api_type)
    : FlashAlg(parms, pins, nullptr, type, api_type), Alg64(groups, parms64) {}

FlashAlg64::~FlashAlg64() {}

void FlashAlg64::PowerUp() { NotSupported(27, kFile); }
void FlashAlg64::PowerDown() { NotSupported(33, kFile); }
bool FlashAlg64::IDCheck() { NotSupported(39, kFile); return false; }
int FlashAlg64::BlankCheck() { NotSupported(46, kFile); return 2; }
int FlashAlg64::Erase() { NotSupported(53, kFile); return 2; }
int FlashAlg64::Program(ImagePageInfo&) { NotSupported(60, kFile); return 2; }
int FlashAlg64::Protect() { NotSupported(67, kFile); return 2; }
int FlashAlg64::Verify(ImagePageInfo&) { NotSupported(74, kFile); return 2; }
int FlashAlg64::Read(ImagePageInfo&) { NotSupported(81, kFile); return 2; }
int FlashAlg64::VerifySecProt() { NotSupported(90, kFile); return 2; }
int FlashAlg64::ReadSecProt() { NotSupported(96, kFile); return 2; }
int FlashAlg64::EraseBlock(int) { NotSupported(108, kFile); return 0; }
int FlashAlg64::ProgramBlock(int) { NotSupported(116, kFile); return 0; }
int FlashAlg64::ProtectBlock(int) { NotSupported(124, kFile); return 0; }
int FlashAlg64::Function1(void*, int) { NotSupported(133, kFile); return 0; }
int FlashAlg64::Function2(void*, int) { NotSupported(142, kFile); return 0; }
int FlashAlg64::Function3(void*, int) { NotSupported(151, kFile); return 0; }
int FlashAlg64::Op1(void*, int) { NotSupported(160, kFile); return 0; }
int FlashAlg64::Op2(void*, int) { NotSupported(169, kFile); return 0; }
int FlashAlg64::Op3(void*, int) { NotSupported(178, kFile); return 0; }
