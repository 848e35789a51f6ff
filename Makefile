# Quorvane DOS tools: one tree, two builds.
#   make dos    the DOS programs in build/dos (16-bit GCC, the project's runtime)
#   make host   the host build against the simulated PC, with its tests
#   make check  installs what is missing, builds both, runs every test
#   make demo   a dial session in DOSBox against the bundled modem simulator
DOS_BUILD_DIR ?= build/dos
HOST_BUILD_DIR ?= build/host
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps dos host check demo bench clean

all: dos host

deps:
	@sh tools/install-deps.sh

dos:
	@$(MAKE) --no-print-directory -f mk/dos.mk DOS_BUILD_DIR=$(DOS_BUILD_DIR) -j$(JOBS)

host:
	@cmake -S . -B $(HOST_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug >/dev/null
	@cmake --build $(HOST_BUILD_DIR) -j$(JOBS)

check: deps
	@$(MAKE) --no-print-directory dos
	@$(MAKE) --no-print-directory host
	@cd $(HOST_BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

demo: deps
	@$(MAKE) --no-print-directory dos
	@$(MAKE) --no-print-directory host
	@sh tools/demo.sh

clean:
	rm -rf build
