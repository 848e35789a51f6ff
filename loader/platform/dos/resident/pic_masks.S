// loader::platform::pic_masks(), set_pic_masks(uint16_t masks) and
// narrow_pic_masks(uint16_t masks), regparm (EAX = masks): the 8259s'
// interrupt masks, the master's in the low byte, the slave's in the high
// byte. Called by the pop-up (interrupt context) and the registration.

        .code16
        .text
        .globl _ZN6loader8platform9pic_masksEv, _ZN6loader8platform13set_pic_masksEt
        .globl _ZN6loader8platform16narrow_pic_masksEt

#define PIC_MASTER_MASK 0x21
#define PIC_SLAVE_MASK 0xA1

_ZN6loader8platform9pic_masksEv:
        inb     $PIC_SLAVE_MASK, %al
        movb    %al, %ah
        inb     $PIC_MASTER_MASK, %al
        movzwl  %ax, %eax
        retl

_ZN6loader8platform16narrow_pic_masksEt:
        movw    %ax, %dx
        inb     $PIC_SLAVE_MASK, %al
        orb     %dh, %al
        movb    %al, %ah
        inb     $PIC_MASTER_MASK, %al
        orb     %dl, %al
_ZN6loader8platform13set_pic_masksEt:
        outb    %al, $PIC_MASTER_MASK
        movb    %ah, %al
        outb    %al, $PIC_SLAVE_MASK
        retl

        .section .note.GNU-stack, "", @progbits
