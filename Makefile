# Thin wrapper around CMake. `make run`, `make test` and `make deps` install
# what a fresh machine lacks; `make build` needs only CMake and the libraries.
# `make run` builds the three programs only; `make build` builds everything.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
SETTINGS_NAME := $(shell printf 'Q0XYZ\377\377\377.005')

.PHONY: all build programs run test test-package test-clang test-sanitize deps bench bench-soak fuzz clean format format-check include-check configure install package

all: build

deps:
	@./.ci/deps

configure:
	@[ -f $(BUILD)/CMakeCache.txt ] || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

PROGRAMS := kv37 kv39 kv37hlp
programs: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

# The run folder keeps what the user saved: files are copied only when absent.
run: deps
	@$(MAKE) --no-print-directory programs
	@mkdir -p $(BUILD)/run
	@[ -e "$(BUILD)/run/$(SETTINGS_NAME)" ] || cp data/settings.005 "$(BUILD)/run/$(SETTINGS_NAME)"
	@[ -e $(BUILD)/run/KV37.HLP ] || cp data/KV37.HLP $(BUILD)/run/KV37.HLP
	cd $(BUILD)/run && ../bin/kv37

# `make install` puts the suite under PREFIX (default /usr/local); `make
# package` builds the Debian package build/kv37_VERSION_ARCH.deb.
PREFIX ?= /usr/local
INSTALLED := $(PROGRAMS) kv_compressed_docs
install: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED)
	cmake --install $(BUILD) --prefix $(PREFIX)

package: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED)
	cd $(BUILD) && cpack -G DEB

# Everything but the package installed on this machine, which changes the
# machine: nothing is written outside the build folder and the temporary
# folder. The real-audio tests play through a private sound server; a machine
# under heavy load can drop a buffer there, so they get up to three tries.
test: deps
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600 -LE 'audio|package'
	cd $(BUILD) && ctest --output-on-failure --timeout 600 -L audio --repeat until-pass:3

# The Debian package installed on this machine with apt-get, used, and purged
# (root or passwordless sudo; skipped otherwise). For CI and release checks.
test-package: deps
	@$(MAKE) --no-print-directory build
	cd $(BUILD) && KV_INSTALL_ON_MACHINE=1 ctest --output-on-failure --timeout 900 -L package

# The same tests built with clang, warnings as errors.
test-clang:
	$(MAKE) test BUILD=build-clang CMAKE_FLAGS="-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DKV_WERROR=ON"

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DKV_SANITIZE=ON -DKV_WERROR=ON -DCMAKE_BUILD_TYPE=Debug"

bench: build
	@./bench/run $(BUILD)

# The long runs through libpulse: kv37's drill A for SOAK_MINUTES (default 60),
# then the pile-up with every band effect for half as long.
SOAK_MINUTES ?= 60
bench-soak: build
	@$(BUILD)/bench/soak_bench $(BUILD)/bin . $(SOAK_MINUTES) | grep '^FIGURE'

# Each fuzz target for FUZZ_SECONDS (FUZZ_JOBS processes each; FUZZ_RUNS=n
# runs n inputs instead of a time).
FUZZ_SECONDS ?= 60
fuzz:
	@./fuzz/run $(FUZZ_SECONDS)

FORMAT_FILES = $$(git ls-files '*.cc' '*.h')

format:
	clang-format -i $(FORMAT_FILES)

# Fails, naming the lines, when a file differs from what `make format` writes.
format-check:
	clang-format --dry-run -Werror $(FORMAT_FILES)

# Fails, naming the lines, when an include goes up a layer (HACKING.md).
include-check:
	./.ci/check-includes

clean:
	rm -rf build build-*
