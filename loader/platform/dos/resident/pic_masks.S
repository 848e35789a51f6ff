// loader::platform::pic_masks(), set_pic_masks(uint16_t masks) and
// pic_in_service(), regparm (EAX = masks): the 8259s' interrupt masks and
// in-service registers, the master's in the low byte, the slave's in the
// high byte of AX (the compiler reads no more of a 16-bit result).
// pic_in_service selects ISR for the command-port reads (OCW3 0Bh) and IRR
// again after them (OCW3 0Ah), as the BIOS leaves it. Called by the pop-up
// (interrupt context, interrupts disabled for pic_in_service) and by the
// registration.

        .code16
        .text
        .globl _ZN6loader8platform9pic_masksEv, _ZN6loader8platform13set_pic_masksEt
        .globl _ZN6loader8platform14pic_in_serviceEv

#define PIC_MASTER_COMMAND 0x20
#define PIC_MASTER_MASK 0x21
#define PIC_SLAVE_COMMAND 0xA0
#define PIC_SLAVE_MASK 0xA1
#define OCW3_READ_IRR 0x0A
#define OCW3_READ_ISR 0x0B

_ZN6loader8platform9pic_masksEv:
        inb     $PIC_SLAVE_MASK, %al
        movb    %al, %ah
        inb     $PIC_MASTER_MASK, %al
        retl

_ZN6loader8platform13set_pic_masksEt:
        outb    %al, $PIC_MASTER_MASK
        movb    %ah, %al
        outb    %al, $PIC_SLAVE_MASK
        retl

_ZN6loader8platform14pic_in_serviceEv:
        movb    $OCW3_READ_ISR, %al
        outb    %al, $PIC_MASTER_COMMAND
        outb    %al, $PIC_SLAVE_COMMAND
        inb     $PIC_SLAVE_COMMAND, %al
        movb    %al, %ah
        inb     $PIC_MASTER_COMMAND, %al
        xchgw   %ax, %dx
        movb    $OCW3_READ_IRR, %al
        outb    %al, $PIC_MASTER_COMMAND
        outb    %al, $PIC_SLAVE_COMMAND
        xchgw   %ax, %dx
        retl

        .section .note.GNU-stack, "", @progbits
