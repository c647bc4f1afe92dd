// The host side of module loading: starts the module's process from its
// descriptor and runs the two-signal handshake with it.
//
//   Load()     start the process, send signal 3 with the host interface, take
//              the algorithm pointer from the reply
//   Destroy()  send signal 4 and wait for its 4-byte answer
//   Unload()   end the module process (also done by the destructor)
//
// A wait for a reply never hangs: when no reply can come (the module process
// ended because an error was raised in it, or it waits itself), the result
// says why. The module is loaded once per process, as on the product: its
// pool and LM_Phapi are per-process state.
#pragma once
#include <string>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

class KVAlgorithm;

namespace sim {

struct LoadResult {
  enum Kind {
    kOk,
    kNoReply,      // the module gave no answer and raised nothing
    kErrorRaised,  // an error raised in the module process ended it
    kBadReply,     // an answer of the wrong size
    kRefused,      // the loader could not run this step
  };
  Kind kind = kOk;
  std::string message;  // empty when kOk
  HostError error{};    // kErrorRaised: what was raised
  bool ok() const { return kind == kOk; }
};

class Host;
class Programmer;

class Loader {
 public:
  // Loads the module into the simulated programmer and hands it the
  // programmer's host.
  explicit Loader(Programmer& prog);
  // The simulated host records an error raised in the module process itself
  // (Host::ProcessErrors); the loader reads it from there.
  explicit Loader(Host& host);
  // Any other host: the loader catches such an error itself.
  explicit Loader(ProgAPI* host);
  ~Loader();
  Loader(const Loader&) = delete;
  Loader& operator=(const Loader&) = delete;

  LoadResult Load();
  LoadResult Destroy();
  void Unload();

  // The algorithm's root view from the handshake; null before it.
  KVAlgorithm* Algorithm() const { return m_alg; }
  rtos::PROCESS Process() const { return m_pid; }

 private:
  LoadResult WaitReply(rtos::SIGSELECT signo, u32 size, union SIGNAL** reply);

  bool RaisedInModule(HostError* err) const;

  ProgAPI* m_host;
  Host* m_sim_host = nullptr;
  bool m_own_handler = false;
  rtos::PROCESS m_pid = 0;
  KVAlgorithm* m_alg = nullptr;
  bool m_raised = false;
  HostError m_error{};
};

}  // namespace sim
