# Sourced by the set-up scripts: installs the Debian packages that are absent.
# Usage: need_packages "check:package" ...  where check is a command name or
# an absolute path that the package provides.

deps_install() {
  local missing=("$@")
  echo "Installing missing Debian packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" != 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo="sudo"
    else
      echo "error: not root and no sudo; please install: ${missing[*]}" >&2
      return 1
    fi
  fi
  if ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
     ! $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"; then
    echo "error: could not install: ${missing[*]}" >&2
    return 1
  fi
}

need_packages() {
  local missing=() item check pkg
  for item in "$@"; do
    check=${item%%:*}
    pkg=${item#*:}
    case "$check" in
      /*) [ -e "$check" ] || missing+=("$pkg") ;;
      *) command -v "$check" >/dev/null 2>&1 || missing+=("$pkg") ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  deps_install "${missing[@]}"
}

# Packages of the native build and its tests.
NATIVE_DEPS=(cmake:cmake g++:g++ /usr/src/googletest/CMakeLists.txt:googletest
             /usr/include/benchmark/benchmark.h:libbenchmark-dev
             /usr/include/fec.h:libfec-dev /usr/include/zlib.h:zlib1g-dev)
# Packages of the 32-bit big-endian PowerPC build and its emulator.
PPC_DEPS=(powerpc-linux-gnu-g++:g++-powerpc-linux-gnu qemu-ppc:qemu-user)
# Packages of the fuzz build: Clang and its libFuzzer runtime.
FUZZ_DEPS=(clang++:clang /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a:libclang-rt-14-dev)
