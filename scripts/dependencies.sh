#!/usr/bin/env bash
# Installs the Debian packages that building and testing chatmind need, when
# any is missing. Sourced by the other scripts; run as root to install.
# The Python package builds and is tested with Debian's own Python tools.
chatmind_packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev libedit-dev pkgconf python3
  libboost-dev nlohmann-json3-dev libhiredis-dev
  python3-pytest python3-setuptools python3-wheel python3-venv python3-pip)
# The Node.js package is built and tested with Node.js and npm: Debian's
# nodejs and npm, unless the machine has a node and an npm of its own.
command -v node >/dev/null && command -v npm >/dev/null || chatmind_packages+=(nodejs npm)
# The chat page of chatmind serve is tested in a headless Chromium.
chatmind_browser_packages=(chromium chromium-driver python3-selenium)
# The tests also build the Windows library and run it under Wine, the 32-bit
# library under the 32-bit Wine loader of the i386 architecture.
chatmind_windows_packages=(g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 wine32:i386)
# Fuzzing needs clang and its libFuzzer runtime.
chatmind_fuzz_packages=(clang-14 libclang-rt-14-dev)
# Replicas of chatmind serve share a Redis; their tests and benchmark start
# their own, and put nginx in front of the replicas as the load balancer.
chatmind_replica_packages=(redis-server nginx-light)
# The benchmark of chatmind serve loads it with wrk and measures nginx beside
# it, as the ceiling of HTTP on the same machine.
chatmind_bench_packages=(wrk "${chatmind_replica_packages[@]}")

# Usage: chatmind_install_dependencies PACKAGE...; a PACKAGE:ARCH of another
# architecture has that architecture added to dpkg first.
chatmind_install_dependencies() {
  local missing=() architectures=() package architecture
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  for package in "${missing[@]}"; do
    [[ "$package" == *:* ]] || continue
    architecture="${package#*:}"
    [ "$architecture" = "$(dpkg --print-architecture)" ] ||
      dpkg --print-foreign-architectures | grep -qx "$architecture" ||
      architectures+=("$architecture")
  done
  if [ "$(id -u)" -ne 0 ]; then
    echo "chatmind needs these packages: ${missing[*]}" >&2
    for architecture in "${architectures[@]}"; do
      echo "enable their architecture with: sudo dpkg --add-architecture $architecture" >&2
    done
    echo "install them with: sudo apt-get update && sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
  for architecture in "${architectures[@]}"; do
    echo "Adding the $architecture architecture" >&2
    dpkg --add-architecture "$architecture" || return 1
  done
  echo "Installing ${missing[*]}" >&2
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
    --no-install-recommends "${missing[@]}" >&2
}

# chatmind_build ROOT [BUILD_DIR [CMAKE_OPTION...]]: a Release build, in
# ROOT/build unless told otherwise.
chatmind_build() {
  local build="${2:-$1/build}"
  cmake -S "$1" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "${@:3}" >/dev/null &&
    cmake --build "$build"
}

# chatmind_build_program ROOT: only the chatmind program and its bundled
# mind, in ROOT/build, which keeps the options a full build gave it.
chatmind_build_program() {
  [ -f "$1/build/CMakeCache.txt" ] ||
    cmake -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$1/build" --target chatmind_tool
}
