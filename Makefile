# Thin wrapper around CMake. `make run` and `make test` start from a bare Debian machine.
BUILD      ?= build
BUILD_ASAN ?= build-asan
WINDOWS    ?= build-windows
WEB        ?= build-web
WEB_PORT   ?= 8810
JOBS       ?= $(shell nproc)
XVFB       := xvfb-run -a -s "-screen 0 1280x1024x24"

.PHONY: all deps build build-asan run test bench clean windows windows-deps web web-deps serve-web reference-images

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
	  echo "No display found: recording the first 30 seconds to $(BUILD)/quorvane.mp4 instead (quorvane-record)."; \
	  $(BUILD)/bin/quorvane-record --seconds 30 --output $(BUILD)/quorvane.mp4; \
	fi

# Rewrites tests/reference/*.png, the frames the reference test compares with.
# Only for a change of the show's look that is meant; look at the new images first.
reference-images: build
	$(BUILD)/bin/reference_images tests/reference

# Tests that need OpenGL get a virtual display when there is no real one. Where
# Wine is installed, the Windows build is made too, and its test runs it. Where
# the web build exists, the native tests include its browser test (tests/web),
# and its own unit tests run in WebAssembly under Node.js.
test: build build-asan $(if $(shell command -v wine),windows)
	scripts/run-tests $(BUILD)
	scripts/run-tests $(BUILD_ASAN)
	@if [ -f $(WEB)/CTestTestfile.cmake ]; then scripts/run-tests $(WEB); fi

# libFuzzer harnesses (tests/fuzz) built with clang in $(BUILD_FUZZ), each run for
# FUZZ_SECONDS from its seed corpus; a finding fails the target. Not part of `make test`.
BUILD_FUZZ   ?= build-fuzz
FUZZ_SECONDS ?= 60
.PHONY: fuzz
fuzz: deps
	@test -f $(BUILD_FUZZ)/CMakeCache.txt || CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQV_FUZZ=ON
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	scripts/run-fuzz $(BUILD_FUZZ) $(FUZZ_SECONDS)

bench: build
	@for b in $(BUILD)/bin/bench_*; do echo "== $$b"; $(XVFB) $$b; done

# The Windows zip: MinGW-w64 and Wine installed where missing, the libraries built
# once into a prefix outside the tree, the media and the list of the greeting's
# faces taken from the native build.
windows-deps:
	@scripts/install-windows-deps
	@scripts/build-windows-deps

windows: deps windows-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target media greeting_faces -j $(JOBS)
	@test -f $(WINDOWS)/CMakeCache.txt || cmake -S . -B $(WINDOWS) \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DQV_WINDOWS_PREFIX=$$(scripts/build-windows-deps --prefix) \
	  -DQV_WINDOWS_PACKAGE=ON -DQV_NATIVE_BUILD=$(abspath $(BUILD))
	cmake --build $(WINDOWS) -j $(JOBS)
	cmake --build $(WINDOWS) --target windows-zip

# The web page: emscripten and the test's browsers installed where missing, the
# libraries built once into a prefix outside the tree, the media, the link
# preview's still and the page's head taken from the native build. Gives
# $(WEB)/quorvane-web/ and $(WEB)/quorvane-web.zip, and puts the page beside the
# native build's programs ($(BUILD)/bin/web), where quorvane-greeting --web finds
# it. WEB_URL is the address the page will be published at
# (make web WEB_URL=https://example.org/greeting/): its link preview then has
# absolute addresses, relative ones without it. It is passed on every run, so
# that a changed (or dropped) address reaches an existing build folder.
WEB_URL ?=
web-deps:
	@scripts/install-web-deps
	@scripts/build-web-deps

# emcc finds its JavaScript modules only through NODE_PATH, and wants Debian's python3.
WEB_ENV := env NODE_PATH=/usr/share/nodejs PATH=/usr/bin:$$PATH

web: deps web-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target media quorvane-record page_head face_slices greeting_facts one_file_page -j $(JOBS)
	@test -f $(WEB)/CMakeCache.txt || $(WEB_ENV) emcmake cmake -S . -B $(WEB) -DCMAKE_BUILD_TYPE=Release \
	  -DQV_WEB=ON -DQV_WEB_PREFIX=$$(scripts/build-web-deps --prefix) -DQV_NATIVE_BUILD=$(abspath $(BUILD)) \
	  -DQV_WEB_URL:STRING='$(WEB_URL)'
	@grep -qxF 'QV_WEB_URL:STRING=$(WEB_URL)' $(WEB)/CMakeCache.txt || \
	  $(WEB_ENV) cmake -S . -B $(WEB) -DQV_WEB_URL:STRING='$(WEB_URL)'
	$(WEB_ENV) cmake --build $(WEB) -j $(JOBS)
	$(WEB_ENV) cmake --build $(WEB) --target web-zip
	rm -rf $(BUILD)/bin/web
	cp -r $(WEB)/quorvane-web $(BUILD)/bin/web

# The page on a static server on this machine only; Ctrl-C ends it.
serve-web: web
	@echo "The show: http://127.0.0.1:$(WEB_PORT)/"
	@echo "A greeting to send as a link: http://127.0.0.1:$(WEB_PORT)/make.html"
	python3 -m http.server $(WEB_PORT) --bind 127.0.0.1 --directory $(WEB)/quorvane-web

.PHONY: package dist

# The Linux package, build/quorvane_<version>_amd64.deb (CPack; see
# cmake/LinuxPackage.cmake). It carries the web page, for quorvane-greeting --web.
package: build web
	cmake --build $(BUILD) --target package

# The release set in dist/: the .deb, the Windows zip, the web zip (which the
# package's build makes), a 30-second video of the show and SHA256SUMS.
dist: package windows
	scripts/make-dist $(BUILD) $(WINDOWS) $(WEB)

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(WINDOWS) $(WEB)
