# Thin wrapper over the CMake presets.
.PHONY: demo test bench deps fuzz fuzz-smoke

deps:
	@scripts/install-deps

demo: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	build/release/bin/sonabrix demo

# The debug suite, then the whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the tests that start threads under ThreadSanitizer.
test: deps
	cmake --preset debug >/dev/null
	cmake --build --preset debug
	ctest --preset debug
	cmake --preset asan >/dev/null
	cmake --build --preset asan
	ctest --preset asan
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan
	ctest --preset tsan

# Every Google Benchmark executable of the release build, one after the other.
bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release
	@set -e; for b in build/release/bin/bench_*; do \
		[ -x "$$b" ] || { echo "bench: no benchmark executables in build/release/bin" >&2; exit 1; }; \
		echo "== $$b"; "$$b"; \
	done

# The libFuzzer targets in build/fuzz, each run for FUZZ_SECONDS (120 by default); the figures
# go to docs/robustness.md.
fuzz:
	@scripts/install-deps fuzz
	scripts/fuzz

# Every libFuzzer target for a short fixed time (FUZZ_SECONDS, 45 by default) from its seeds: the
# CI's check that the fuzz build compiles and that no target's property breaks on its way in.
fuzz-smoke:
	@scripts/install-deps fuzz
	scripts/fuzz --smoke
