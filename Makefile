# make run   installs what building and running the program needs, builds the program, starts it.
# make test  installs what the tests need as well, builds everything and runs every test.
# Both install the Debian packages that are missing first (as root, or through sudo).
# make bench  builds and runs the benchmarks.
# make install [PREFIX=/usr/local] [DESTDIR=...]   installs the program, its help, menu entry and manuals,
# and the Python module where Debian's python3 finds it.
# make package       builds kinetarium_<version>_amd64.deb, kinetarium-cli_<version>_amd64.deb and
# python3-kinetarium_<version>_amd64.deb here; make check-package also checks them; make
# check-reproducible builds them again in another folder and compares the two builds byte for byte.
# make sanitize runs every test under AddressSanitizer and UndefinedBehaviorSanitizer;
# make fuzz explores each fuzz target for FUZZ_SECONDS seconds (clang with libFuzzer); make fuzz-check
# replays the seed corpora and a fixed, seeded run of each, as CI does.
# Packaging, fuzzing and benchmark tools are installed by their own targets only.

# The captions' font packages are named once, in CMakeLists.txt.
FONT_PACKAGES := $(shell sed -n 's/^set(KINETARIUM_FONT_PACKAGES \(.*\))$$/\1/p' CMakeLists.txt)
# What building and running the program needs. libqt6opengl6-dev: Qt Charts' CMake package needs
# Qt's OpenGL module, which Debian 12's qt6-charts-dev does not pull in. librsvg2-bin draws the
# window's icon from its SVG.
PACKAGES := g++ make cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev \
            $(FONT_PACKAGES) libcli11-dev nlohmann-json3-dev zlib1g-dev librsvg2-bin
# What the tests need besides: GoogleTest, the tools that make and check what is installed (the
# manual pages, the desktop entry, the metainfo and the MIME entry), and Debian's python3 with the
# Python module's numpy and pytest.
TEST_PACKAGES := libgtest-dev help2man desktop-file-utils appstream shared-mime-info file python3-numpy python3-pytest
BENCH_PACKAGES := libbenchmark-dev
# help2man writes the manual pages that every install carries.
INSTALL_PACKAGES := help2man
# The packages' build (dpkg-buildflags; ccache, where installed, lets a second build find the first's
# objects) and their check, which starts the packaged window under an X server of its own and
# installs the Python module's package, which needs numpy.
PACKAGE_PACKAGES := help2man file dpkg-dev lintian ccache xvfb x11-utils python3-numpy
FUZZ_PACKAGES := clang-14 libclang-rt-14-dev
BUILD_DIR := build
PACKAGE_BUILD_DIR := build-package
REPRODUCE_DIR := build-reproduce
SANITIZE_DIR := build-sanitize
FUZZ_DIR := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := record number-text key-filter json-import trajectory timeline
PREFIX := /usr/local
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
CONFIGURE := cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)

.PHONY: all deps test-deps bench-deps install-deps package-deps fuzz-deps configure build run test bench \
        install package package-build check-package check-reproducible sanitize fuzz-build fuzz fuzz-check clean

all: build

# Installs the Debian packages of the list $(1) that are missing.
define install-missing
	@missing=""; \
	for p in $(1); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps:
	@[ -n "$(FONT_PACKAGES)" ] || { echo "no font package named in CMakeLists.txt" >&2; exit 1; }
	$(call install-missing,$(PACKAGES))

test-deps: deps
	$(call install-missing,$(TEST_PACKAGES))

bench-deps: test-deps
	$(call install-missing,$(BENCH_PACKAGES))

install-deps: deps
	$(call install-missing,$(INSTALL_PACKAGES))

package-deps: deps
	$(call install-missing,$(PACKAGE_PACKAGES))

# Only the fuzz targets need clang.
fuzz-deps: test-deps
	$(call install-missing,$(FUZZ_PACKAGES))

# The tests are configured where GoogleTest is installed (make test asks for them).
configure: deps
	$(CONFIGURE)

# Everything that is built by default: the programs, their manual pages and, where configured, the tests.
build: configure
	cmake --build $(BUILD_DIR)

# The program alone: no test, benchmark or manual page is built before its window appears.
run: deps
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) --target kinetarium
	./$(BUILD_DIR)/kinetarium

test: test-deps
	$(CONFIGURE) -DKINETARIUM_TESTS=ON -DKINETARIUM_PYTHON=ON
	cmake --build $(BUILD_DIR)
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

bench: bench-deps
	$(CONFIGURE) -DKINETARIUM_TESTS=ON -DKINETARIUM_PYTHON=ON
	cmake --build $(BUILD_DIR) --target kinetarium-bench kinetarium-window-bench kinetarium-cli kinetarium_python
	./$(BUILD_DIR)/bench/kinetarium-bench && QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/bench/kinetarium-window-bench
	PYTHONPATH=$(BUILD_DIR)/python /usr/bin/python3 bench/python_overhead.py $(BUILD_DIR)/kinetarium-cli

