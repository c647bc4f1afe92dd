/*
 * Starts the module process and talks to it in request and reply signals, turning each outcome
 * into a LoadResult. Load and Destroy both allocate a signal, send it to m_pid and hand the wait
 * to WaitReply, which checks the answer's size or, when none comes, asks RaisedInModule why.
 * m_sim_host decides where a raised error is looked up: in the simulated host's list, or in
 * m_raised and m_error, filled by a handler that Load installs. Load has to come first, since the
 * other steps work on the m_pid it sets.
 */
#include "sim/Loader.h"

#include <exception>

#include "frame/LmAlgMain.h"
#include "sim/Host.h"
#include "sim/Programmer.h"
#include "sim/Rtos.h"

namespace sim {
namespace {

bool s_loaded = false;  // the module image is loaded once per process

LoadResult Fail(LoadResult::Kind kind, const std::string& message) {
  LoadResult r;
  r.kind = kind;
  r.message = message;
  return r;
}

}  // namespace

Loader::Loader(Programmer& prog) : Loader(prog.GetHost()) {}

Loader::Loader(Host& host) : m_host(&host), m_sim_host(&host) {}

Loader::Loader(ProgAPI* host) : m_host(host) {}

Loader::~Loader() {
  Unload();
  if (m_own_handler) SetProcessExceptionHandler(nullptr);
}

// s_loaded is set before the handshake and not cleared again here, so a second Load is refused
// even after Unload or after a handshake that failed, and even from another Loader.
LoadResult Loader::Load() {
  if (m_pid != 0 || s_loaded)
    return Fail(LoadResult::kRefused, "the module is already loaded in this process");
  if (!m_host) return Fail(LoadResult::kRefused, "no host interface to hand over");
  s_loaded = true;

  // An error the host raises inside the module process ends that process;
  // keep it so that the wait for the reply can report it.
  if (!m_sim_host) {
    m_own_handler = true;
    SetProcessExceptionHandler([this](std::exception_ptr e, const std::string&) {
      try {
        std::rethrow_exception(e);
      } catch (const HostError& err) {
        m_raised = true;
        m_error = err;
        return true;
      } catch (...) {
        return false;
      }
    });
  }

  m_pid = StartProcess(lm_process.name, lm_process.entry, lm_process.stack_size,
                       lm_process.priority);

  SIGNAL* sig = rtos::Alloc(sizeof(ALG_CONNECT_REQ), ALG_CONNECT_SIG);
  sig->connect_req.api = m_host;
  rtos::Send(&sig, m_pid);

  SIGNAL* reply = nullptr;
  LoadResult r = WaitReply(ALG_CONNECT_SIG, sizeof(ALG_CONNECT_RSP), &reply);
  // m_alg is taken only after WaitReply has confirmed the reply's size; a reply of the wrong size
  // is still freed below.
  if (r.ok()) m_alg = reply->connect_rsp.alg;
  if (reply) rtos::FreeBuf(&reply);
  return r;
}

LoadResult Loader::Destroy() {
  if (m_pid == 0) return Fail(LoadResult::kRefused, "the module is not loaded");
  // m_pid keeps its value after the process ends, so a nonzero m_pid alone does not prove that
  // there is a process left to answer.
  if (StateOf(m_pid) == ProcState::Ended)
    return Fail(LoadResult::kRefused, "the module process has ended");
  SIGNAL* sig = rtos::Alloc(sizeof(rtos::SIGSELECT), ALG_DESTROY_SIG);
  rtos::Send(&sig, m_pid);
  SIGNAL* reply = nullptr;
  LoadResult r = WaitReply(ALG_DESTROY_SIG, ALG_DESTROY_RSP_SIZE, &reply);
  if (reply) rtos::FreeBuf(&reply);
  if (r.ok()) m_alg = nullptr;
  return r;
}

void Loader::Unload() {
  if (m_pid != 0 && StateOf(m_pid) != ProcState::Ended) Kill(m_pid);
  m_alg = nullptr;
}

bool Loader::RaisedInModule(HostError* err) const {
  if (m_sim_host) {
    // Errors are matched by process name, and the first one recorded for the module wins; err is
    // left untouched when there is none.
    for (const ProcessError& pe : m_sim_host->ProcessErrors()) {
      if (pe.process == lm_process.name) {
        *err = pe.error;
        return true;
      }
    }
    return false;
  }
  if (m_raised) *err = m_error;
  return m_raised;
}

LoadResult Loader::WaitReply(rtos::SIGSELECT signo, u32 size, SIGNAL** reply) {
  // The selection list is a count followed by that many signal numbers, here just the one awaited.
  const rtos::SIGSELECT sel[] = {1, signo};
  *reply = rtos::Receive(sel);
  if (!*reply) {
    HostError err{};
    if (RaisedInModule(&err)) {
      LoadResult r = Fail(LoadResult::kErrorRaised,
                          err.has_text ? err.text
                                       : "error " + std::to_string(err.code) + " at " + err.file +
                                             " line " + std::to_string(err.line));
      r.error = err;
      return r;
    }
    return Fail(LoadResult::kNoReply, "no reply to signal " + std::to_string(signo));
  }
  u32 got = rtos::SigSize(reply);
  if (got != size)
    return Fail(LoadResult::kBadReply, "signal " + std::to_string(signo) + " answered with " +
                                           std::to_string(got) + " bytes, not " +
                                           std::to_string(size));
  return LoadResult();
}

}  // namespace sim
