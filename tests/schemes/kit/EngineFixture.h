// The engine on the simulated programmer: a sim::Programmer built from a
// test's Config, LM_Phapi registered on its host, and a StdNand created in
// the pool from a test's own copy of the device records (constructor 2, or
// 3 / 4 when the test gives an OTP description or a die table).
//
// Set cfg and rec before Start(); every host call of an operation goes
// through Run(), which reports a raised error as the host saw it. TearDown
// destroys the engine the way the host does and ends the host's job, and
// checks that the pool is empty and no host memory leaked.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/StdNand.h"
#include "frame/DeviceDef.h"
#include "sim/Config.h"
#include "sim/Programmer.h"

namespace enginetest {

// A modifiable copy of this build's device records.
struct Records {
  DEVPARMS parms = devdef::_parms;
  std::vector<DEVPINS> pins{devdef::_pins, devdef::_pins + devdef::kNumPins};
  StdNandParamsPins params = devdef::alg_params;
  NAND_OTP_Info* otp = nullptr;  // given: constructor 3 (4 with dies)
  NandDieInfo* dies = nullptr;   // given: constructor 4
  DEVSECTORS* sects = nullptr;   // null: this build's layout
};

class EngineTest : public ::testing::Test {
 protected:
  EngineTest();
  void TearDown() override;

  // Builds the programmer, registers its host and creates the engine.
  void Start();
  // Start() up to the host registration; the test creates the engine.
  void StartHost();
  // Creates the engine from rec with the constructor rec calls for.
  StdNand* Create();
  // Destroys the engine as the host does (AlgorithmDestruct).
  void Destroy();
  // Destroys the engine, ends the job and drops the programmer (checking
  // the pool and host memory as TearDown does); Start() may follow.
  void Stop();

  // Runs fn as the host's operation op.
  sim::OpResult Run(const std::function<int()>& fn,
                    AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::DEV_OP_NONE);
  sim::OpResult Initialize();

  sim::Host& host() { return m_prog->GetHost(); }
  sim::Programmer& prog() { return *m_prog; }
  KVAlgorithm* view() { return static_cast<FlashAlg*>(eng); }

  void Set(const std::string& name, u32 value) { cfg.host.settings[name] = value; }
  const std::vector<std::string>& EventLog() { return host().EventLog(); }
  static int PoolLive();

  sim::Config cfg;  // "Bad block handling type" = 1, four sockets, standard FPGA
  Records rec;
  StdNand* eng = nullptr;
  std::unique_ptr<sim::Programmer> m_prog;
};

// The error a result carries, as "code text" ("553 No enough ..."); "" when none.
std::string ErrorOf(const sim::OpResult& r);

// Index of the first debug text at or after from that contains text; -1 when none.
int DebugIndex(const std::string& text, int from = 0);

}  // namespace enginetest

// White-box access to the engine's members: StdNandPeek::m_X(eng) is a
// reference to eng->m_X. Add members as tests need them.
struct StdNandPeek {
#define PEEK(member) \
  static auto& member(StdNand* e) { return e->member; }
  PEEK(m_bb_mgr_p)
  PEEK(m_nand_api_p)
  PEEK(m_BlkBadMax)
  PEEK(m_BadBlkmarkOffset)
  PEEK(m_BBMarkCompMask)
  PEEK(m_DefBBMarkCompMask)
  PEEK(m_VerifyStride)
  PEEK(m_bVerifyAfterProg)
  PEEK(m_bHardwareEcc)
  PEEK(m_NumExtraIds)
  PEEK(m_ExtraIds)
  PEEK(m_ReadyBit)
  PEEK(m_uSdelayBusyPoll)
  PEEK(m_bCeSwitch)
  PEEK(m_pinALE)
  PEEK(m_pinCLE)
  PEEK(m_pinSE)
  PEEK(m_pinWE)
  PEEK(m_pinOE)
  PEEK(m_BBMarkStyle)
  PEEK(m_ErrBitsPerChip)
  PEEK(m_ErrBitsPerPage)
  PEEK(m_bCheckImageBBMark)
  PEEK(m_bFill00InitialBB)
  PEEK(m_DieInfo_p)
  PEEK(m_OtpInfo_p)
  PEEK(m_MarkBadBuf)
  PEEK(m_PageBytes)
  PEEK(m_DataRegs)
  PEEK(m_ChipEccState)
  PEEK(m_pErrorBitsAllowLeftPerChip)
#undef PEEK
};
