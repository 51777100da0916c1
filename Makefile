# Thin wrapper over CMake. `make run` builds and starts TVN on the current directory;
# `make test` builds everything with the sanitizers and runs every test.
BUILD ?= build
TEST_BUILD ?= $(BUILD)/sanitize
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: all run test build test-build bench clean format install uninstall deb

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

# On a fresh machine the build tools come first (tests/need-tools.sh says what it installs).
# mkfs.fat and fsck.fat live in /usr/sbin, which a user's PATH may lack.
test:
	@tests/need-tools.sh
	@$(MAKE) --no-print-directory build test-build
	cd $(TEST_BUILD) && PATH="$$PATH:/usr/sbin:/sbin" ctest --output-on-failure -j $(JOBS)
	@size=$$(stat -c %s $(BUILD)/dist/TARVO.IMG); if [ "$$size" != 1474560 ]; then \
	  echo "The product files outgrew the 1.44 MB diskette: $(BUILD)/dist/TARVO.IMG is $$size bytes"; \
	  exit 1; fi

# The programs (tvn, tvstart, tvcolor, tvnflag, without symbols) into $(PREFIX)/bin, the product
# files and tvn.sh into $(PREFIX)/share/tvn, the manual pages into $(PREFIX)/share/man/man1; under
# $(DESTDIR) when it is given. The installed programs mount share/tvn/dist as T:.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix $(PREFIX) --strip

# Removes what the last `make install` of this build put there (its install_manifest.txt), under
# $(DESTDIR) when it is given.
uninstall:
	DESTDIR="$(DESTDIR)" cmake -DMANIFEST=$(abspath $(BUILD))/install_manifest.txt \
	  -P packaging/uninstall.cmake

# A Debian package of what `make install` installs, with PREFIX /usr: build/tvn_*.deb.
deb: build
	cd $(BUILD) && cpack -G DEB

bench:
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DTVN_BENCH=ON -DTVN_TESTS=OFF >/dev/null
	cmake --build $(BUILD)/bench -j $(JOBS)
	bench/run.sh $(BUILD)/bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
