# The DOS build: real-mode programs from the host GCC in 16-bit mode
# (.code16gcc, i386 and later), linked with the project's own runtime only.
#
#   make -f mk/dos.mk [DOS_BUILD_DIR=dir] [all | programs | tests]
#
# The .EXE programs are in the small model (exe.ld): code in a segment of
# its own, constants, data, heap and stack in a 64 KB data segment with
# DS = SS = ES. Sources are found by globs; a new file needs no edit here.
#   QVDIAL.EXE  dialer/{app,script,modem,serial}/*.cpp, dialer/*/dos/*.{cpp,S}
#   RARA.EXE    wait/*.cpp, wait/dos/*.{cpp,S}
#   QVSETUP.EXE setup/*.cpp, setup/dos/*.{cpp,S}, and of QVdial's the setup
#               file's and -B's code (QVSETUP_DIALER_SRCS)
#   QVLOAD.COM  loader/*.cpp, loader/resident/*.cpp, loader/platform/dos/**,
#               loader/dos/**: own start-up and linker script, no runtime
#   tests/NAME.COM   from tests/dosbox/progs/NAME.cpp or the folder
#                    tests/dosbox/progs/NAME/ (with the runtime), or from a lone
#                    tests/dosbox/progs/NAME.S (plain assembly, its own _start)
#   tests/NAME.EXE   the same under tests/dosbox/progs/exe/, and from
#                    tests/dosbox/serial/progs/NAME.cpp with the serial port
#   tests/NAME.COM   also from tests/dosbox/rara/progs/NAME.cpp with rara's
#                    DOS platform layer
# A program is built once its main exists. Every link fails on an undefined
# symbol, so no compiler helper (64-bit division and the like) slips in.

DOS_BUILD_DIR ?= build/dos
OUT := $(DOS_BUILD_DIR)
OBJ := $(OUT)/obj

CXX := g++
LD := ld

# A 4-byte stack alignment and no frame pointer: nothing in the 16-bit
# build needs more, and the code is the smaller for it.
DOS_CXXFLAGS := -m16 -march=i386 -Os -std=gnu++17 \
    -mpreferred-stack-boundary=2 -fomit-frame-pointer \
    -ffreestanding -fno-exceptions -fno-rtti -fno-pic -fno-pie \
    -fno-asynchronous-unwind-tables -fno-unwind-tables \
    -fno-threadsafe-statics -fno-use-cxa-atexit \
    -fno-stack-protector -fcf-protection=none \
    -ffunction-sections -fdata-sections \
    -Wall -Wextra -Iruntime/include -I. -MMD -MP
DOS_ASFLAGS := -m16 -march=i386 -Iruntime/include -I. -MMD -MP
DOS_LDFLAGS := -m elf_i386 -nostdlib --gc-sections --no-warn-rwx-segments -z noexecstack

obj_of = $(patsubst %,$(OBJ)/%.o,$(basename $(1)))
upper = $(shell echo '$(1)' | tr a-z A-Z)

# ---------------------------------------------------------------- runtime

