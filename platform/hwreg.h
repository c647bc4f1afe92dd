// Register handles.
//
// Every register and FPGA-RAM access of the module goes through the one
// installed hw::Bus. A handle, hw::Ptr<T>, holds a 32-bit bus address (never a
// host pointer) and reads like a volatile T*: *p is one read or one write,
// *p |= m is a read followed by a write, p[i] and p + n move by whole elements.
#pragma once
#include "platform/types.h"

namespace hw {

typedef u32 BusAddr;

// The carrier of every bus access. Narrow accesses use big-endian lanes.
class Bus {
 public:
  virtual ~Bus() {}
  virtual u8 rd8(BusAddr a) = 0;
  virtual u16 rd16(BusAddr a) = 0;
  virtual u32 rd32(BusAddr a) = 0;
  virtual void wr8(BusAddr a, u8 v) = 0;
  virtual void wr16(BusAddr a, u16 v) = 0;
  virtual void wr32(BusAddr a, u32 v) = 0;

  // Runs: one call for a loop of 16-bit accesses over a buffer, standing for
  // exactly the accesses of that loop, in its order and with its results. The
  // defaults are those loops; a bus may carry a run faster. Element i of buf
  // is buf[i] when elem_bytes is 1, else the big-endian word at buf + 2i.
  //   WriteRun16:   for each element: wr16(port, element)
  //   CompareRun16: for each element: wr16(value_reg, element), then
  //                 rd16(port); returns the OR of the reads
  //   WriteWords32: for each word i: wr32(a + 4i, the big-endian word at
  //                 src + 4i), a buffer copied into block RAM
  virtual void WriteRun16(BusAddr port, const u8* buf, u32 count, u32 elem_bytes);
  virtual u16 CompareRun16(BusAddr value_reg, BusAddr port, const u8* buf, u32 count, u32 elem_bytes);
  virtual void WriteWords32(BusAddr a, const u8* src, u32 words);
};

// Element i of a run buffer (see Bus).
inline u16 RunElement(const u8* buf, u32 i, u32 elem_bytes) {
  return elem_bytes == 1 ? (u16)buf[i] : (u16)((u16)buf[2 * i] << 8 | buf[2 * i + 1]);
}

// Installs the bus (null uninstalls). An access with no bus installed stops
// the program with a message: it is a set-up error.
void BusInstall(Bus* bus);

namespace detail {
extern Bus* g_bus;
[[noreturn]] void NoBus();
}  // namespace detail

inline Bus& TheBus() {
  if (!detail::g_bus) detail::NoBus();
  return *detail::g_bus;
}

namespace detail {
template <class T> struct Access;
template <> struct Access<u8> {
  static u8 rd(BusAddr a) { return TheBus().rd8(a); }
  static void wr(BusAddr a, u8 v) { TheBus().wr8(a, v); }
};
template <> struct Access<u16> {
  static u16 rd(BusAddr a) { return TheBus().rd16(a); }
  static void wr(BusAddr a, u16 v) { TheBus().wr16(a, v); }
};
template <> struct Access<u32> {
  static u32 rd(BusAddr a) { return TheBus().rd32(a); }
  static void wr(BusAddr a, u32 v) { TheBus().wr32(a, v); }
};
}  // namespace detail

// One-shot reference to a register: converts to T with one read, takes a
// value with one write. It cannot be copied, stored or passed through "...".
template <class T>
class Ref {
 public:
  explicit Ref(BusAddr a) : m_addr(a) {}
  Ref(const Ref&) = delete;
  ~Ref() {}  // non-trivial on purpose: a Ref passed to a varargs call fails to build

  operator T() const { return detail::Access<T>::rd(m_addr); }
  void operator=(T v) const { detail::Access<T>::wr(m_addr, v); }
  void operator=(const Ref& o) const { detail::Access<T>::wr(m_addr, (T)o); }
  void operator|=(T v) const { wr((T)(rd() | v)); }
  void operator&=(T v) const { wr((T)(rd() & v)); }
  void operator^=(T v) const { wr((T)(rd() ^ v)); }
  void operator+=(T v) const { wr((T)(rd() + v)); }
  void operator-=(T v) const { wr((T)(rd() - v)); }
  void operator<<=(unsigned n) const { wr((T)(rd() << n)); }
  void operator>>=(unsigned n) const { wr((T)(rd() >> n)); }

 private:
  T rd() const { return detail::Access<T>::rd(m_addr); }
  void wr(T v) const { detail::Access<T>::wr(m_addr, v); }
  BusAddr m_addr;
};

template <class T>
class Ptr {
 public:
  constexpr Ptr() : m_addr(0) {}
  constexpr explicit Ptr(BusAddr a) : m_addr(a) {}

  Ref<T> operator*() const { return Ref<T>(m_addr); }
  Ref<T> operator[](u32 i) const { return Ref<T>(m_addr + i * (u32)sizeof(T)); }
  Ptr operator+(u32 n) const { return Ptr(m_addr + n * (u32)sizeof(T)); }
  Ptr operator-(u32 n) const { return Ptr(m_addr - n * (u32)sizeof(T)); }
  Ptr& operator+=(u32 n) { m_addr += n * (u32)sizeof(T); return *this; }
  Ptr& operator-=(u32 n) { m_addr -= n * (u32)sizeof(T); return *this; }
  Ptr& operator++() { m_addr += (u32)sizeof(T); return *this; }
  Ptr operator++(int) { Ptr old = *this; m_addr += (u32)sizeof(T); return old; }
  bool operator==(const Ptr& o) const { return m_addr == o.m_addr; }
  bool operator!=(const Ptr& o) const { return m_addr != o.m_addr; }
  constexpr explicit operator bool() const { return m_addr != 0; }
  constexpr BusAddr addr() const { return m_addr; }

 private:
  BusAddr m_addr;
};

template <class T>
constexpr Ptr<T> At(BusAddr a) { return Ptr<T>(a); }

// The runs of Bus on register handles.
inline void WriteRun(Ptr<u16> port, const u8* buf, u32 count, u32 elem_bytes) {
  TheBus().WriteRun16(port.addr(), buf, count, elem_bytes);
}
inline u16 CompareRun(Ptr<u16> value_reg, Ptr<u16> port, const u8* buf, u32 count, u32 elem_bytes) {
  return TheBus().CompareRun16(value_reg.addr(), port.addr(), buf, count, elem_bytes);
}
inline void WriteWords(Ptr<u32> dst, const u8* src, u32 words) { TheBus().WriteWords32(dst.addr(), src, words); }

template <class T, class U>
constexpr Ptr<T> Cast(Ptr<U> p) { return Ptr<T>(p.addr()); }

}  // namespace hw

// The handles that stand for "volatile u8/u16/u32*" register pointers.
typedef hw::Ptr<u8> vu8_p;
typedef hw::Ptr<u16> vu16_p;
typedef hw::Ptr<u32> vu32_p;

static_assert(sizeof(vu32_p) == 4, "a register handle is one 32-bit bus address");
