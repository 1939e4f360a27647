#!/usr/bin/env bash
# Installs the build into a prefix of its own, then builds and runs the host in host/ against
# that prefix twice: through find_package(Sonabrix) and through pkg-config's sonabrix.pc.
# Usage: run-install-test.sh <build dir> <source dir> <C++ compiler>; CXXFLAGS and LDFLAGS, when
# set, go into both hosts' builds.
set -euo pipefail

build=$1
source=$2
cxx=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
work=$build/install-test
prefix=$work/prefix

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

# The host prints the time text of 3661 s, the picture's size and Init's result.
expected=$(printf '1:01:01\n%s\n0' "$(stat -c %s "$source/resources/control.png")")

check() {
    local how=$1 program=$2 actual
    actual=$("$program")
    if [[ "$actual" != "$expected" ]]; then
        echo "$how host printed:" >&2
        echo "$actual" >&2
        echo "expected:" >&2
        echo "$expected" >&2
        exit 1
    fi
    echo "$how host: ok"
}

cmake -S "$here/host" -B "$work/cmake-host" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake-host.log"
cmake --build "$work/cmake-host"
check "CMake package" "$work/cmake-host/host"

pc_dir=$(dirname "$(find "$prefix" -name sonabrix.pc)")
flags=$(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs sonabrix)
# shellcheck disable=SC2086 # the flags are words by design
"$cxx" -std=c++20 ${CXXFLAGS:-} "$here/host/main.cpp" -o "$work/pkg-config-host" $flags ${LDFLAGS:-}
check "pkg-config" "$work/pkg-config-host"