RUNTIME_SRCS := $(wildcard runtime/src/*.cpp runtime/dos/*.cpp runtime/dos/*.S)
RUNTIME_LIB := $(OBJ)/librt.a
CRT0_EXE := $(OBJ)/runtime/dos/start/crt0_exe.o
CRT0_COM := $(OBJ)/runtime/dos/start/crt0_com.o
EXE_SCRIPT := runtime/dos/start/exe.ld
COM_SCRIPT := runtime/dos/start/com.ld

$(RUNTIME_LIB): $(call obj_of,$(RUNTIME_SRCS))
	@rm -f $@
	@ar rcs $@ $^

# ---------------------------------------------------------------- programs

QVDIAL_SRCS := $(wildcard dialer/app/*.cpp dialer/script/*.cpp dialer/modem/*.cpp \
    dialer/serial/*.cpp dialer/*/dos/*.cpp dialer/*/dos/*.S)
RARA_SRCS := $(wildcard wait/*.cpp wait/dos/*.cpp wait/dos/*.S)
# QVSETUP finds and reads the setup file with QVdial's own code, and reads a
# speed as QVdial's -B does; program_state.cpp holds the demo_mode that the
# reading code consults.
QVSETUP_DIALER_SRCS := dialer/app/setup_file.cpp dialer/app/speed_option.cpp dialer/app/program_state.cpp
QVSETUP_SRCS := $(wildcard setup/*.cpp setup/dos/*.cpp setup/dos/*.S) $(QVSETUP_DIALER_SRCS)

LOADER_SRCS := $(wildcard loader/*.cpp loader/resident/*.cpp \
    loader/platform/dos/*.cpp loader/platform/dos/*.S \
    loader/platform/dos/resident/*.cpp loader/platform/dos/resident/*.S \
    loader/dos/*.S loader/dos/resident/*.S)
LOADER_SCRIPT := loader/dos/qvload.ld

PROGRAMS :=
ifneq ($(wildcard dialer/app/dos/main.cpp),)
PROGRAMS += $(OUT)/QVDIAL.EXE
endif
ifneq ($(wildcard wait/dos/main.cpp),)
PROGRAMS += $(OUT)/RARA.EXE
endif
ifneq ($(wildcard setup/dos/main.cpp),)
PROGRAMS += $(OUT)/QVSETUP.EXE
endif

ifneq ($(wildcard loader/dos/start.S),)
PROGRAMS += $(OUT)/QVLOAD.COM
endif

$(OUT)/QVDIAL.EXE: $(call obj_of,$(QVDIAL_SRCS))
# QVdial's deepest stack use measured in DOSBox was 912 bytes, over every
# run of its app, script, modem and serial tests (make bench-stacks). 3 KB leaves 2,160 bytes for code paths the
# tests do not reach and for the BIOS's, DOS's and other programs'
# interrupt handlers, which run on it. Its heap holds the PC8250 (80
# bytes) and its isr_data_block (2,084) with their headers (2,180 in all):
# the smallest heap of 2,560 keeps that room even when the environment copy
# takes all of its room.
$(OUT)/QVDIAL.EXE: DOS_LDFLAGS += --defsym=__stack_size=0xC00 --defsym=__heap_minimum=0xA00
$(OUT)/RARA.EXE: $(call obj_of,$(RARA_SRCS))
$(OUT)/QVSETUP.EXE: $(call obj_of,$(QVSETUP_SRCS))

DOCS := $(patsubst %,$(OUT)/%,$(notdir $(wildcard wait/RARA.DOC dialer/QVDIAL.DOC loader/QVLOAD.DOC \
    dialer/samples/*)))
$(OUT)/RARA.DOC: wait/RARA.DOC
$(OUT)/QVLOAD.DOC: loader/QVLOAD.DOC
$(OUT)/QVDIAL.DOC: dialer/QVDIAL.DOC
$(foreach f,$(wildcard dialer/samples/*),$(eval $(OUT)/$(notdir $(f)): $(f)))
$(DOCS):
	@mkdir -p $(@D)
	@cp $< $@

# ---------------------------------------------------------------- test programs

PROG_DIR := tests/dosbox/progs
TEST_PROGRAMS :=

# $(1) program file, $(2) sources, $(3) COM or EXE
define runtime_program
TEST_PROGRAMS += $(1)
$(1): $(call obj_of,$(2))
endef

define assembly_program
TEST_PROGRAMS += $(1)
$(1): $(call obj_of,$(2)) $(COM_SCRIPT)
	$$(call link,$(COM_SCRIPT),$(call obj_of,$(2)))
endef

$(foreach f,$(wildcard $(PROG_DIR)/*.cpp),\
    $(eval $(call runtime_program,$(OUT)/tests/$(call upper,$(basename $(notdir $(f)))).COM,$(f))))
$(foreach d,$(filter-out exe,$(patsubst $(PROG_DIR)/%/,%,$(wildcard $(PROG_DIR)/*/))),\
    $(eval $(call runtime_program,$(OUT)/tests/$(call upper,$(d)).COM,\
        $(wildcard $(PROG_DIR)/$(d)/*.cpp $(PROG_DIR)/$(d)/*.S))))
$(foreach f,$(wildcard $(PROG_DIR)/*.S),\
    $(eval $(call assembly_program,$(OUT)/tests/$(call upper,$(basename $(notdir $(f)))).COM,$(f))))
$(foreach f,$(wildcard $(PROG_DIR)/exe/*.cpp),\
    $(eval $(call runtime_program,$(OUT)/tests/$(call upper,$(basename $(notdir $(f)))).EXE,$(f))))
$(foreach d,$(patsubst $(PROG_DIR)/exe/%/,%,$(wildcard $(PROG_DIR)/exe/*/)),\
    $(eval $(call runtime_program,$(OUT)/tests/$(call upper,$(d)).EXE,\
        $(wildcard $(PROG_DIR)/exe/$(d)/*.cpp $(PROG_DIR)/exe/$(d)/*.S))))

# Serial test programs: tests/dosbox/serial/progs/NAME.cpp as tests/NAME.EXE,
# linked with the serial port and the dialer's DOS platform layer.
SERIAL_PROG_DIR := tests/dosbox/serial/progs
SERIAL_PROG_LINKS := $(wildcard dialer/serial/*.cpp dialer/serial/dos/*.cpp dialer/serial/dos/*.S \
    dialer/platform/dos/*.cpp)
$(foreach f,$(wildcard $(SERIAL_PROG_DIR)/*.cpp),\
    $(eval $(call runtime_program,$(OUT)/tests/$(call upper,$(basename $(notdir $(f)))).EXE,\
        $(f) $(SERIAL_PROG_LINKS))))

# rara's test programs: tests/dosbox/rara/progs/NAME.cpp as tests/NAME.COM,
# linked with rara's DOS platform layer.
RARA_PROG_DIR := tests/dosbox/rara/progs
RARA_PROG_LINKS := $(filter-out wait/dos/main.cpp,$(wildcard wait/dos/*.cpp wait/dos/*.S))
$(foreach f,$(wildcard $(RARA_PROG_DIR)/*.cpp),\
    $(eval $(call runtime_program,$(OUT)/tests/$(call upper,$(basename $(notdir $(f)))).COM,\
        $(f) $(RARA_PROG_LINKS))))

# The stand-in for the main program keeps the one-segment layout: its
# pop-up entry reaches its data through CS, and it cuts its memory block to
# PSP, image and stacks in one segment.
$(OUT)/tests/QVM.EXE: DOS_LDFLAGS += --defsym=__one_segment=1

# ---------------------------------------------------------------- rules

.DELETE_ON_ERROR:
.SECONDARY:
.PHONY: all programs tests
.DEFAULT_GOAL := all
all: programs tests
programs: $(PROGRAMS) $(DOCS)
tests: $(TEST_PROGRAMS)

# $(1) linker script, $(2) objects in link order. An ELF beside the map in
# obj/ keeps the symbols; the program is its loaded bytes.
define link
	@mkdir -p $(@D) $(OBJ)
	@$(LD) $(DOS_LDFLAGS) -T $(1) -Map $(OBJ)/$(notdir $@).map -o $(OBJ)/$(notdir $@).elf $(2)
	@objcopy -O binary $(OBJ)/$(notdir $@).elf $@
endef

# Runtime programs: the entry, the program's objects, the runtime library.
%.EXE: $(CRT0_EXE) $(RUNTIME_LIB) $(EXE_SCRIPT)
	$(call link,$(EXE_SCRIPT),$(CRT0_EXE) $(filter-out $(CRT0_EXE) $(RUNTIME_LIB) $(EXE_SCRIPT),$^) $(RUNTIME_LIB))

%.COM: $(CRT0_COM) $(RUNTIME_LIB) $(COM_SCRIPT)
	$(call link,$(COM_SCRIPT),$(CRT0_COM) $(filter-out $(CRT0_COM) $(RUNTIME_LIB) $(COM_SCRIPT),$^) $(RUNTIME_LIB))

# qvload links nothing but its own code (its own start-up, no runtime), so
# it can use the shorter register calling convention; its resident part
# has to stay small. The resident C++ is optimised as one whole (link-time
# optimisation into one relocatable object, still in a folder named
# "resident" for the linker script): small platform calls are inlined and
# out-of-line copies nobody calls are dropped.
# The host build's simulated loader takes the block's sizes from
# sim/loader_layout.h; the link fails while that differs from the map.
LOADER_FLAGS := -mregparm=3 -mpreferred-stack-boundary=2 -fno-jump-tables -fomit-frame-pointer -malign-data=abi -Oz
LOADER_RESIDENT_CXX := $(filter %.cpp,$(filter loader/resident/% loader/platform/dos/resident/%,$(LOADER_SRCS)))
LOADER_RESIDENT_WHOLE := $(OBJ)/loader/whole/resident/resident_cxx.o
LOADER_OBJS := $(filter-out $(call obj_of,$(LOADER_RESIDENT_CXX)),$(call obj_of,$(LOADER_SRCS))) \
    $(LOADER_RESIDENT_WHOLE)
LOADER_LAYOUT := sim/loader_layout.h
# The list of those sources, rewritten when it changes, so that a removed
# source rebuilds the whole object too.
LOADER_RESIDENT_LIST := $(OBJ)/loader/whole/resident_sources
$(shell mkdir -p $(dir $(LOADER_RESIDENT_LIST)); echo '$(LOADER_RESIDENT_CXX)' | \
    cmp -s - $(LOADER_RESIDENT_LIST) || echo '$(LOADER_RESIDENT_CXX)' > $(LOADER_RESIDENT_LIST))
$(call obj_of,$(LOADER_RESIDENT_CXX)): DOS_CXXFLAGS += -flto
$(LOADER_RESIDENT_WHOLE): $(call obj_of,$(LOADER_RESIDENT_CXX)) $(LOADER_RESIDENT_LIST)
	@mkdir -p $(@D)
	@$(CXX) $(filter-out -MMD -MP,$(DOS_CXXFLAGS)) $(LOADER_FLAGS) -flto -flto-partition=one \
	    -flinker-output=nolto-rel -nostdlib -r -Wl,-melf_i386 -o $@ $(filter %.o,$^)
$(OUT)/QVLOAD.COM: $(LOADER_OBJS) $(LOADER_SCRIPT) tools/loader_layout.sh $(LOADER_LAYOUT)
	$(call link,$(LOADER_SCRIPT),$(LOADER_OBJS))
	@sh tools/loader_layout.sh $(OBJ)/QVLOAD.COM.elf > $(OBJ)/loader_layout.h
	@cmp -s $(OBJ)/loader_layout.h $(LOADER_LAYOUT) || { \
	    echo "$(LOADER_LAYOUT) differs from QVLOAD.COM's link; the link gives:" >&2; \
	    diff $(LOADER_LAYOUT) $(OBJ)/loader_layout.h >&2; \
	    echo "(cp $(OBJ)/loader_layout.h $(LOADER_LAYOUT))" >&2; rm -f $@; exit 1; }
$(OBJ)/loader/%.o: DOS_CXXFLAGS += $(LOADER_FLAGS)

$(OBJ)/%.o: %.cpp
	@mkdir -p $(@D)
	@$(CXX) $(DOS_CXXFLAGS) -c $< -o $@

$(OBJ)/%.o: %.S
	@mkdir -p $(@D)
	@$(CXX) $(DOS_ASFLAGS) -c $< -o $@

-include $(shell find $(OBJ) -name '*.d' 2>/dev/null)
