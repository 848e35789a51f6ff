// Entry of an .EXE program. The header (exe.ld) makes CS = SS = the load
// segment and SP the segment's top; DS = ES = the PSP on entry. The program
// then runs with CS = DS = ES = SS in its one 64 KB segment.

        .code16
        .section .text.entry, "ax", @progbits
        .globl _start
_start:
        mov     %ds, %dx                // the PSP
        mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        cli
        mov     %ax, %ss
        mov     $__stack_top, %sp
        sti
        cld
        mov     $__bss_start, %di
        mov     $__bss_end, %cx
        sub     %di, %cx
        xor     %al, %al
        rep stosb
        movzwl  %sp, %esp               // compiled code addresses with ESP and EBP
        xorl    %ebp, %ebp
        movzwl  %dx, %edx
        pushl   %edx
        calll   rt_dos_start            // does not return
1:      hlt
        jmp     1b
