// Entry of an .EXE program (exe.ld). DOS has loaded CS = the code segment
// and SS:SP = the data segment and the top of the stack; DS = ES = the PSP
// on entry. The program then runs with DS = ES = SS = its data segment
// (the same as CS in the one-segment layout).

        .code16
        .section .text.entry, "ax", @progbits
        .globl _start
_start:
        mov     %ds, %dx                // the PSP
        mov     %ss, %ax
        mov     %ax, %ds
        mov     %ax, %es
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
