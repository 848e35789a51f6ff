/* A .COM program: the PSP and the image in one 64 KB segment, the image at
   100h. Code and data in .resident sections come right after the entry
   jump, below __resident_end, so a program that stays resident can keep
   only that much. The ELF output becomes the file with objcopy -O binary. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

__stack_size = DEFINED(__stack_size) ? __stack_size : 0x2000;
__heap_minimum = DEFINED(__heap_minimum) ? __heap_minimum : 0x1000;
/* The most the start-up copies of the environment (start.cpp). */
__environment_room = DEFINED(__environment_room) ? __environment_room : 0x1000;
__stack_top = 0xFFF0;
__stack_limit = __stack_top - __stack_size;

SECTIONS
{
    .image 0x100 : AT(0)
    {
        *(.text.entry)
        KEEP(*(.resident .resident.*))
        . = ALIGN(16);
        __resident_end = .;
        *(.text .text.*)
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data .data.*)
        . = ALIGN(16);
    }

    .bss (NOLOAD) :
    {
        __bss_start = .;
        *(.noinit .noinit.*)
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }

    /DISCARD/ :
    {
        *(.fini_array*) *(.text.exit*) *(.eh_frame*) *(.note*) *(.comment)
    }
}

ASSERT(__bss_end + __heap_minimum <= __stack_limit,
       "program does not fit into one 64 KB segment with its stack and the smallest heap")
