# Quick start:  make run   (install what is missing, build, open the window)
#               make test  (install what is missing, build, run every test)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
ARGS ?= scan --method equal $(HOME)

.PHONY: all deps build run run-cli test test-sanitize test-tsan fuzz screenshots windows test-windows screenshots-windows clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLANE_WERROR=ON

build: deps $(BUILD_DIR)/build.ninja
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/src/gui/quillane

run-cli: build
	$(BUILD_DIR)/src/cli/quillane-cli $(ARGS)

# Windows: quillane.exe, quillane-cli.exe and the test programs, cross-built with MinGW-w64 and
# linked statically, against the Qt that install-deps.sh builds from Debian's sources once;
# make test-windows runs the tests under Wine in a fresh prefix.
WINDOWS_DIR ?= build-windows
WINDOWS_SOURCES = /usr/local/src/quillane-windows
windows:
	@scripts/install-deps.sh --windows
	@qt=$$(scripts/build-qt-windows.sh $(WINDOWS_SOURCES)) && \
	  cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLANE_WERROR=ON \
	  -DCMAKE_TOOLCHAIN_FILE=$$qt/lib/cmake/Qt6/qt.toolchain.cmake \
	  -DQT_CHAINLOAD_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DQUILLANE_BUILD_BENCH=OFF
	@cmake --build $(WINDOWS_DIR) -j $(JOBS)

# Every suite under Wine (the window's on the offscreen platform), then the same-answers check of
# quillane-cli.exe and quillane.exe against the Linux build.
test-windows: windows build
	scripts/run-wine-tests.sh $(WINDOWS_DIR) $(JOBS) -V
	scripts/same-answers.sh $(BUILD_DIR)/src/cli/quillane-cli $(WINDOWS_DIR)/src/cli/quillane-cli.exe \
	  $(WINDOWS_DIR)/src/gui/quillane.exe

# The window on Windows: quillane.exe under Wine on Xvfb after a scan of the demo tree.
screenshots-windows: windows
	python3 scripts/make-demo-tree.py $(WINDOWS_DIR)/demo-tree
	scripts/windows-screenshot.sh $(WINDOWS_DIR) $(WINDOWS_DIR)/demo-tree docs/screenshots/windows-main.png

# The pictures of docs/screenshots: the window after a scan of a demo tree, under Xvfb (one of
# them in German: its dates come from a locale compiled here, not the machine's).
screenshots: build
	python3 scripts/make-demo-tree.py $(BUILD_DIR)/demo-tree
	mkdir -p $(BUILD_DIR)/locale
	localedef -i de_DE -f UTF-8 $(BUILD_DIR)/locale/de_DE.UTF-8 2>/dev/null || true
	LOCPATH=$(BUILD_DIR)/locale QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1400x900x24" \
	  $(BUILD_DIR)/tools/screenshots/quillane-screenshots $(BUILD_DIR)/demo-tree docs/screenshots

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLANE_SANITIZE=ON \
	  -DQUILLANE_WERROR=ON -DQUILLANE_BUILD_BENCH=OFF
	@cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# The whole suite under ThreadSanitizer: the scan worker, the pools and the action run share
# state between threads. Built without the window (Qt's libraries are not instrumented), which is
# also the build that proves the core and the command line need no Qt. strict_memcmp=0: the
# similar-content diff compares long suffixes that differ early, and checking every byte of each
# made single tests run for minutes.
TSAN_DIR ?= build-tsan
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUILLANE_SANITIZE_THREAD=ON \
	  -DQUILLANE_WERROR=ON -DQUILLANE_BUILD_BENCH=OFF -DQUILLANE_GUI=OFF
	@cmake --build $(TSAN_DIR) -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1:strict_memcmp=0 ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS)

# The project reader, then the act command's dry run over read projects, under libFuzzer for
# FUZZ_SECONDS each, starting from the seeds in tests/fuzz.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = project_reader_fuzz act_plan_fuzz
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQUILLANE_FUZZ=ON -DQUILLANE_BUILD_TESTS=OFF -DQUILLANE_BUILD_BENCH=OFF
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	for target in $(FUZZ_TARGETS); do \
	  rm -rf $(FUZZ_DIR)/corpus-$$target && mkdir -p $(FUZZ_DIR)/corpus-$$target && \
	  cp tests/fuzz/corpus/* $(FUZZ_DIR)/corpus-$$target/ && \
	  $(FUZZ_DIR)/tests/fuzz/$$target -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
	    -print_final_stats=1 $(FUZZ_DIR)/corpus-$$target || exit 1; \
	done

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR)
