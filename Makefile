# Front door for building, running and testing Velmora on Debian 12.
#   make run      install what the program needs, build it, start it
#   make test     install what is missing, build everything, run every test
#   make bench    build and run the benchmarks
#   make install  the program into PREFIX (default /usr/local); make uninstall
#                 removes exactly what it put there
#   make package  a Debian package in $(BUILD)/package
#   make test-sanitize  every test again under AddressSanitizer and UBSan, and a
#                 long random-input run on the window
#   make test-thread    the solver's tests under ThreadSanitizer
#   make fuzz     each fuzz target for FUZZ_SECONDS (default 60)
#   make soak     random real input to the window under AddressSanitizer for
#                 SOAK_SECONDS (default 3600); not part of CI

SHELL    := /bin/bash
BUILD    ?= build
JOBS     ?= $(shell nproc)
PREFIX   ?= /usr/local
# What building and running the program needs, and what everything else
# (tests, benchmarks, fuzzing, the package) needs on top.
RUN_PACKAGES  := $(shell sed -e 's/\#.*//' packages-run.txt)
TEST_PACKAGES := $(shell sed -e 's/\#.*//' packages-test.txt)
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
# Each install records what it put in place under its own prefix, so installs
# into several prefixes (one with sudo, one without) each uninstall on their own.
RECORD   = $(abspath $(PREFIX))/share/doc/velmora/install-record.txt

FUZZ_TARGETS := parse_number data_file solve_file solve_system exact
FUZZ_SECONDS ?= 60

.PHONY: all deps deps-run configure configure-program program build run test test-sanitize test-thread fuzz bench \
        install uninstall package clean

all: build

# $(call install-missing,PACKAGES): apt-get installs those that are not installed.
define install-missing
@missing=$$(for p in $(1); do \
    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
  done); \
if [ -n "$$missing" ]; then \
  echo "Installing:" $$missing; \
  $(SUDO) apt-get update -q && \
  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $$missing; \
fi
endef

deps-run:
	$(call install-missing,$(RUN_PACKAGES))

deps:
	$(call install-missing,$(RUN_PACKAGES) $(TEST_PACKAGES))

# The program alone: a new build folder is set up without the tests and
# benchmarks (whose packages `make run` does not install); one that has them
# keeps them.
configure-program: deps-run
	@[ -f $(BUILD)/CMakeCache.txt ] || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF

program: configure-program
	cmake --build $(BUILD) -j $(JOBS) --target velmora velmora-solve

run: program
	$(BUILD)/main_window/velmora

# Everything: the program, the tests and the benchmarks.
configure: deps
	@grep -qx 'VELMORA_BUILD_TESTS:BOOL=ON' $(BUILD)/CMakeCache.txt 2>/dev/null && \
	  grep -qx 'VELMORA_BUILD_BENCH:BOOL=ON' $(BUILD)/CMakeCache.txt || \
	  cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVELMORA_BUILD_TESTS=ON -DVELMORA_BUILD_BENCH=ON

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The solver and its tests only (the threads live in the solver), under
# ThreadSanitizer; any report fails the run.
test-thread: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TSAN=ON \
	  -DVELMORA_BUILD_GUI=OFF -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(BUILD)-tsan -j $(JOBS) --target solver_tests
	cd $(BUILD)-tsan && \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -R '^solver_tests$$'

# Bounded fuzz runs from the committed seeds; any finding fails. Findings are
# left in $(BUILD)-fuzz/findings: add each to tests/fuzz/corpus/<target>/ so
# it replays as a regression test.
fuzz: deps
	CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON \
	  -DVELMORA_BUILD_GUI=OFF -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS) $(addprefix --target ,$(addsuffix _fuzz,$(FUZZ_TARGETS)))
	@mkdir -p $(BUILD)-fuzz/findings
	@set -e; for t in $(FUZZ_TARGETS); do \
	  rm -rf $(BUILD)-fuzz/corpus-$$t && cp -r tests/fuzz/corpus/$$t $(BUILD)-fuzz/corpus-$$t; \
	  echo "fuzzing $$t for $(FUZZ_SECONDS) s"; \
	  $(BUILD)-fuzz/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -print_final_stats=1 \
	    -artifact_prefix=$(BUILD)-fuzz/findings/$$t- $(BUILD)-fuzz/corpus-$$t 2>&1 | tail -n 12; \
	  test $${PIPESTATUS[0]:-0} -eq 0; \
	done

