# Thin wrapper over the CMake presets.
.PHONY: demo test deps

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
