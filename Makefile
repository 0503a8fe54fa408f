# Kestrova — the two commands of the README:
#   make run    install what is missing, build, open the window
#   make test   the same set-up, then every test (backend, page, templates, end to end)

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR := build
FRONTEND_STAMP := frontend/node_modules/.package-lock.json

.PHONY: all deps frontend build run test fuzz bench package clean

all: build

deps:
	@scripts/install-deps

# npm ci only when the lock file changed since the last install.
$(FRONTEND_STAMP): frontend/package-lock.json
	cd frontend && npm ci --no-audit --no-fund
	@touch $(FRONTEND_STAMP)

frontend: deps $(FRONTEND_STAMP)
	cd frontend && npm run build

build: deps frontend
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

run: build
	./$(BUILD_DIR)/kestrova

test: build
	scripts/install-deps --check
	scripts/run-tests

fuzz: deps
	scripts/fuzz

bench: build
	scripts/bench

package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR) frontend/dist
