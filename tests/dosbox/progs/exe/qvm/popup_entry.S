// The stand-in's pop-up entry, and the helper that moves its start-up onto
// a stack inside the memory it keeps.
//
// qvm_popup_entry: interrupt context, called by qvload's pop-up with the
// flags pushed and a far call (so it ends with IRET), interrupts enabled,
// on qvload's small pop-up stack, DS = qvload's data, SS:ESP in no known
// state beyond SP. Before any C++ it switches to a stack of its own in this
// image (CS = the image's one segment) and pushes nothing on qvload's
// stack. It puts back every register, qvload's DS and SS:ESP included,
// before the IRET.

        .code16

#define POPUP_STACK_BYTES 2048
#define START_STACK_BYTES 2048

        .section .text.qvm_popup_entry, "ax", @progbits
        .globl qvm_popup_entry
        .type qvm_popup_entry, @function
qvm_popup_entry:
        mov     %ax, %cs:entry_ax
        mov     %ss, %cs:caller_ss
        movl    %esp, %cs:caller_esp
        mov     %cs, %ax
        cli
        mov     %ax, %ss
        movl    $popup_stack_top, %esp
        sti
        mov     %cs:entry_ax, %ax
        pushal
        push    %ds
        push    %es
        push    %fs
        push    %gs
        mov     %cs, %ax
        mov     %ax, %ds
        mov     %ax, %es
        cld
        xorl    %ebp, %ebp
        calll   qvm_popup
        pop     %gs
        pop     %fs
        pop     %es
        pop     %ds
        popal
        cli
        movw    %cs:caller_ss, %ss
        movl    %cs:caller_esp, %esp
        iret
        .size qvm_popup_entry, . - qvm_popup_entry

// [[noreturn]] void qvm_start_on_own_stack(void (*run)()): run, on the
// start stack below (in .bss, so inside the block the stand-in keeps when
// it shrinks its memory). run must not return.
        .section .text.qvm_start_on_own_stack, "ax", @progbits
        .globl qvm_start_on_own_stack
        .type qvm_start_on_own_stack, @function
qvm_start_on_own_stack:
        movl    4(%esp), %eax
        cli
        movl    $start_stack_top, %esp
        sti
        calll   *%eax
1:      hlt
        jmp     1b
        .size qvm_start_on_own_stack, . - qvm_start_on_own_stack

        .section .data.qvm_popup_entry, "aw", @progbits
        .balign 4
caller_esp:     .long 0
caller_ss:      .word 0
entry_ax:       .word 0

        .section .bss.qvm_stacks, "aw", @nobits
        .balign 16
        .skip   POPUP_STACK_BYTES
popup_stack_top:
        .skip   START_STACK_BYTES
start_stack_top:

        .section .note.GNU-stack, "", @progbits
