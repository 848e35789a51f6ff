// loader::platform::call_popup_entry(far_address entry), regparm: EAX =
// the entry, offset in the low word. Called by the pop-up on its own stack.
// The entry is called with interrupts enabled, the flags pushed and a far
// call, DS = the loader's data; it ends with IRET. It keeps DS and SS:SP;
// every other register may come back changed, so the callee-saved ones are
// kept here, ES is set to DS again and the upper half of ESP cleared.

        .code16
        .text
        .globl _ZN6loader8platform16call_popup_entryEj
_ZN6loader8platform16call_popup_entryEj:
        pushl   %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        movl    %eax, popup_entry_target
        sti
        pushf
        lcallw  *popup_entry_target
        cli
        movzwl  %sp, %esp
        pushw   %ds
        popw    %es
        cld
        popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

        .section .psp_spare, "aw", @nobits   // read right after it is written
        .balign 4
popup_entry_target:
        .long   0

        .section .note.GNU-stack, "", @progbits
