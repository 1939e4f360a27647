#!/usr/bin/env bash
# Installs the build into a prefix of its own and uses it as a host outside this tree would:
# checks what the shared library exports, builds examples/c/convert.c with cc and pkg-config,
# examples/cpp with find_package(Sonabrix) against the shared and the static library, runs each
# on a file sox makes and checks its output with ffprobe; when the Python package was built, it
# imports the installed one.
# Usage: run-install-test.sh <build dir> <source dir> <C compiler>; CFLAGS, CXXFLAGS and LDFLAGS,
# when set, go into the hosts' builds.
set -euo pipefail

build=$1
source=$2
cc=$3
work=$build/install-test
prefix=$work/prefix

fail() {
    echo "install test: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

for file in bin/sonabrix include/sonabrix/sonabrix.h include/sonabrix/cSonabrix.h; do
    [[ -f "$prefix/$file" ]] || fail "$file was not installed"
done
libdir=$(dirname "$(find "$prefix" -name libsonabrix.a)")
for file in libsonabrix.a libsonabrix.so libsonabrix.so.0 pkgconfig/sonabrix.pc \
    cmake/Sonabrix/SonabrixConfig.cmake; do
    [[ -e "$libdir/$file" ]] || fail "$file was not installed in $libdir"
done

# The shared library: its SONAME, and only the C functions and the public C++ API exported,
# each at the library's version.
library=$libdir/libsonabrix.so
soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')
[[ "$soname" == libsonabrix.so.0 ]] || fail "SONAME is '$soname'"
nm -D --defined-only "$library" | awk '{print $3}' >"$work/exports"
grep -v '@@SONABRIX_0\.1$' "$work/exports" | grep -vx 'SONABRIX_0\.1' >"$work/unversioned" || true
[[ ! -s "$work/unversioned" ]] || fail "exported without the version: $(head -3 "$work/unversioned")"
grep -q '^sbx_convert_x@@' "$work/exports" || fail "sbx_convert_x is not exported"
# Every exported C++ name is of a class or function the public headers declare.
c++filt <"$work/exports" | grep -v '^sbx_\|^SONABRIX_' |
    sed -E 's/^(typeinfo name for |typeinfo for |vtable for )//; s/^sonabrix::([A-Za-z_0-9]+).*/\1/' |
    sort -u >"$work/cxx-names"
while read -r name; do
    grep -qw -- "$name" "$prefix"/include/sonabrix/*.h || fail "exports sonabrix::$name"
done <"$work/cxx-names"
grep -qx cSonabrix "$work/cxx-names" || fail "the control's class is not exported"

sox -n -r 44100 -c 2 -b 16 "$work/source.wav" synth 3 sine 440 sine 660
# Runs a host built against the prefix: the source's facts, its progress up to 100 % and the
# output ffprobe reads as IMA ADPCM 22050 Hz mono.
check() {
    local how=$1 program=$2 out=$work/$1.wav
    "$program" "$work/source.wav" "$out" "IMA ADPCM" "22.050 kHz, 4 Bit, Mono" >"$work/$how.log" ||
        fail "the $how host failed: $(cat "$work/$how.log")"
    grep -q '^source: PCM, 44100 Hz, 2 channels, 16 bits, 0:00:03$' "$work/$how.log" ||
        fail "the $how host printed: $(cat "$work/$how.log")"
    grep -q '^progress 100%$' "$work/$how.log" || fail "the $how host showed no progress to 100 %"
    local probed
    probed=$(ffprobe -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 "$out")
    [[ "$probed" == adpcm_ima_wav,22050,1 ]] || fail "the $how host wrote $probed"
    echo "$how host: ok"
}

flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs sonabrix)
# shellcheck disable=SC2086 # the flags are words by design
"$cc" -std=c99 -Wall -Wextra -Wpedantic -Werror ${CFLAGS:-} "$source/examples/c/convert.c" \
    -o "$work/c-convert" $flags -Wl,-rpath,"$libdir" ${LDFLAGS:-}
readelf -d "$work/c-convert" | grep -q 'NEEDED.*libsonabrix.so.0' || fail "the C host does not link libsonabrix.so.0"
check c "$work/c-convert"

for kind in shared static; do
    static=$([[ $kind == static ]] && echo ON || echo OFF)
    cmake -S "$source/examples/cpp" -B "$work/cpp-$kind" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
        -DSONABRIX_EXAMPLE_STATIC="$static" >"$work/cpp-$kind.log"
    cmake --build "$work/cpp-$kind" >>"$work/cpp-$kind.log"
    if readelf -d "$work/cpp-$kind/convert" | grep -q 'NEEDED.*libsonabrix'; then
        [[ $kind == shared ]] || fail "the static C++ host needs libsonabrix.so"
    else
        [[ $kind == static ]] || fail "the shared C++ host does not link libsonabrix.so"
    fi
    check "cpp-$kind" "$work/cpp-$kind/convert"
    # The samples of the same file from its path and from its bytes in memory.
    for from in "$work/source.wav" -; do
        peaks=$("$work/cpp-$kind/peak" "$from" <"$work/source.wav") || fail "peak $from failed"
        [[ "$peaks" == "132300 frames, 2 channels, 44100 Hz; peak: -3.0 dBFS -3.0 dBFS" ]] ||
            fail "the $kind peak host printed for $from: $peaks"
    done
done

package=$(find "$prefix" -path '*/sonabrix/__init__.py')
if [[ -d "$build/python/sonabrix" ]]; then
    [[ -n "$package" ]] || fail "the Python package was built but not installed"
    site=$(dirname "$(dirname "$package")")
    facts=$(cd "$work" && PYTHONPATH="$site" /usr/bin/python3 -c \
        'import sonabrix, sys; print(sonabrix.__file__); print(sonabrix.info(sys.argv[1])["duration"])' \
        "$work/c.wav")
    [[ "$facts" == "$package"$'\n'0:00:03 ]] || fail "the installed Python package printed: $facts"
    for typed in py.typed _sonabrix.pyi; do
        [[ -f "$(dirname "$package")/$typed" ]] || fail "the Python package was installed without $typed"
    done
    echo "Python package: ok"
fi
