// qvload_exec(path, block), regparm (EAX = path, EDX = the parameter
// block, both in the loader's data): DOS EXEC 4B00h. DOS may change every
// register during EXEC, the stack pointer included, so all of them are kept
// and SS:ESP comes back from the code segment. Returns 0 when the child
// ran, else the DOS error code.

        .code16
        .text
        .globl qvload_exec
qvload_exec:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        movw    %ss, %cs:exec_ss
        movl    %esp, %cs:exec_esp
        movl    %edx, %ebx              // ES:BX = the block (ES = DS)
        movl    %eax, %edx              // DS:DX = the path
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs:exec_ss, %ss
        movl    %cs:exec_esp, %esp
        sti
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        cld
        jc      1f                      // mov, pop, cli, sti and cld keep the carry
        xorw    %ax, %ax
1:      movzwl  %ax, %eax
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .data
        .balign 4
exec_esp:   .long 0
exec_ss:    .word 0

        .section .note.GNU-stack, "", @progbits
