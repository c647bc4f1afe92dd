// Fixed-width basic types used throughout the module.
#pragma once
#include <cstdint>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t s8;
typedef int16_t s16;
typedef int32_t s32;
typedef int64_t s64;

#define PRINTF_LIKE(fmt_idx, arg_idx) __attribute__((format(printf, fmt_idx, arg_idx)))

// Asks the compiler to prove a static is constant-initialised, so that other
// files' static initialisers may use it whatever the order.
#if defined(__clang__)
#define NAND_CONSTINIT [[clang::require_constant_initialization]]
#elif defined(__GNUC__)
#define NAND_CONSTINIT __constinit
#else
#define NAND_CONSTINIT
#endif
