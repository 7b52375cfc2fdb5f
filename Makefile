# Thin wrapper over CMake and Ninja; `make build`, `make run`, `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

.PHONY: build run test asan-test bench screens fuzz clean

build:
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@$(BUILD)/pay

test: build
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same suite under address and undefined-behaviour sanitizers.
asan-test:
	@cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPAY_SANITIZE=ON -DPAY_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Regenerates the pictures of the screens in README.md from the program itself.
screens: build
	@$(BUILD)/pay_screens --update README.md

# Builds the program and the benchmarks, runs them all and writes the
# report to bench/README.md.
bench: build
	@python3 bench/report.py --build $(BUILD)

# Every fuzzer for FUZZ_SECONDS (clang's libFuzzer); fails on any finding.
FUZZ_SECONDS ?= 60
fuzz:
	@$(MAKE) --no-print-directory -C fuzz run FUZZ_SECONDS=$(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz
