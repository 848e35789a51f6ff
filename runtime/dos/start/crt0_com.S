// Entry of a .COM program: CS = DS = ES = SS = the PSP, the image at 100h.
// The program needs the whole 64 KB segment; with less memory it ends with
// a message.

        .code16
        .section .text.entry, "ax", @progbits
        .globl _start
_start:
        jmp     start_com

        .section .text.start_com, "ax", @progbits
start_com:
        mov     %cs, %dx                // the PSP
        mov     0x02, %ax               // PSP: first segment after our memory
        sub     %dx, %ax
        cmp     $0x1000, %ax
        jb      too_small
        cli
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

too_small:
        mov     $no_memory, %dx
        mov     $0x09, %ah              // DOS: write $-terminated text
        int     $0x21
        mov     $0x4C08, %ax            // exit code 8, as DOS's own "insufficient memory"
        int     $0x21

        .section .rodata.start_com, "a", @progbits
no_memory:
        .ascii  "Not enough memory\r\n$"
