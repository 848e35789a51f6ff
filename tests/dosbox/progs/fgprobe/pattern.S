// The probe's memory pattern, one 64 KB segment per call: the dword at
// offset 4 n holds value + n * step. Called from .code16gcc C++ (cdecl,
// 32-bit return address and arguments); EBX, ESI, EDI, EBP and ES kept.
//
// void fg_pattern_fill(uint16_t segment, uint16_t dwords, uint32_t value, uint32_t step)
// uint32_t fg_pattern_check(uint16_t segment, uint16_t dwords, uint32_t value, uint32_t step)
//     -> the number of dwords that differ

        .code16

        .section .text.fg_pattern_fill, "ax", @progbits
        .globl fg_pattern_fill
        .type fg_pattern_fill, @function
fg_pattern_fill:
        pushl   %edi
        push    %es
        movw    10(%esp), %es           // 4 return + 4 + 2 pushed
        movw    14(%esp), %cx
        movl    18(%esp), %eax
        movl    22(%esp), %edx
        xor     %di, %di
        jcxz    2f
1:      movl    %eax, %es:(%di)
        addl    %edx, %eax
        add     $4, %di
        loop    1b
2:      pop     %es
        popl    %edi
        retl
        .size fg_pattern_fill, . - fg_pattern_fill

        .section .text.fg_pattern_check, "ax", @progbits
        .globl fg_pattern_check
        .type fg_pattern_check, @function
fg_pattern_check:
        pushl   %edi
        pushl   %ebx
        push    %es
        movw    14(%esp), %es           // 4 return + 8 + 2 pushed
        movw    18(%esp), %cx
        movl    22(%esp), %eax
        movl    26(%esp), %edx
        xorl    %ebx, %ebx
        xor     %di, %di
        jcxz    3f
1:      cmpl    %eax, %es:(%di)
        je      2f
        incl    %ebx
2:      addl    %edx, %eax
        add     $4, %di
        loop    1b
3:      movl    %ebx, %eax
        pop     %es
        popl    %ebx
        popl    %edi
        retl
        .size fg_pattern_check, . - fg_pattern_check

        .section .note.GNU-stack, "", @progbits

// void fg_copy(uint16_t to_segment, uint16_t from_segment, uint16_t dwords):
// a plain memory copy, for the timing runs.
        .section .text.fg_copy, "ax", @progbits
        .globl fg_copy
        .type fg_copy, @function
fg_copy:
        pushl   %esi
        pushl   %edi
        push    %ds
        push    %es
        movw    16(%esp), %es           // 4 return + 8 + 4 pushed
        movw    20(%esp), %cx
        movw    24(%esp), %ax
        mov     %cx, %ds
        mov     %ax, %cx
        xor     %si, %si
        xor     %di, %di
        cld
        rep movsl
        pop     %es
        pop     %ds
        popl    %edi
        popl    %esi
        retl
        .size fg_copy, . - fg_copy
