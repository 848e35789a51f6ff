// The interrupt callers declared in bios_call.h. Real-mode 16-bit code,
// called from .code16gcc C++ with the cdecl convention (32-bit return
// address and argument), with DS = SS = the program's data segment; CS
// may be another segment, so nothing here is read through CS. EBX, ESI,
// EDI, EBP, DS and ES are preserved.
//
// x86_regs layout: ax 0, bx 2, cx 4, dx 6, si 8, di 10, ds 12, es 14, flags 16.

        .code16

        .macro INTERRUPT_CALLER name, number
        .section .text.\name, "ax", @progbits
        .globl \name
        .type \name, @function
\name:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        push    %ds
        push    %es
        movl    24(%esp), %ebx          // frame: 4 return + 16 + 4 pushed above
        push    %bx                     // kept for the way back
        movw    14(%bx), %es
        movw    (%bx), %ax
        movw    4(%bx), %cx
        movw    6(%bx), %dx
        movw    8(%bx), %si
        movw    10(%bx), %di
        pushw   12(%bx)                 // the frame's DS, loaded last
        movw    2(%bx), %bx
        pop     %ds
        int     $\number
        pushf
        push    %ds
        push    %bx
        push    %ax
        mov     %ss, %ax                // SS = the program's data segment
        mov     %ax, %ds
        movw    8(%esp), %bx            // the frame pointer pushed above
        pop     %ax
        movw    %ax, (%bx)
        pop     %ax
        movw    %ax, 2(%bx)
        pop     %ax
        movw    %ax, 12(%bx)
        movw    %cx, 4(%bx)
        movw    %dx, 6(%bx)
        movw    %si, 8(%bx)
        movw    %di, 10(%bx)
        movw    %es, 14(%bx)
        pop     %ax
        movw    %ax, 16(%bx)
        add     $2, %sp
        pop     %es
        pop     %ds
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        andl    $1, %eax                // the carry flag
        retl
        .size \name, . - \name
        .endm

        INTERRUPT_CALLER call_int10, 0x10
        INTERRUPT_CALLER call_int15, 0x15
        INTERRUPT_CALLER call_int16, 0x16
        INTERRUPT_CALLER call_int1a, 0x1A
        INTERRUPT_CALLER call_int21, 0x21
