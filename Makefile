# Thin wrapper over the CMake presets.
.PHONY: demo test bench deps

deps:
	@scripts/install-deps

demo: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	build/release/bin/sonabrix demo

test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug
	ctest --preset debug

# Every Google Benchmark executable of the release build, one after the other.
bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	@set -e; for b in build/release/bin/bench_*; do \
		[ -x "$$b" ] || { echo "bench: no benchmark executables in build/release/bin" >&2; exit 1; }; \
		echo "== $$b"; "$$b"; \
	done
