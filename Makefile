# Thin wrapper around CMake. `make run` and `make test` start from a bare Debian machine.
BUILD      ?= build
BUILD_ASAN ?= build-asan
JOBS       ?= $(shell nproc)
XVFB       := xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all deps build build-asan run test test-asan bench clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

$(BUILD_ASAN)/CMakeCache.txt:
	cmake -S . -B $(BUILD_ASAN) -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON

build-asan: deps $(BUILD_ASAN)/CMakeCache.txt
	cmake --build $(BUILD_ASAN) -j $(JOBS)

run: build
	@if [ -n "$$DISPLAY" ] || [ -n "$$WAYLAND_DISPLAY" ]; then \
	  $(BUILD)/bin/quorvane; \
	else \
	  echo "No display found: running the show on a virtual display (xvfb-run)."; \
	  $(XVFB) $(BUILD)/bin/quorvane; \
	fi

# Tests that need OpenGL get a virtual display when there is no real one.
test: build build-asan
	scripts/run-tests $(BUILD)
	scripts/run-tests $(BUILD_ASAN)

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $(XVFB) $$b; done

clean:
	rm -rf $(BUILD) $(BUILD_ASAN)
