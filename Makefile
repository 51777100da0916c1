# Thin wrapper over CMake. `make run` builds and starts TVN on the current directory;
# `make test` builds everything with the sanitizers and runs every test.
BUILD ?= build
TEST_BUILD ?= $(BUILD)/sanitize
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all run test build test-build bench clean format install

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVN_TESTS=OFF >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The current directory is C:, the built product files (TVN.HLP) are T:.
run: build
	$(BUILD)/bin/tvn-run --drive C=$(CURDIR) --drive T=$(CURDIR)/$(BUILD)/dist $(ARGS)

test-build:
	@tests/need-tools.sh
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTVN_SANITIZE=ON -DTVN_TESTS=ON >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)

# mkfs.fat and fsck.fat live in /usr/sbin, which a user's PATH may lack.
test: build test-build
	cd $(TEST_BUILD) && PATH="$$PATH:/usr/sbin:/sbin" ctest --output-on-failure -j $(JOBS)

# The programs into $(PREFIX)/bin, the product files and tvn.sh into $(PREFIX)/share/tvn, the
# manual page into $(PREFIX)/share/man/man1.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

bench:
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DTVN_BENCH=ON -DTVN_TESTS=OFF >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS)
	bench/run.sh $(BUILD)/bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
