# Two commands for a fresh Debian 12 machine:
#   make run   installs what is missing, builds, starts the local stand-in backend and the app
#   make test  installs what is missing, builds and runs every test headless
#   make install  puts the program, its desktop entry and icon under PREFIX and registers
#                 the "lanternfox:" link scheme (PREFIX=$HOME/.local for one user, no sudo)
BUILD_DIR ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all deps configure build run test install clean format

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null

# CMake 3.25's automoc can miss headers that a re-run glob newly picked up; when the set of
# source files changes, its generated folders are made anew.
build: configure
	@list=$$(find src tools qml -name '*.h' -o -name '*.cpp' | sort | md5sum); \
	if [ "$$list" != "$$(cat $(BUILD_DIR)/.sources.md5 2>/dev/null)" ]; then \
	  rm -rf $(BUILD_DIR)/qml/appcore_autogen $(BUILD_DIR)/tools/standin/standin_autogen; \
	  echo "$$list" > $(BUILD_DIR)/.sources.md5; fi
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@./scripts/run-app.sh $(BUILD_DIR)

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS) --timeout 600

install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

format:
	@git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	@rm -rf $(BUILD_DIR)
