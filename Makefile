# make run   builds and starts the program; make test builds and runs every test.
# Both install the Debian packages that are missing first (as root, or through sudo).
# make install [PREFIX=/usr/local] [DESTDIR=...]   installs the program, its help, menu entry and manuals.
# make package       builds kinetarium_<version>_amd64.deb here; make check-package also checks it.

# The captions' font packages are named once, in CMakeLists.txt.
FONT_PACKAGES := $(shell sed -n 's/^set(KINETARIUM_FONT_PACKAGES \(.*\))$$/\1/p' CMakeLists.txt)
# libqt6opengl6-dev: Qt Charts' CMake package needs Qt's OpenGL module, which Debian 12's qt6-charts-dev
# does not pull in.
PACKAGES := g++ make cmake ninja-build qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev \
            $(FONT_PACKAGES) libgtest-dev libbenchmark-dev \
            libcli11-dev nlohmann-json3-dev \
            librsvg2-bin help2man desktop-file-utils appstream shared-mime-info file dpkg-dev lintian
BUILD_DIR := build
PACKAGE_BUILD_DIR := build-package
PREFIX := /usr/local
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test bench install package check-package clean

all: build

deps:
	@[ -n "$(FONT_PACKAGES)" ] || { echo "no font package named in CMakeLists.txt" >&2; exit 1; }
	@missing=""; \
	for p in $(PACKAGES); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)

build: configure
	cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/kinetarium

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

bench: build
	./$(BUILD_DIR)/bench/kinetarium-bench && QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/bench/kinetarium-window-bench

# The help window looks for its pages where PREFIX puts them, so the build follows PREFIX.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR)

# The package is built apart, for /usr, without the tests, and hardened as Debian builds its programs.
package: deps
	cmake -S . -B $(PACKAGE_BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	      -DKINETARIUM_TESTS=OFF -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2 -fstack-protector-strong" \
	      -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now"
	cmake --build $(PACKAGE_BUILD_DIR)
	rm -f $(PACKAGE_BUILD_DIR)/kinetarium_*.deb
	cd $(PACKAGE_BUILD_DIR) && cpack -G DEB
	cp $(PACKAGE_BUILD_DIR)/kinetarium_*.deb .

check-package: package
	bash tests/install/check-package.sh $(PACKAGE_BUILD_DIR) .

clean:
	rm -rf $(BUILD_DIR) $(PACKAGE_BUILD_DIR) kinetarium_*.deb
