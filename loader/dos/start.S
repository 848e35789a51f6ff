// QVLOAD.COM's entry: the jump over the resident part at 100h, and the
// initialisation routine, whose first byte is where the resident part ends.
// DOS starts a .COM with CS = DS = ES = SS = the PSP; the stack moves to the
// start-up stack at the end of the image with interrupts disabled.

        .code16
        .section .text.entry, "ax", @progbits
        .globl _start
_start:
        jmp     qvload_init

        .section .text.init_routine, "ax", @progbits
        .globl qvload_init
qvload_init:
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cli
        movw    %ax, %ss
        movl    $__init_stack_top, %esp
        sti
        cld
        movw    %ax, psp_segment
        movw    %ax, popup_stack + 2
        movw    $__init_bss_start, %di
        movw    $__init_bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    $popup_stack_area, %di
        movw    $popup_stack_top, %cx
        subw    %di, %cx
        movb    $popup_stack_fill, %al
        rep stosb
        xorl    %ebp, %ebp
        calll   _ZN6loader11qvload_mainEv
        movw    $0x4C00, %ax
        int     $0x21

        .section .note.GNU-stack, "", @progbits
