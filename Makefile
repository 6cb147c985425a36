# Quick start: `make run` builds only the engine it starts (ENGINE=tavrel by
# default) and starts it in the run folder (RUN_DIR below); `make test` builds
# everything and runs every test in the Release build, then two sanitizer
# stages:
# - AddressSanitizer with UndefinedBehaviorSanitizer runs every test except
#   those labelled heavy (the long table builds and wall-clock checks, which
#   the Release stage has already run);
# - ThreadSanitizer builds only the threaded code and runs only the tests
#   labelled tsan (Dravona's, Pelmoth's and Zelto's, and Ostrevan's test of
#   the threads that commit its hash table's memory).
ENGINE ?= tavrel
ENGINES := tavrel dravona pelmoth ostrevan zelto
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
# make run starts the engine in this folder, so that the logs, histories and
# saved settings it writes stay out of the checkout; it is also where the
# engine looks for its book and ini file. make clean removes it with the build.
RUN_DIR ?= $(BUILD)/run
# The threaded engines and what their tsan-labelled tests start.
TSAN_TARGETS ?= dravona dravona_tests pelmoth pelmoth_tests pelmoth-searchbench zelto zelto_tests zelto-perft zelto-searchbench ostrevan_thread_tests
# Sanitizer builds keep line tables only: enough for the reports, and much
# cheaper to compile than full debug information.
SANITIZE_FLAGS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

.PHONY: all setup configure build run test test-release test-asan test-tsan clean

# An engine name that is not one of ours is refused before anything is
# installed or configured.
ifneq ($(filter run,$(MAKECMDGOALS)),)
ifneq ($(words $(ENGINE)) $(filter $(ENGINE),$(ENGINES)),1 $(strip $(ENGINE)))
$(error unknown engine '$(ENGINE)'; the engines are: $(ENGINES))
endif
endif

all: build

setup:
	@./scripts/setup-deps.sh

configure: setup
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# A player waits only for the engine itself, not for the tests and benches.
run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(ENGINE)
	mkdir -p $(RUN_DIR)
	cd $(RUN_DIR) && $(abspath $(BUILD))/bin/$(ENGINE)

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
