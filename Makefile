# make run   builds and starts the program; make test builds and runs every test.
# Both install the Debian packages that are missing first (as root, or through sudo).

PACKAGES := g++ make cmake ninja-build qt6-base-dev qt6-base-dev-tools fonts-dejavu-core libgtest-dev libbenchmark-dev \
            libcli11-dev nlohmann-json3-dev
BUILD_DIR := build
SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build run test bench clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -q && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -q --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build $(BUILD_DIR)

run: build
	./$(BUILD_DIR)/kinetarium

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600

bench: build
	./$(BUILD_DIR)/bench/kinetarium-bench && QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/bench/kinetarium-window-bench

clean:
	rm -rf $(BUILD_DIR)
