# Thin wrapper over CMake and Ninja; `make run`, `make test`, `make build`.
# Each target first finds the Debian packages it needs (tools/packages.sh):
# run as root it installs them, otherwise it prints the command that would.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
WINDOWS_BUILD ?= build-windows
WINDOWS_PACKAGE_BUILD ?= build-windows-package
WEB_BUILD  ?= build-web
ARM64_BUILD ?= build-arm64
JOBS       ?= $(shell nproc)
RELEASE     = -DCMAKE_BUILD_TYPE=RelWithDebInfo

# $(call CONFIGURE_AND_BUILD,folder,CMake options[,targets[,environment]]):
# configures the folder (quietly, the environment given to CMake alone),
# then builds it: whole, or only the targets named.
define CONFIGURE_AND_BUILD
@$(4) cmake -S . -B $(1) -G Ninja $(2) >/dev/null
@cmake --build $(1) -j $(JOBS)$(if $(3), --target $(3))
endef

.PHONY: build run test asan-test bench screens fuzz clean
.PHONY: windows windows-test windows-package web web-test web-bench browser-check format format-check package package-test
.PHONY: readme-test arm64

# Everything there is to build (the tests and benchmarks where their
# libraries are installed).
build:
	@tools/packages.sh build
	$(call CONFIGURE_AND_BUILD,$(BUILD),$(RELEASE) -DPAY_TESTS_REQUIRED=OFF)

# The program alone, then started in this terminal. Ctrl-C ends the
# program with 255, its own way out, which make takes quietly; any other
# failure (no terminal, say) is make's error as usual.
run:
	@tools/packages.sh build
	$(call CONFIGURE_AND_BUILD,$(BUILD),$(RELEASE) -DPAY_TESTS_REQUIRED=OFF,pay)
	@$(BUILD)/pay || [ $$? -eq 255 ]

test:
	@tools/packages.sh build test
	$(call CONFIGURE_AND_BUILD,$(BUILD),$(RELEASE) -DPAY_TESTS_REQUIRED=ON)
	@ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The same suite under address and undefined-behaviour sanitizers.
asan-test:
	@tools/packages.sh build test
	$(call CONFIGURE_AND_BUILD,$(ASAN_BUILD),-DCMAKE_BUILD_TYPE=Debug -DPAY_SANITIZE=ON -DPAY_BENCH=OFF \
	  -DPAY_TESTS_REQUIRED=ON)
	@ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# Regenerates the pictures of the screens in docs/screens.md from the program itself.
screens:
	@tools/packages.sh build
	$(call CONFIGURE_AND_BUILD,$(BUILD),$(RELEASE) -DPAY_TESTS_REQUIRED=OFF,pay_screens)
	@$(BUILD)/pay_screens --update docs/screens.md

# Builds the program and the benchmarks, runs them all and writes the
# report to bench/README.md.
bench:
	@tools/packages.sh build bench
	$(call CONFIGURE_AND_BUILD,$(BUILD),$(RELEASE) -DPAY_TESTS_REQUIRED=OFF)
	@if [ -f $(WEB_BUILD)/pay.wasm ]; then $(MAKE) --no-print-directory web-bench; fi
	@python3 bench/report.py --build $(BUILD)

# The web page's budget (size, first screen, idle CPU) in headless
# chromium, written to bench/WEB.md.
web-bench: web
	@tools/packages.sh build web
	@cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	@node bench/web_budget.mjs $(WEB_BUILD) bench/WEB.md

# Every fuzzer for FUZZ_SECONDS (clang's libFuzzer), or one for a time of
# its own (FUZZ_OWN_SECONDS=term_input=600); fails on any finding.
FUZZ_SECONDS ?= 60
fuzz:
	@tools/packages.sh build fuzz
	$(call CONFIGURE_AND_BUILD,$(FUZZ_BUILD),$(RELEASE) -DPAY_FUZZ=ON \
	  -DBUILD_TESTING=OFF -DPAY_BENCH=OFF,,CXX=clang++)
	@fuzz/run.sh $(abspath $(FUZZ_BUILD)) $(FUZZ_SECONDS) $(FUZZ_OWN_SECONDS)

# pay.exe and the library for 64-bit Windows, cross-built with mingw-w64
# (cmake/mingw-w64-x86_64.cmake) into WINDOWS_BUILD.
windows:
	@tools/packages.sh build windows
	$(call CONFIGURE_AND_BUILD,$(WINDOWS_BUILD),$(RELEASE) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)

# The project cross-built for 64-bit ARM Linux with Debian's cross compiler
# (cmake/aarch64-linux-gnu.cmake) into ARM64_BUILD, against arm64's own
# libraries from Debian's multiarch, and its whole test suite run there
# under qemu's user-mode emulator (tools/qemu_binfmt.sh has the kernel run
# the arm64 programs the tests start through it too). One case cannot run
# there: SIGRTMAX in TerminalE2E.SignalsPutTheTerminalBack, which qemu keeps
# for itself; the test names it and is reported skipped. The soak test
# checks the heap there but not the resident size, which is qemu's.
arm64:
	@tools/packages.sh build test arm64
	@tools/qemu_binfmt.sh
	$(call CONFIGURE_AND_BUILD,$(ARM64_BUILD),$(RELEASE) -DPAY_TESTS_REQUIRED=ON -DPAY_BENCH=OFF \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake)
	@ctest --test-dir $(ARM64_BUILD) --output-on-failure -j $(JOBS)

