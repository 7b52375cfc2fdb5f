# Thin wrapper over CMake and Ninja; `make run`, `make test`, `make build`.
# Each target first finds the Debian packages it needs (tools/packages.sh):
# run as root it installs them, otherwise it prints the command that would.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WINDOWS_BUILD ?= build-windows
JOBS       ?= $(shell nproc)
CONFIGURE   = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: build run test asan-test bench screens fuzz clean
.PHONY: windows windows-test

# Everything there is to build (the tests and benchmarks where their
# libraries are installed).
build:
	@tools/packages.sh build
	@$(CONFIGURE) -B $(BUILD) -DPAY_TESTS_REQUIRED=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone, then started in this terminal.
run:
	@tools/packages.sh build
	@$(CONFIGURE) -B $(BUILD) -DPAY_TESTS_REQUIRED=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target pay
	@$(BUILD)/pay

test:
	@tools/packages.sh build test
	@$(CONFIGURE) -B $(BUILD) -DPAY_TESTS_REQUIRED=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same suite under address and undefined-behaviour sanitizers.
asan-test:
	@tools/packages.sh build test
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAY_SANITIZE=ON -DPAY_BENCH=OFF \
	  -DPAY_TESTS_REQUIRED=ON >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Regenerates the pictures of the screens in README.md from the program itself.
screens:
	@tools/packages.sh build
	@$(CONFIGURE) -B $(BUILD) -DPAY_TESTS_REQUIRED=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target pay_screens
	@$(BUILD)/pay_screens --update README.md

# Builds the program and the benchmarks, runs them all and writes the
# report to bench/README.md.
bench:
	@tools/packages.sh build bench
	@$(CONFIGURE) -B $(BUILD) -DPAY_TESTS_REQUIRED=OFF >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@python3 bench/report.py --build $(BUILD)

# Every fuzzer for FUZZ_SECONDS (clang's libFuzzer); fails on any finding.
FUZZ_SECONDS ?= 60
fuzz:
	@tools/packages.sh build fuzz
	@CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPAY_FUZZ=ON \
	  -DBUILD_TESTING=OFF -DPAY_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@fuzz/run.sh $(abspath $(FUZZ_BUILD)) $(FUZZ_SECONDS)

# pay.exe and the library for 64-bit Windows, cross-built with mingw-w64
# (cmake/mingw-w64-x86_64.cmake) into WINDOWS_BUILD.
windows:
	@tools/packages.sh build windows
	@cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
	@cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# pay.exe under wine, in a terminal (tmux) and in a window (Xvfb), each
# screen against the scripted console's; nothing is skipped here.
windows-test: windows
	@tools/packages.sh build test windows
	@$(CONFIGURE) -B $(BUILD) -DPAY_TESTS_REQUIRED=ON >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target wine_console_test
	@PAY_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) PAY_WINE_TESTS_REQUIRED=1 $(BUILD)/wine_console_test

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
	rm -rf $(WINDOWS_BUILD)
