# Top-level commands.  make run and make test install what is missing first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
FILE       ?= $(CURDIR)/data/sample/sample.txt
# WERROR=ON turns warnings into errors (the CI build).
WERROR     ?= OFF
# Progress and errors only: no directory messages from the sub-makes.
MAKEFLAGS  += --no-print-directory

.PHONY: all deps build drive run peldo test asan bench fuzz clean install package shots

all: build

deps:
	@sh scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKANJI_WERROR=$(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

drive: build
	sh data/make-drive.sh $(CURDIR)/$(BUILD)

run: drive
	cd $(BUILD)/drive && DOSROOT=$(CURDIR)/$(BUILD)/drive $(CURDIR)/$(BUILD)/bin/kobri $(FILE)

# The dictionary viewer on the default viewer data.
peldo: drive
	cd $(BUILD)/viewer && DOSROOT=$(CURDIR)/$(BUILD)/drive $(CURDIR)/$(BUILD)/bin/peldo

test: drive
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# AddressSanitizer + UndefinedBehaviorSanitizer build running every test.
asan: drive
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKANJI_SANITIZE=ON -DKANJI_WERROR=$(WERROR) \
	      -DKANJI_DRIVE_DIR=$(CURDIR)/$(BUILD)/drive >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# libFuzzer targets (clang, AddressSanitizer + UBSan), each run FUZZ_SECONDS on
# its seed corpus; fails when a target finds a fault.
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DKANJI_FUZZ=ON -DKANJI_SANITIZE=ON -DKANJI_WERROR=$(WERROR) >/dev/null
	cmake --build $(FUZZ_BUILD) --target fuzzers -j $(JOBS)
	bash scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

bench: drive
	cmake --build $(BUILD) --target benches -j $(JOBS)
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && echo "== $$b" && "$$b"; done; true

# Installs the finished build into PREFIX (default /usr/local); DESTDIR is
# honoured.  It builds nothing, so that sudo make install writes no file of
# the build as root: run make first.
PREFIX ?= /usr/local
install:
	@test -f $(BUILD)/CMakeCache.txt || { echo "no build in $(BUILD): run make first"; exit 1; }
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, written into $(BUILD).
package: build
	cd $(BUILD) && cpack -G DEB

# Screens of the editor and the viewer for docs/guide.md, into docs/img.
shots: drive
	sh packaging/shots.sh $(CURDIR)/$(BUILD) $(CURDIR)/docs/img

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