# pay.exe and the kit a Windows program builds against with mingw-w64
# (headers, static libraries, a CMake package with ttt5::ttt5 and
# ttt5::windows, the toolchain file, the examples) in one zip with
# README-windows.txt, in WINDOWS_PACKAGE_BUILD
# (pay-VERSION-windows-x86_64.zip, and the folder it holds).
windows-package: windows
	@cmake -DBUILD_DIR=$(abspath $(WINDOWS_BUILD)) -DSOURCE_DIR=$(CURDIR) \
	  -DOUT_DIR=$(abspath $(WINDOWS_PACKAGE_BUILD)) -P cmake/windows_package.cmake

# The program as a web page: WEB_BUILD/site holds the page's files alone,
# for any static host (python3 -m http.server -d build-web/site, say), and
# WEB_BUILD/pay.html the whole page in one file, to open from disk.
web:
	@tools/packages.sh build web
	$(call CONFIGURE_AND_BUILD,$(WEB_BUILD),-DCMAKE_BUILD_TYPE=Release,,emcmake)

# The page in the system's headless chromium, played screen by screen
# against the scripted console's screens of the same session (web_screens);
# and the library's string, number and field tests built for the web, run
# there too.
web-test: web
	@tools/packages.sh build test web
	@cmake --build $(WEB_BUILD) -j $(JOBS) --target web_tests
	$(call CONFIGURE_AND_BUILD,$(BUILD),$(RELEASE) -DPAY_TESTS_REQUIRED=ON,web_screens)
	@cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	@PAY_WEB_BUILD=$(abspath $(WEB_BUILD)) PAY_WEB_SCREENS=$(abspath $(BUILD))/web_screens \
	  node --test tests/web/web_test.mjs

# The page in Firefox ESR and WebKitGTK, and typed into under the keyboard
# layouts us, de, fr and us(intl) in chromium, Firefox and WebKitGTK on Xvfb
# (tools/browsers/browser_check.mjs; BROWSERS=firefox|webkit|layouts|chromium
# for some of it). A check by hand, not run by CI: it needs big packages.
browser-check: web
	@tools/packages.sh build test web browsers
	$(call CONFIGURE_AND_BUILD,$(BUILD),$(RELEASE) -DPAY_TESTS_REQUIRED=ON,web_screens)
	@cd tools/browsers && npm ci --no-audit --no-fund --loglevel=error
	@PAY_WEB_BUILD=$(abspath $(WEB_BUILD)) PAY_WEB_SCREENS=$(abspath $(BUILD))/web_screens \
	  node tools/browsers/browser_check.mjs $(BROWSERS)

# The kit (the Windows build installed and packed as windows-package
# packs it) built against by the examples and by a project that adds the
# library as a subdirectory (ctest in WINDOWS_BUILD); then pay.exe under
# wine, in a terminal (tmux) and in a window (Xvfb), each screen against
# the scripted console's, and the kit's ask_number in a terminal; nothing
# is skipped here.
windows-test: windows
	@tools/packages.sh build test windows
	@ctest --test-dir $(WINDOWS_BUILD) --output-on-failure
	$(call CONFIGURE_AND_BUILD,$(BUILD),$(RELEASE) -DPAY_TESTS_REQUIRED=ON,wine_console_test)
	@PAY_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) PAY_WINE_TESTS_REQUIRED=1 $(BUILD)/tests/wine_console_test

# The Debian packages (debian/, built by dpkg-buildpackage in
# tools/package.sh) into PACKAGE_BUILD: pay with its manual page; the
# runtime libraries libttt5-1, libttt5-terminal1 and libttt5-script1; and
# libttt5-dev (headers, static libraries, links, CMake and pkg-config
# files). lintian checks them all and fails the target on any error or
# warning. ARCH=arm64 cross-builds arm64's (into build-package-arm64, with
# make arm64's cross compiler and libraries). package-test (as root, this
# machine's architecture only) installs them with apt-get into a clean
# Debian root made by debootstrap, runs the program there to its first
# question and builds the examples against the installed library.
NATIVE_ARCH := $(shell dpkg --print-architecture 2>/dev/null)
ARCH ?= $(NATIVE_ARCH)
CROSS_ARCH = $(filter-out $(NATIVE_ARCH),$(ARCH))
PACKAGE_BUILD ?= build-package$(if $(CROSS_ARCH),-$(CROSS_ARCH))
package:
	@tools/packages.sh build package $(CROSS_ARCH)
	@JOBS=$(JOBS) ARCH=$(ARCH) tools/package.sh $(PACKAGE_BUILD)

package-test: package
	@$(if $(CROSS_ARCH),echo "package-test installs only this machine's own packages: not $(ARCH)'s" >&2; exit 2)
	@tools/package_test.sh $(PACKAGE_BUILD)

# The README's first commands followed as a newcomer would, as root on a
# bare Debian (a minbase root made by debootstrap in README_BUILD): from
# installing make and git to make test.
README_BUILD ?= build-readme
readme-test:
	@tools/packages.sh readme
	@tools/readme_test.sh $(README_BUILD)

# Every C++ file in the style of .clang-format: rewritten, or only checked
# (CI), failing on the first file that differs.
CXX_FILES = git ls-files '*.cpp' '*.h' '*.c'
format:
	@tools/packages.sh style
	@$(CXX_FILES) | xargs clang-format -i

format-check:
	@tools/packages.sh style
	@$(CXX_FILES) | xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
	rm -rf $(WINDOWS_BUILD) $(WINDOWS_PACKAGE_BUILD) $(WEB_BUILD) $(PACKAGE_BUILD) $(README_BUILD)
	rm -rf $(ARM64_BUILD) build-package-arm64
