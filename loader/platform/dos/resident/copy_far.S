// loader::platform::copy_far(to_segment, to_offset, from_segment,
// from_offset, count), regparm: EAX, EDX, ECX, then from_offset and count
// on the stack (32-bit slots above the 32-bit return address). Dwords
// first, then the 0 to 3 bytes left; the direction flag is clear, as the
// C++ keeps it. 16-bit string addressing changes only SI, DI and CX, whose
// upper halves stay as they were; SI, DI, DS and ES are put back.

        .code16
        .text
        .globl _ZN6loader8platform8copy_farEttttt
_ZN6loader8platform8copy_farEttttt:
        pushw   %si
        pushw   %di
        pushw   %ds
        pushw   %es
        movw    %ax, %es
        movw    %dx, %di
        movw    %cx, %ds
        movw    12(%esp), %si           // from_offset, above the 8 bytes pushed
        movw    16(%esp), %cx           // count
        movw    %cx, %ax
        shrw    $2, %cx
        rep movsl
        andw    $3, %ax
        movw    %ax, %cx
        rep movsb
        popw    %es
        popw    %ds
        popw    %di
        popw    %si
        retl

        .section .note.GNU-stack, "", @progbits
