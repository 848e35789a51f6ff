/* An MZ .EXE in the small model: the code in its own segment from offset 0,
   then a 64 KB data segment with the constants, data, .noinit, .bss, the
   start-up's copies, the heap and, at its top, the stack; DS = SS = ES.
   CS = the load segment, SS = the load segment + __code_paragraphs (DOS
   adds the load segment to both header fields), so there are no
   relocations. DOS gives the program exactly the code and the data
   segment. The ELF output becomes the file with objcopy -O binary (by
   load address).

   ld --defsym=__one_segment=1 links the one-segment layout instead: code
   and data in one 64 KB segment, CS = DS = SS, __code_paragraphs = 0. */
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
    .header 0x100000 : AT(0)
    {
        SHORT(0x5A4D)                              /* "MZ" */
        SHORT(__file_size % 512)                   /* bytes in the last page */
        SHORT((__file_size + 511) / 512)           /* pages */
        SHORT(0)                                   /* relocations */
        SHORT(2)                                   /* header paragraphs */
        SHORT(__extra_paragraphs)                  /* minimum memory beyond the image */
        SHORT(__extra_paragraphs)                  /* maximum */
        SHORT(__code_paragraphs)                   /* SS, relative to the load segment */
        SHORT(__stack_top)                         /* SP */
        SHORT(0)                                   /* checksum */
        SHORT(_start)                              /* IP */
        SHORT(0)                                   /* CS */
        SHORT(0x1C)                                /* relocation table offset */
        SHORT(0)                                   /* overlay */
        LONG(0)
    }

    .text 0 : AT(0x20)
    {
        *(.text.entry)
        *(.text .text.*)
        . = ALIGN(16);
    }
    __code_size = SIZEOF(.text);
    /* Where the data segment starts in the load module. */
    __data_offset = DEFINED(__one_segment) ? 0 : __code_size;
    __code_paragraphs = __data_offset / 16;

    .data (DEFINED(__one_segment) ? __code_size : 0) : AT(0x20 + __code_size)
    {
        /* No object at DS:0, where its address would be the null pointer. */
        . += DEFINED(__one_segment) ? 0 : 16;
        *(.rodata .rodata.*)
        . = ALIGN(4);
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
        *(.data .data.*)
        . = ALIGN(16);
    }
    __image_end = LOADADDR(.data) + SIZEOF(.data) - 0x20;

    /* Not zeroed by the start-up: stacks that need no start value. */
    .noinit (NOLOAD) :
    {
        __noinit_start = .;
        *(.noinit .noinit.*)
        . = ALIGN(16);
        __noinit_end = .;
    }

    .bss (NOLOAD) :
    {
        __bss_start = .;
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

__file_size = 0x20 + __image_end;
/* Up to the end of the data segment. */
__extra_paragraphs = (__data_offset + 0x10000 - __image_end) / 16;
ASSERT(DEFINED(__one_segment) || __code_size <= 0x10000,
       "the code does not fit into its 64 KB segment")
ASSERT(__bss_end + __environment_room + __heap_minimum <= __stack_limit,
       "the data segment has no room for the environment copy, the smallest heap and the stack")
