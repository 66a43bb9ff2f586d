# The two commands a newcomer needs: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)

# Debian packages the build, the tests and the tools need.
PACKAGES := cmake ninja-build g++ clang libncurses-dev libgtest-dev libgmock-dev \
            libbenchmark-dev libvterm-dev pkg-config sigrok-cli tmux edid-decode \
            dpkg-dev file man-db groff-base nlohmann-json3-dev lintian \
            libsqlite3-dev libpq-dev postgresql chromium \
            libcairo2-dev libchafa-dev

# Most tests wait more than they compute: `make test` runs this many at once, those that
# compute counting as a core each (see tests/CMakeLists.txt, IICADJ_TESTS_PER_CORE).
TEST_JOBS  ?= $(shell echo $$((8 * $(JOBS))))

.PHONY: run test asan-test test-isolated deps configure build install deb fuzz bench clean

# `make install PREFIX=~/.local` or `make install DESTDIR=/tmp/root`: no root needed.
PREFIX ?= /usr/local

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "Installing: $$missing"; \
	    DEBIAN_FRONTEND=noninteractive apt-get update -q && \
	    DEBIAN_FRONTEND=noninteractive apt-get install -y -q $$missing; \
	  else \
	    echo "Missing build dependencies. Run:"; \
	    echo "  sudo apt-get install $$missing"; \
	    exit 1; \
	  fi; \
	fi

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# iicadj ends with status 1 after the technician confirms the exit: that is a normal end.
run: build
	cd $(BUILD)/demo && { ../iicadj --simulate --monitor-state monitor.state || [ $$? -eq 1 ]; }

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package, its dependencies taken from the libraries the binary links: build/*.deb.
deb: build
	cd $(BUILD) && cpack -G DEB

# The suite on the one build: every test program once, the terminal runs one process a case,
# the tests that wait while the rest of the build compiles (tools/run-suite.sh).
test: configure
	tools/run-suite.sh $(BUILD) $(JOBS) $(TEST_JOBS)

# The test programs again under ASan and UBSan (no optimisation), whole and shuffled, without
# the terminal runs: a build of its own, which CI runs after `make test`.
asan-test: deps
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DIICADJ_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ctest -j $(TEST_JOBS) --output-on-failure --progress

# CI's extra: every program of the test build three times shuffled, and every case alone.
test-isolated: build
	tools/run-isolated.sh $(BUILD) $(TEST_JOBS)

fuzz: deps
	@[ -f build-fuzz/build.ninja ] || cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DIICADJ_TESTS=OFF -DIICADJ_FUZZ=ON
	cmake --build build-fuzz -j $(JOBS)
	cd build-fuzz/fuzz && ./run-fuzzers.sh

bench: deps
	@[ -f build-bench/build.ninja ] || cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DIICADJ_TESTS=OFF -DIICADJ_BENCH=ON
	cmake --build build-bench -j $(JOBS)
	cd build-bench/bench && for b in ./bench_*; do $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-fuzz build-bench
