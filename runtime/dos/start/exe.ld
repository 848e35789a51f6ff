/* An MZ .EXE whose code, data and stack share one 64 KB segment: the
   32-byte header is emitted here, there are no relocations, and CS = SS =
   the load segment. DOS gives the program exactly the segment. The ELF
   output becomes the file with objcopy -O binary (by load address). */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

__stack_size = DEFINED(__stack_size) ? __stack_size : 0x2000;
__heap_minimum = DEFINED(__heap_minimum) ? __heap_minimum : 0x1000;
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
        SHORT(0)                                   /* SS, relative to the load segment */
        SHORT(__stack_top)                         /* SP */
        SHORT(0)                                   /* checksum */
        SHORT(_start)                              /* IP */
        SHORT(0)                                   /* CS */
        SHORT(0x1C)                                /* relocation table offset */
        SHORT(0)                                   /* overlay */
        LONG(0)
    }

    .image 0 : AT(0x20)
    {
        *(.text.entry)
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
    __image_end = .;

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
__extra_paragraphs = (0x10000 - __image_end) / 16;
ASSERT(__bss_end + __heap_minimum <= __stack_limit,
       "program does not fit into one 64 KB segment with its stack and the smallest heap")
