# Quorvane DOS tools: one tree, two builds.
#   make dos          the DOS programs in build/dos (16-bit GCC, the project's runtime)
#   make host         the host build against the simulated PC, with its tests
#   make check        installs what is missing, builds both and the release, runs every test:
#                     host, DOSBox and (with the FreeDOS files, see README) FreeDOS in QEMU
#   make check-host   only the host tests; make check-dosbox: only the DOSBox tests;
#                     make check-freedos: only the FreeDOS tests
#   make demo         QVdial, rara and qvload at work in DOSBox, headless, shown as printed
#   make dist         the release in build/dist: QVTOOLS.ZIP and the floppy image QVTOOLS.IMG
#   make bench        wall time of DOSBox end-to-end runs
#   make bench-serial 64 KB transfers at 9600/38400/115200 in DOSBox; lowest cycles for
#                     receive, full duplex and QVdial's terminal
#   make bench-loader qvload in DOSBox: resident cost, file size, registration and pop-up times
#   make sizes        how QVDIAL.EXE and RARA.EXE fill their code and data segments
#   make bench-stacks deepest stack use of QVdial and the serial test programs over
#                     QVdial's DOSBox tests
DOS_BUILD_DIR ?= build/dos
HOST_BUILD_DIR ?= build/host
DIST_DIR ?= build/dist
# At most 8 jobs, fewer on a smaller machine.
JOBS ?= $(shell n=$$(nproc 2>/dev/null || echo 2); [ $$n -gt 8 ] && n=8; echo $$n)
PYTHON ?= python3
# The FreeDOS files (boot floppy, HIMEMX, JEMMEX) for the FreeDOS machine:
# default ../shared/freedos from the project's root; the tests run elsewhere.
ifdef QV_FREEDOS
export QV_FREEDOS := $(abspath $(QV_FREEDOS))
endif
CTEST = cd $(HOST_BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

.PHONY: all deps dos host dist check check-host check-dosbox check-freedos demo bench bench-serial bench-loader bench-stacks sizes clean

all: dos host

deps:
	@sh tools/install-deps.sh

dos:
	@$(MAKE) --no-print-directory -f mk/dos.mk DOS_BUILD_DIR=$(DOS_BUILD_DIR) -j$(JOBS)

host:
	@cmake -S . -B $(HOST_BUILD_DIR) -DCMAKE_BUILD_TYPE=Debug \
	    -DQV_DOS_BUILD=$(abspath $(DOS_BUILD_DIR)) -DQV_DIST=$(abspath $(DIST_DIR)) >/dev/null
	@cmake --build $(HOST_BUILD_DIR) -j$(JOBS)

# The release takes only the programs of the DOS build, not its test programs.
dist: deps
	@$(MAKE) --no-print-directory -f mk/dos.mk DOS_BUILD_DIR=$(DOS_BUILD_DIR) -j$(JOBS) programs
	@DOS_BUILD_DIR=$(DOS_BUILD_DIR) DIST_DIR=$(DIST_DIR) PYTHON=$(PYTHON) sh tools/make-dist.sh

# Says before and after the tests whether the FreeDOS ones run or are skipped.
FREEDOS_STATUS = $(PYTHON) $(CURDIR)/tests/dosbox/freedos.py

check: deps
	@$(MAKE) --no-print-directory dos
	@$(MAKE) --no-print-directory host
	@$(MAKE) --no-print-directory dist
	@$(FREEDOS_STATUS)
	@status=0; $(CTEST) || status=$$?; $(FREEDOS_STATUS); exit $$status

check-host: host
	@$(CTEST) -LE 'dosbox|freedos'

check-dosbox: dos host dist
	@$(CTEST) -L dosbox

check-freedos: dos host
	@$(FREEDOS_STATUS)
	@$(CTEST) -L freedos

demo: deps
	@$(MAKE) --no-print-directory dos
	@$(MAKE) --no-print-directory host
	@QV_DOS_BUILD=$(abspath $(DOS_BUILD_DIR)) \
	    QV_MODEMSIM=$(abspath $(HOST_BUILD_DIR))/tools/qvmodemsim sh tools/demo.sh

bench: dos
	@QV_DOS_BUILD=$(abspath $(DOS_BUILD_DIR)) $(PYTHON) tests/dosbox/harness.py \
	    --repeat 5 QVDIAL.EXE -H

bench-serial: dos host
	@QV_DOS_BUILD=$(abspath $(DOS_BUILD_DIR)) \
	    QV_MODEMSIM=$(abspath $(HOST_BUILD_DIR))/tools/qvmodemsim $(PYTHON) tests/dosbox/serial/bench_serial.py

bench-loader: dos
	@QV_DOS_BUILD=$(abspath $(DOS_BUILD_DIR)) $(PYTHON) tests/dosbox/loader/bench_loader.py

bench-stacks: dos host
	@QV_DOS_BUILD=$(abspath $(DOS_BUILD_DIR)) \
	    QV_MODEMSIM=$(abspath $(HOST_BUILD_DIR))/tools/qvmodemsim $(PYTHON) tests/dosbox/stack_depths.py

sizes: dos
	@$(PYTHON) tools/segment_sizes.py $(DOS_BUILD_DIR)/obj/QVDIAL.EXE.map $(DOS_BUILD_DIR)/obj/RARA.EXE.map

clean:
	rm -rf build
