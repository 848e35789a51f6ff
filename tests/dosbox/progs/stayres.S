// STAYRES: stays resident with nothing but its PSP, so that a test has a
// program in memory after qvload (a memory block behind qvload's that is
// not the last). Hooks nothing.

        .code16
        .section .text.entry, "ax", @progbits
        .globl _start
_start:
        mov     $0x3100, %ax            // stay resident, return code 0
        mov     $0x10, %dx              // paragraphs: the PSP
        int     $0x21

        .section .note.GNU-stack, "", @progbits
