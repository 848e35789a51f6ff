/* QVLOAD.COM: tiny model, CS = DS = SS = the PSP's segment, the image at
   100h. The resident part comes first and the initialisation after it;
   resident code and data are chosen by object file: everything compiled
   from a folder named "resident" (loader/resident, loader/dos/resident,
   loader/platform/dos/resident).

     0000  PSP (256 bytes, DOS's); the entries' scratch words at 5Ch, in
           the default FCBs (.psp_spare), clear of the DTA at 80h
     0100  entry jump to the initialisation routine
           resident code: interrupt entries, the resident C++, the DOS
             services that the resident part calls
           resident data, sorted by alignment: state, the permanent hook
             table, the pop-up stack; zero-initialised data is written
             into the file as zeros, so nothing needs clearing at start-up
     qvload_init = __resident_end, on a paragraph: the initialisation
           routine, its first byte; initialisation code, init-only
           constants, messages and data. Once resident, the mouse state
           buffer (mouse_state, as large as the driver asked at start-up)
           lies here, over the initialisation code.
     __init_bss_start .. __init_bss_end: init-only zeroed data (cleared by
           the initialisation routine; not in the file)
     __init_stack_bottom .. __init_stack_top: the start-up stack
     __image_end: end of what the running loader uses

   Resident size handed to DOS = paragraphs from the PSP to qvload_init,
   plus the mouse state buffer's, rounded up. The ELF output becomes the
   file with objcopy -O binary. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

__init_stack_size = 1024;

SECTIONS
{
    /* Scratch words of the interrupt entries in the PSP's spare bytes: the
       default FCBs at 5Ch and 6Ch, which only the EXEC reads, up to the
       DTA at 80h. */
    .psp_spare 0x5C (NOLOAD) :
    {
        */resident/*.o(.psp_spare)
        __psp_spare_end = .;
    }

    .image 0x100 : AT(0)
    {
        *(.text.entry)
        */resident/*.o(.text .text.*)
        */resident/*.o(.rodata .rodata.*)
        */resident/*.o(SORT_BY_ALIGNMENT(.data) SORT_BY_ALIGNMENT(.data.*))
        */resident/*.o(SORT_BY_ALIGNMENT(.bss) SORT_BY_ALIGNMENT(.bss.*) COMMON)
        . = ALIGN(16);
        __resident_end = .;
        mouse_state = .;
        *(.text.init_routine)
        *(.text .text.*)
        *(.init.rodata)
        *(.rodata .rodata.*)
        *(.data .data.*)
        __init_array_start = .;
        KEEP(*(.init_array .init_array.* .ctors .ctors.*))
        __init_array_end = .;
    }

    .bss (NOLOAD) :
    {
        __init_bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        __init_bss_end = .;
        . = ALIGN(16);
        __init_stack_bottom = .;
        . += __init_stack_size;
        __init_stack_top = .;
        __image_end = .;
    }

    /DISCARD/ :
    {
        *(.fini_array*) *(.eh_frame*) *(.note*) *(.comment)
    }
}

ASSERT(__psp_spare_end <= 0x80, "the PSP's spare bytes end at the DTA")
ASSERT(__init_array_start == __init_array_end, "qvload has no global constructors to run")
ASSERT(qvload_init == __resident_end, "the initialisation routine must follow the resident part")
ASSERT(__image_end <= 0xFFF0, "qvload does not fit into one 64 KB segment")
