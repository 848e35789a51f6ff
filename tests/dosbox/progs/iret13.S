// IRET13: stays resident with INT 13h pointing at a bare IRET, a disk BIOS
// that returns with the flags of its entry (interrupts disabled when it is
// called from a hook that pushed its own flags). DOSBox's DOS does its
// file work without INT 13h, so nothing else needs the disk BIOS here.

        .code16
        .section .text.entry, "ax", @progbits
        .globl _start
_start:
        mov     $0x2513, %ax            // set vector 13h to DS:DX
        mov     $disk_bios, %dx
        int     $0x21
        mov     $0x3100, %ax            // stay resident, return code 0
        mov     $0x12, %dx              // paragraphs: the PSP and disk_bios
        int     $0x21
disk_bios:
        iret

        .section .note.GNU-stack, "", @progbits
