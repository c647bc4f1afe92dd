// The module's entry: its process, the handshake with the host, and the
// records the load-module format and the host read from the module image.
//
// Handshake (words are 32 bits on the target, word 0 the signal number):
//   host -> module  signal 3 { ProgAPI* }        the host interface
//   module -> host  signal 3 { KVAlgorithm* }    the algorithm's root view
//   host -> module  signal 4                     destroy the algorithm
//   module -> host  signal 4 (4 bytes)           done
// The module answers signal 3 only once, and only when it could create the
// algorithm; every signal 4 is answered.
#pragma once
#include <cstddef>
#include <cstdint>

#include "frame/KVAlgorithm.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "platform/types.h"

const rtos::SIGSELECT ALG_CONNECT_SIG = 3;
const rtos::SIGSELECT ALG_DESTROY_SIG = 4;

// Signal 3 from the host.
struct ALG_CONNECT_REQ {
  rtos::SIGSELECT sig_no;
  ProgAPI* api;
};

// Signal 3 back to the host.
struct ALG_CONNECT_RSP {
  rtos::SIGSELECT sig_no;
  KVAlgorithm* alg;
};

union SIGNAL {
  rtos::SIGSELECT sig_no;
  ALG_CONNECT_REQ connect_req;
  ALG_CONNECT_RSP connect_rsp;
};

// The answer to signal 4 carries nothing but its number.
const u32 ALG_DESTROY_RSP_SIZE = sizeof(rtos::SIGSELECT);

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ALG_CONNECT_REQ) == 8 && sizeof(ALG_CONNECT_RSP) == 8,
              "the handshake signals are two 32-bit words on the target");
#endif

// Process entry: runs LmAlgInit, which never returns.
void lm_alg_main();
void LmAlgInit();
// Builds this build's engine in the buffer pool; null when that fails.
KVAlgorithm* AlgoCreate();

// The module's one process, as the loader starts it.
struct LM_PROCESS_DESC {
  const char* name;
  void (*entry)();
  u32 stack_size;
  u32 priority;
};
extern const LM_PROCESS_DESC lm_process;

// Load-module configuration record (section "lm_configuration").
struct LM_CONFIGURATION {
  u32 magic;            // 0x2BAD4ADA
  u32 text_area_size;   // 0x1000
  u32 text_length;      // bytes of text in the area
  u32 rsvd_0c[2];
  const void* self;     // the record's own address
  u32 rsvd_18[3];
  char name[32];        // "OSE load module", zero-padded
  char text[0x1000];    // key=value lines, zero-filled
};
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(LM_CONFIGURATION, self) == 20 && offsetof(LM_CONFIGURATION, name) == 36 &&
                  offsetof(LM_CONFIGURATION, text) == 68,
              "load-module header layout");
static_assert(sizeof(LM_CONFIGURATION) == 68 + 0x1000, "load-module header is 68 bytes");
#endif

// Algorithm signature record (section "algo_signature"), read by the host.
struct ALGO_SIGNATURE {
  char banner[40];   // zero-padded
  char text[1012];   // five lines, no final line feed, zero-filled
};
static_assert(sizeof(ALGO_SIGNATURE) == 1052, "the signature record is 1052 bytes");

// The records sit in sections named after them; an ELF section's own symbol
// takes that name, so the objects live in a namespace (mangled symbols) and
// are brought to global scope by name.
namespace lm_image {
extern const LM_CONFIGURATION lm_configuration;
extern const ALGO_SIGNATURE algo_signature;
}  // namespace lm_image
using lm_image::lm_configuration;
using lm_image::algo_signature;
