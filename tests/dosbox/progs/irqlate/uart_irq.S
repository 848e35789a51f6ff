// IRQLATE's handler for COM1's IRQ 4 (INT 0Ch): reads the interrupt cause
// and the received byte, notes the BIOS tick count, counts the call, and
// sends the end-of-interrupt. Interrupt context, on the interrupted stack
// (6 bytes beyond the frame); tiny model, so the data lie in CS.

        .code16
        .text
        .globl irqlate_handler, irqlate_count, irqlate_byte, irqlate_cause, irqlate_tick

#define COM1 0x3F8
#define UART_IIR 2
#define PIC_COMMAND_PORT 0x20
#define PIC_END_OF_INTERRUPT 0x20
#define BIOS_DATA 0x40
#define BIOS_TICKS 0x6C

irqlate_handler:
        push    %ax
        push    %dx
        push    %ds
        mov     $COM1 + UART_IIR, %dx
        in      %dx, %al
        mov     %al, %cs:irqlate_cause
        mov     $COM1, %dx
        in      %dx, %al
        mov     %al, %cs:irqlate_byte
        mov     $BIOS_DATA, %ax
        mov     %ax, %ds
        mov     BIOS_TICKS, %ax
        mov     %ax, %cs:irqlate_tick
        incw    %cs:irqlate_count
        mov     $PIC_END_OF_INTERRUPT, %al
        out     %al, $PIC_COMMAND_PORT
        pop     %ds
        pop     %dx
        pop     %ax
        iret

        .data
        .balign 2
irqlate_count:  .word 0
irqlate_tick:   .word 0
irqlate_byte:   .byte 0
irqlate_cause:  .byte 0

        .section .note.GNU-stack, "", @progbits