# The help window looks for its pages where PREFIX puts them, so the build follows PREFIX.
install: install-deps
	$(CONFIGURE)
	cmake --build $(BUILD_DIR)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR)

# The packages are built apart, for /usr, without the tests, with the compiler and linker flags
# that dpkg-buildflags gives Debian's own packages (hardened throughout; the linker's for the
# programs and for the Python module's library alike), less -g: the programs are stripped and no
# debug symbol package is made, and debug information, which names the build's paths, would still
# change the build id that stays. Every file in the packages gets the release
# date as its time (SOURCE_DATE_EPOCH, also read by help2man and Qt's rcc), so that two builds of
# one commit give the same bytes. ccache, where installed, compiles: with the paths under this
# folder made relative, a build in another folder finds what this one compiled, and it gives the
# same objects as the compiler alone.
RELEASE_DATE = $(shell sed -n 's/^set(KINETARIUM_RELEASE_DATE \(.*\))$$/\1/p' CMakeLists.txt)

package: package-deps package-build

package-build: export SOURCE_DATE_EPOCH = $(shell date --utc +%s --date=$(RELEASE_DATE))
package-build: export CCACHE_BASEDIR = $(CURDIR)
package-build: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package-build: export DEB_CXXFLAGS_MAINT_STRIP = -g
package-build:
	cmake -S . -B $(PACKAGE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
	      -DKINETARIUM_TESTS=OFF -DKINETARIUM_PYTHON=ON -DCMAKE_CXX_COMPILER_LAUNCHER="$$(command -v ccache)" \
	      -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	      -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	      -DCMAKE_SHARED_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build $(PACKAGE_BUILD_DIR)
	rm -f $(PACKAGE_BUILD_DIR)/*.deb
	cd $(PACKAGE_BUILD_DIR) && cpack -G DEB
	rm -f kinetarium_*.deb kinetarium-cli_*.deb python3-kinetarium_*.deb
	cp $(PACKAGE_BUILD_DIR)/*.deb .

# The packaged batch tool is compared with the test build's, so that is built too.
check-package: package configure
	cmake --build $(BUILD_DIR) --target kinetarium-cli
	bash tests/install/check-package.sh $(PACKAGE_BUILD_DIR) . $(BUILD_DIR)

# The same sources copied into another folder and built there, later: the packages must come out
# byte for byte the same. What CI runs after check-package, whose build it reuses.
check-reproducible: package
	rm -rf $(REPRODUCE_DIR) && mkdir -p $(REPRODUCE_DIR)/source
	git ls-files -z | xargs -0 cp --parents -t $(REPRODUCE_DIR)/source
	$(MAKE) -C $(REPRODUCE_DIR)/source package-build
	bash tests/install/check-reproducible.sh $(PACKAGE_BUILD_DIR) $(REPRODUCE_DIR)/source/$(PACKAGE_BUILD_DIR)

# The whole project in its own folder, every test run there. Only leaks inside system libraries
# are suppressed (tests/sanitizers/lsan.supp). -O0 with line tables only: it compiles in half
# the time of -O1, more than the slower tests give back, and the reports still name file and line.
sanitize: test-deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKINETARIUM_TESTS=ON \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O0 -g1 -DNDEBUG" \
	  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
	cmake --build $(SANITIZE_DIR)
	cd $(SANITIZE_DIR) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure --timeout 900 -j2

# The fuzz targets, built with clang and libFuzzer in $(FUZZ_DIR). make fuzz explores each target
# from a random seed for FUZZ_SECONDS, learning into $(FUZZ_DIR)/corpus; make fuzz-check, what CI
# runs, replays the seed corpus in tests/fuzz/corpus and then a fixed number of inputs from a fixed
# seed, so that one commit always gives one verdict. A broken promise is kept in $(FUZZ_DIR)/findings
# and fails the make.
fuzz-build: fuzz-deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
	  -DKINETARIUM_TESTS=ON -DKINETARIUM_FUZZ=ON
	cmake --build $(FUZZ_DIR) --target $(addprefix fuzz-,$(FUZZ_TARGETS))

fuzz: fuzz-build
	bash tests/fuzz/run-targets.sh $(FUZZ_DIR) explore $(FUZZ_SECONDS)

fuzz-check: fuzz-build
	bash tests/fuzz/run-targets.sh $(FUZZ_DIR) check

clean:
	rm -rf $(BUILD_DIR) $(PACKAGE_BUILD_DIR) $(REPRODUCE_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) kinetarium_*.deb kinetarium-cli_*.deb \
	      python3-kinetarium_*.deb
