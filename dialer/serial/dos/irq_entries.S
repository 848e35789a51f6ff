// Hardware interrupt entries of the eight IRQ slots, each with its slot's
// dispatch in line, and the null handler for INT 1Bh / INT 23h.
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
// - Uses 6 bytes of the interrupted stack beyond the IRET frame (DS, AX,
//   BX), then switches to a private stack in the program's data segment.
// - The private stack is handed out in IRQ_STACK_CHUNK pieces from the top
//   of irq_stack_area downwards: each nesting level gets its own piece. The
//   8259 lets a line nest only over a lower-priority one and never over
//   itself, so at most IRQ_SLOTS levels exist at once, unless a handler
//   chained ahead of an entry sends its end-of-interrupt early and lets the
//   same slot nest. An entry that finds every piece handed out (what it
//   interrupted runs on the last one) serves nothing: it sends the
//   end-of-interrupts and returns, with interrupts disabled throughout,
//   and counts itself in irq_levels_refused. The slot's level already
//   running reads the UART's causes until none is pending; any other
//   device has to ask again. The interrupted SS:ESP is kept in the
//   piece's top 6 bytes, as LSS reads it back.
// - Reads the slot's routine and data from irq_dispatch_slots
//   (irq_dispatch.h: 8 bytes a slot, the routine at 0, its data at 4)
//   through DS. A slot without a routine calls nothing.
// - Calls the routine as GCC's -m16 code expects: DS = SS = ES = the data
//   segment (CS + __code_paragraphs), upper half of ESP zero, direction flag
//   clear, the slot's data as one 32-bit argument on the stack, calll /
//   retl. Every 32-bit general register and DS, ES, SS, ESP are saved and
//   put back, so the routine may change any general register but ESP; FS
//   and GS are left alone, since no code of the service uses them.
// - Once the routine returns: interrupts disabled, a non-specific EOI to the
//   slave 8259 for its lines (slots from IRQ_FIRST_SLAVE_SLOT on) and to the
//   master for every line; nothing can enter between the stack switch back
//   and the IRET, which restores the interrupted flags.
// DOSBox charges a cycle an instruction, so each one here counts at every
// interrupt: each slot has its own copy (no jump, no slot index), and no
// scratch words are copied between the stacks.

    .code16
    .text

#define IRQ_SLOTS 8
// The deepest use of a piece measured in DOSBox (make bench-stacks, over
// QVdial's tests and the serial test programs) was 130 bytes (QVdial: 126):
// this entry, uart_isr and the C++ service, with what nested on it, at up
// to 115200 bit/s; the entry itself takes 48 of them. 384 leaves 254 for
// what nests on a piece while uart_isr runs with interrupts enabled. With
// the priority order PC8250 sets (IRQ 3 first, then 4, 5, 6, 7, 0, 1, 2;
// the slave's lines come in through IRQ 2), that is on the piece of IRQ 4,
// 5 or 7 the handlers of the master lines above it (another device's, or
// 12 bytes of a slot's entry on its way to its own piece); nothing on IRQ
// 3's. The timer and keyboard rank below those lines and nest only on the
// piece of IRQ 2 or of a slave line, over which every master line ranks,
// as do the slave's lines above it.
#define IRQ_STACK_CHUNK 384
#define SAVED_SS_ESP            6       // bytes at a piece's top: ESP, then SS

// irq_dispatch_slot (irq_dispatch.h), IRQ_FIRST_SLAVE_SLOT, the 8259's
// command ports and EOI (pic_registers.h).
#define DISPATCH_SLOT_SIZE      8
#define DISPATCH_ROUTINE        0
#define DISPATCH_DATA           4
#define IRQ_FIRST_SLAVE_SLOT    5
#define PIC_MASTER_COMMAND      0x20
#define PIC_SLAVE_COMMAND       0xA0
#define PIC_OCW2_EOI            0x20

    .macro irq_entry slot
    .globl irq_entry_\slot
irq_entry_\slot:
    pushw   %ds
    pushw   %ax
    pushw   %bx
    movw    %cs, %ax
    addw    $__code_paragraphs, %ax
    movw    %ax, %ds
    movw    irq_stack_next, %bx             // this level's piece ends here
    cmpw    $irq_stack_area, %bx
    jbe     2f                              // none left
    movl    %esp, -SAVED_SS_ESP(%bx)
    movw    %ss, -SAVED_SS_ESP+4(%bx)
    movw    %ax, %ss
    leal    -SAVED_SS_ESP(%bx), %esp        // 16-bit address: upper half zero
    subw    $IRQ_STACK_CHUNK, irq_stack_next
    pushal
    pushw   %es
    movw    %ax, %es
    cld
    movl    irq_dispatch_slots + \slot * DISPATCH_SLOT_SIZE + DISPATCH_ROUTINE, %ecx
    jecxz   1f
    pushl   irq_dispatch_slots + \slot * DISPATCH_SLOT_SIZE + DISPATCH_DATA
    calll   *%ecx
    popl    %ecx                            // drops the argument
1:  cli
    movb    $PIC_OCW2_EOI, %al
    .if \slot >= IRQ_FIRST_SLAVE_SLOT
    outb    %al, $PIC_SLAVE_COMMAND
    .endif
    outb    %al, $PIC_MASTER_COMMAND
    popw    %es
    popal
    addw    $IRQ_STACK_CHUNK, irq_stack_next
    lssl    (%esp), %esp                    // the interrupted SS:ESP
3:  popw    %bx
    popw    %ax
    popw    %ds
    iret
2:  incw    irq_levels_refused
    movb    $PIC_OCW2_EOI, %al
    .if \slot >= IRQ_FIRST_SLAVE_SLOT
    outb    %al, $PIC_SLAVE_COMMAND
    .endif
    outb    %al, $PIC_MASTER_COMMAND
    jmp     3b
    .endm

    irq_entry 0
    irq_entry 1
    irq_entry 2
    irq_entry 3
    irq_entry 4
    irq_entry 5
    irq_entry 6
    irq_entry 7

    .globl irq_null_handler
irq_null_handler:                        // INT 1Bh / INT 23h while a line is hooked
    iret

    .data
    .balign 2
irq_stack_next:     .word irq_stack_area + IRQ_SLOTS * IRQ_STACK_CHUNK
    // Entries that found no piece left and served nothing but the
    // end-of-interrupts.
    .globl irq_levels_refused
irq_levels_refused: .word 0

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
