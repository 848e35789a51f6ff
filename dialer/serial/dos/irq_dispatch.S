// irq_slot_dispatch in the DOS build: from an IRQ slot's interrupt entry
// (irq_entries.S) to the slot's service routine, then the end-of-interrupts.
//
// Contract
// - Interrupt context: called by the entry as void irq_slot_dispatch(int16_t
//   slot) with GCC's -m16 convention: calll / retl, the argument in the low
//   half of 4(%esp), interrupts disabled, direction flag clear, DS = SS = ES
//   = the program's data. Changes EAX, ECX, EDX and the flags only (the
//   routine, a C function, keeps the others).
// - Reads irq_dispatch_slots (irq_dispatch.h: 8 bytes a slot, the routine
//   at 0, its data at 4) through DS; nothing through CS.
// - A slot outside the table returns at once. A slot without a routine
//   calls nothing. Returns with interrupts disabled after a non-specific EOI
//   to the slave 8259 for its lines (slots from IRQ_FIRST_SLAVE_SLOT on) and
//   to the master for every line, so nothing enters between the entry's
//   stack switch back and its IRET.
// - Uses 8 bytes of stack beyond its return address, and the routine's.

    .code16
    .text

#define IRQ_SLOT_COUNT          8
#define IRQ_FIRST_SLAVE_SLOT    5
#define DISPATCH_SLOT_SIZE      8
#define DISPATCH_ROUTINE        0
#define DISPATCH_DATA           4
#define PIC_MASTER_COMMAND      0x20
#define PIC_SLAVE_COMMAND       0xA0
#define PIC_OCW2_EOI            0x20

    .globl irq_slot_dispatch
irq_slot_dispatch:
    movzwl  4(%esp), %eax
    cmpw    $IRQ_SLOT_COUNT, %ax
    jae     2f
    pushl   %eax
    movl    irq_dispatch_slots + DISPATCH_ROUTINE(,%eax,DISPATCH_SLOT_SIZE), %ecx
    testl   %ecx, %ecx
    jz      1f
    pushl   irq_dispatch_slots + DISPATCH_DATA(,%eax,DISPATCH_SLOT_SIZE)
    calll   *%ecx
    addl    $4, %esp
1:  popl    %eax
    cli
    cmpw    $IRQ_FIRST_SLAVE_SLOT, %ax
    movb    $PIC_OCW2_EOI, %al
    jb      3f
    outb    %al, $PIC_SLAVE_COMMAND
3:  outb    %al, $PIC_MASTER_COMMAND
2:  retl
