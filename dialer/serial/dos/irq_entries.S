// Hardware interrupt entries of the eight IRQ slots, and the null handler
// for INT 1Bh / INT 23h.
//
// Segments (the small model, exe.ld): the code segment holds code only; the
// data segment starts __code_paragraphs paragraphs above it. Rule for
// everything reached from these entries: never read data through CS; in
// the service DS = SS = ES = the data segment.
//
// Entry contract
// - Reached through an interrupt vector, with interrupts disabled, from any
//   context: DOS, the BIOS, another resident program, or this program's own
//   service routine (a higher-priority slot nests while uart_isr runs with
//   interrupts enabled). Nothing may be assumed about SS, SP, DS or ES.
// - Uses 4 bytes of the interrupted stack beyond the IRET frame (AX, DS, BX),
//   then switches to a private stack in the program's data segment.
// - The private stack is handed out in IRQ_STACK_CHUNK pieces from the top
//   of irq_stack_area downwards: each nesting level gets its own piece. The
//   8259 lets a line nest only over a lower-priority one and never over
//   itself, so at most IRQ_SLOTS levels exist at once.
// - Calls irq_slot_dispatch(slot) as GCC's -m16 code expects: DS = SS = ES =
//   the data segment (CS + __code_paragraphs), upper half of ESP zero,
//   direction flag clear, one 32-bit argument on the stack, calll / retl.
//   Every 32-bit general register and DS, ES, SS, ESP are saved and put
//   back; FS and GS are left alone, since no code of the service uses them.
//   DOSBox charges a cycle an instruction, so each one here counts at every
//   interrupt.
// - irq_slot_dispatch returns with interrupts disabled (after the
//   end-of-interrupts), so nothing can enter between the stack switch back
//   and the IRET, which restores the interrupted flags.

    .code16
    .text

#define IRQ_SLOTS 8
// The deepest use of a piece measured in DOSBox (make bench-stacks, over
// QVdial's tests) was 114 bytes: this entry, irq_slot_dispatch and
// uart_isr, at up to 115200 bit/s. 384 leaves 270 for the handlers of
// higher-priority lines (the BIOS's timer and keyboard) that nest on it
// while uart_isr runs with interrupts enabled.
#define IRQ_STACK_CHUNK 384

    .macro irq_entry slot
    .globl irq_entry_\slot
irq_entry_\slot:
    pushw   %ax
    movb    $\slot, %al
    jmp     irq_common
    .endm

    irq_entry 0
    irq_entry 1
    irq_entry 2
    irq_entry 3
    irq_entry 4
    irq_entry 5
    irq_entry 6
    irq_entry 7

irq_common:                              // AL = slot; interrupted stack: AX, IP, CS, FLAGS
    pushw   %ds
    pushw   %bx
    movw    %cs, %bx
    addw    $__code_paragraphs, %bx
    movw    %bx, %ds
    // Interrupts are off: the two scratch words cannot be overwritten by a
    // nested entry before they are pushed on the private stack.
    movw    %ss, irq_scratch_ss
    movl    %esp, irq_scratch_esp
    movw    %bx, %ss
    movzwl  irq_stack_next, %esp
    subw    $IRQ_STACK_CHUNK, irq_stack_next
    pushl   irq_scratch_esp
    pushw   irq_scratch_ss
    pushal
    pushw   %es
    movw    %bx, %es
    cld
    movzbl  %al, %eax
    pushl   %eax
    calll   irq_slot_dispatch
    addl    $4, %esp
    popw    %es
    popal
    addw    $IRQ_STACK_CHUNK, irq_stack_next
    popw    irq_scratch_ss
    popl    irq_scratch_esp
    movw    irq_scratch_ss, %ss
    movl    irq_scratch_esp, %esp
    popw    %bx
    popw    %ds
    popw    %ax
    iret

    .globl irq_null_handler
irq_null_handler:                        // INT 1Bh / INT 23h while a line is hooked
    iret

    .data
    .balign 4
irq_stack_next:     .word irq_stack_area + IRQ_SLOTS * IRQ_STACK_CHUNK
irq_scratch_ss:     .word 0
irq_scratch_esp:    .long 0

    // Offsets of the entries, by slot.
    .section .rodata
    .balign 2
    .globl irq_entry_offsets
irq_entry_offsets:
    .word irq_entry_0, irq_entry_1, irq_entry_2, irq_entry_3
    .word irq_entry_4, irq_entry_5, irq_entry_6, irq_entry_7

    // Not zeroed at start: a stack needs no start value.
    .section .noinit, "aw", @nobits
    .balign 4
    .globl irq_stack_area, irq_stack_area_end
irq_stack_area:
    .skip IRQ_SLOTS * IRQ_STACK_CHUNK
irq_stack_area_end:
