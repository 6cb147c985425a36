# Quick start: `make run` builds and starts an engine (ENGINE=tavrel by default),
# `make test` builds and runs every test, then again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threaded engines' tests (those labelled
# tsan) under ThreadSanitizer.
ENGINE ?= tavrel
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
# The threaded engines and what their tsan-labelled tests start.
TSAN_TARGETS ?= dravona dravona_tests pelmoth pelmoth_tests pelmoth-searchbench zelto zelto_tests zelto-perft zelto-searchbench ostrevan_thread_tests
# Sanitizer builds keep line tables only: enough for the reports, and much
# cheaper to compile than full debug information.
SANITIZE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

.PHONY: all setup build run test test-release test-asan test-tsan clean

all: build

setup:
	@./scripts/setup-deps.sh

build: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/bin/$(ENGINE)

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: setup
	cmake -S . -B $(ASAN_BUILD) $(SANITIZE_FLAGS) -DSANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) -LE heavy

test-tsan: setup
	cmake -S . -B $(TSAN_BUILD) $(SANITIZE_FLAGS) -DSANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TARGETS)
	ctest --test-dir $(TSAN_BUILD) --output-on-failure -j $(JOBS) -L tsan

test: test-release test-asan test-tsan

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
