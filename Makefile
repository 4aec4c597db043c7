# Two commands for a fresh Debian 12 machine:
#   make run   installs what is missing, builds the program and the stand-in backend, runs both
#              (PORT=18500 moves the stand-in and the program's addresses to another port)
#   make test  installs what is missing, builds everything and runs every test headless
#   make bench builds the benchmarks (Release) and prints their figures
#   make repeat-tests  runs the whole suite round after round at rest, beside busy loops (one
#                 and two per core) and on two cores (REST=10 BUSY=5 DOUBLE=3 TWO=5 rounds), and
#                 tables the tests that failed
#   make release  packs a release folder (build/release/lanternfox-<version>.tar.gz) that
#                 updates itself in place
#   make install  puts the program, its desktop entry and icon under PREFIX and registers
#                 the "lanternfox:" link scheme (PREFIX=$HOME/.local for one user, no sudo)
BUILD_DIR ?= build
BENCH_DIR ?= build-bench
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# make run PORT=18500 puts the stand-in on another port and points the program at it; unset,
# run-app.sh takes the port from the program's own list of the stand-in's addresses.
PORT ?=
# ccache, where installed, makes rebuilds of unchanged files free.
LAUNCHER := $(if $(shell command -v ccache),-DCMAKE_CXX_COMPILER_LAUNCHER=ccache,)

.PHONY: all deps configure build build-all run test repeat-tests bench install release clean format \
	format-check

all: build-all

deps:
	@./scripts/install-deps.sh

# The package check runs again only when its list changed; CMake configures only a new build
# folder, and Ninja runs it again by itself when a CMakeLists.txt changed.
DEPS_STAMP := $(BUILD_DIR)/.deps-checked
$(DEPS_STAMP): scripts/install-deps.sh
	@./scripts/install-deps.sh
	@mkdir -p $(BUILD_DIR) && touch $@

$(BUILD_DIR)/build.ninja: | $(DEPS_STAMP)
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug $(LAUNCHER) >/dev/null

configure: $(DEPS_STAMP) $(BUILD_DIR)/build.ninja

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target lanternfox lanternfox-standin

build-all: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@PORT=$(PORT) ./scripts/run-app.sh $(BUILD_DIR)

# REPEAT=N runs every test up to N times, stopping at its first failure (CI runs three).
test: format-check build-all
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600 \
		$(if $(REPEAT),--repeat until-fail:$(REPEAT),)

REST ?= 10
BUSY ?= 5
TWO ?= 5
DOUBLE ?= 3
repeat-tests: build-all
	@./scripts/repeat-tests.sh $(BUILD_DIR) $(REST) $(BUSY) $(TWO) $(DOUBLE)

bench: deps
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release $(LAUNCHER) >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target benchmarks
	@./scripts/run-benchmarks.sh $(BENCH_DIR)

# Releases and installs never trust the development update key. A release carries the
# maintainers' public key (UPDATE_KEY=<base64 or PEM file>, kept in the build's cache) and is
# not packed without one.
NO_DEVELOPMENT_KEY := -DLANTERNFOX_TRUST_DEVELOPMENT_UPDATE_KEY=OFF \
	$(if $(UPDATE_KEY),-DLANTERNFOX_UPDATE_PUBLIC_KEY=$(UPDATE_KEY),)

release: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug $(LAUNCHER) $(NO_DEVELOPMENT_KEY) >/dev/null
	@key=$$(sed -n 's/^LANTERNFOX_UPDATE_PUBLIC_KEY:[A-Z]*=//p' $(BUILD_DIR)/CMakeCache.txt); \
	if [ -z "$$key" ]; then \
		echo "make release: no update key. Give the maintainers' public key:" >&2; \
		echo "  make release UPDATE_KEY=/path/to/update-key.pub.pem" >&2; \
		exit 1; \
	fi
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target lanternfox lanternfox-standin
	@cd $(BUILD_DIR) && cpack --config CPackConfig.cmake >/dev/null && ls release/*.tar.gz

install: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug $(LAUNCHER) $(NO_DEVELOPMENT_KEY) >/dev/null
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target lanternfox lanternfox-standin
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

# The project's C++ keeps the checked-in layout (.clang-format).
format-check: $(DEPS_STAMP)
	@git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

clean:
	@rm -rf $(BUILD_DIR) $(BENCH_DIR)