# The random real-input test on the window under AddressSanitizer for
# SOAK_SECONDS (default an hour) per seed, the step-by-step window among its
# events; any finding or Qt warning fails it. Not part of CI.
SOAK_SECONDS ?= 3600
SOAK_SEEDS ?= 101
.PHONY: soak
soak: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON -DVELMORA_BUILD_BENCH=OFF
	cmake --build $(BUILD)-asan -j $(JOBS) --target random_input_test velmora-solve
	cd $(BUILD)-asan/tests/main_window && \
	  QT_QPA_PLATFORM=offscreen VELMORA_RANDOM_SECONDS=$(SOAK_SECONDS) VELMORA_RANDOM_SEEDS=$(SOAK_SEEDS) \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ./random_input_test

# Deliberate faults, one at a time, in a scratch copy of the committed tree in
# $(BUILD)-mutants: which test or fuzz target (FUZZ_SECONDS each) catches each
# one, and how fast. Takes a quarter of an hour or more; not part of CI.
.PHONY: mutants
mutants: deps
	JOBS=$(JOBS) tests/fuzz/mutants.sh $(BUILD)-mutants $(FUZZ_SECONDS)

# Every benchmark runs, whatever the ones before it gave; the target fails at
# the end if any of them failed (a result that differs or a missed target).
# The window benchmarks exist when the program is built (VELMORA_BUILD_GUI).
bench: build
	@failed=; \
	for b in velmora-bench velmora-window-bench velmora-grid-bench velmora-exact-bench; do \
	  case $$b in velmora-window-bench|velmora-grid-bench) [ -x $(BUILD)/bench/$$b ] || continue;; esac; \
	  echo "$(BUILD)/bench/$$b"; \
	  $(BUILD)/bench/$$b || failed="$$failed $$b"; \
	done; \
	if [ -n "$$failed" ]; then echo "Benchmarks that failed:$$failed"; exit 1; fi

# "sudo" for a folder (or, while it does not exist, its nearest parent) that
# we may not write to, unless we are root already.
as-owner-of = $$(d="$(1)"; while [ ! -e "$$d" ]; do d=$$(dirname "$$d"); done; [ -w "$$d" ] || echo $(SUDO))

install: configure-program
	cmake --build $(BUILD) -j $(JOBS)
	$(call as-owner-of,$(abspath $(PREFIX))) cmake -D ACTION=install -D BUILD_DIR=$(abspath $(BUILD)) \
	  -D PREFIX=$(abspath $(PREFIX)) -D RECORD=$(RECORD) -P cmake/InstallTree.cmake
	@# Run as `sudo make install`, the build itself ran as root: its folder goes
	@# back to the user, so no root-owned file breaks a later command of theirs.
	@if [ "$$(id -u)" = 0 ] && [ -n "$${SUDO_UID:-}" ]; then chown -R "$$SUDO_UID:$$SUDO_GID" $(BUILD); fi

# Removes what the install into PREFIX put there (as recorded under PREFIX),
# or fails and names what it could not remove.
uninstall:
	@[ -f $(RECORD) ] || { echo "No install recorded in $(RECORD) (PREFIX=$(PREFIX))"; exit 1; }
	$(call as-owner-of,$(abspath $(PREFIX))) cmake -D ACTION=uninstall -D RECORD=$(RECORD) -P cmake/InstallTree.cmake

package: build
	cmake --build $(BUILD) --target package
	@ls $(BUILD)/package/*.deb

clean:
	rm -rf $(BUILD)
