// Hardware interrupt entries of the eight IRQ slots, and the null handler
// for INT 1Bh / INT 23h.
//
// Entry contract
// - Reached through an interrupt vector, with interrupts disabled, from any
//   context: DOS, the BIOS, another resident program, or this program's own
//   service routine (a higher-priority slot nests while uart_isr runs with
//   interrupts enabled). Nothing may be assumed about SS, SP, DS or ES.
// - Uses 4 bytes of the interrupted stack beyond the IRET frame (AX, DS, BX),
//   then switches to a private stack in the program's own segment.
// - The private stack is handed out in IRQ_STACK_CHUNK pieces from the top
//   of irq_stack_area downwards: each nesting level gets its own piece. The
//   8259 lets a line nest only over a lower-priority one and never over
//   itself, so at most IRQ_SLOTS levels exist at once.
// - Calls irq_slot_dispatch(slot) as GCC's -m16 code expects: CS = DS = SS =
//   ES = the program's segment (saved in the code segment by
//   irq_entries_init), upper half of ESP zero, direction flag clear, one
//   32-bit argument on the stack, calll / retl. Every 32-bit general
//   register and DS, ES, SS, ESP are saved and put back; FS and GS are left
//   alone, since no code of the service uses them. DOSBox charges a cycle
//   an instruction, so each one here counts at every interrupt.
// - irq_slot_dispatch returns with interrupts disabled (after the
//   end-of-interrupts), so nothing can enter between the stack switch back
//   and the IRET, which restores the interrupted flags.

    .code16
    .text

#define IRQ_SLOTS 8
#define IRQ_STACK_CHUNK 512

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
    movw    %cs:irq_program_ds, %bx
    movw    %bx, %ds
    // Interrupts are off: the two scratch words cannot be overwritten by a
    // nested entry before they are pushed on the private stack.
    movw    %ss, %cs:irq_scratch_ss
    movl    %esp, %cs:irq_scratch_esp
    movw    %bx, %ss
    movzwl  %cs:irq_stack_next, %esp
    subw    $IRQ_STACK_CHUNK, %cs:irq_stack_next
    pushl   %cs:irq_scratch_esp
    pushw   %cs:irq_scratch_ss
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
    addw    $IRQ_STACK_CHUNK, %cs:irq_stack_next
    popw    %cs:irq_scratch_ss
    popl    %cs:irq_scratch_esp
    movw    %cs:irq_scratch_ss, %ss
    movl    %cs:irq_scratch_esp, %esp
    popw    %bx
    popw    %ds
    popw    %ax
    iret

    .globl irq_null_handler
irq_null_handler:                        // INT 1Bh / INT 23h while a line is hooked
    iret

    // Kept in the code segment: the only segment an entry can reach before
    // it has loaded DS.
    .balign 2
    .globl irq_program_ds
irq_program_ds:     .word 0
irq_stack_next:     .word irq_stack_area + IRQ_SLOTS * IRQ_STACK_CHUNK
irq_scratch_ss:     .word 0
irq_scratch_esp:    .long 0

    // Offsets of the entries, by slot.
    .globl irq_entry_offsets
irq_entry_offsets:
    .word irq_entry_0, irq_entry_1, irq_entry_2, irq_entry_3
    .word irq_entry_4, irq_entry_5, irq_entry_6, irq_entry_7

    .bss
    .balign 4
irq_stack_area:
    .skip IRQ_SLOTS * IRQ_STACK_CHUNK
