// IRQLATE's handler for COM1's IRQ 4 (INT 0Ch): reads the interrupt cause
// and the received byte, notes the BIOS tick count, counts the call, and
// sends the end-of-interrupt. With irqlate_hold not 0 it first holds the
// line in service for that many ticks with interrupts enabled, the hot
// key pressed at its start (the hot key's shift keys in the BIOS flags and
// a keyboard event, the answer to the keyboard's enable command), and
// counts in irqlate_inside the pop-ups that started meanwhile; the flags
// are put back. Interrupt context, on the interrupted stack (8 bytes
// beyond the frame; the timer's and keyboard's handlers nest on it while
// it holds); tiny model, so the data lie in CS.

        .code16
        .text
        .globl irqlate_handler, irqlate_count, irqlate_byte, irqlate_cause, irqlate_tick
        .globl irqlate_hold, irqlate_inside

#define COM1 0x3F8
#define UART_IIR 2
#define PIC_COMMAND_PORT 0x20
#define PIC_END_OF_INTERRUPT 0x20
#define BIOS_DATA 0x40
#define BIOS_TICKS 0x6C
#define BIOS_KEYBOARD_FLAGS 0x17
#define SHIFT_BITS 0x0F
#define HOTKEY_SHIFT 0x0A               // the stand-in's: Alt + left Shift
#define POPUP_COUNT 0xF0                // the stand-in's count, in the BIOS data
#define KEYBOARD_DATA_PORT 0x60
#define KEYBOARD_ENABLE 0xF4            // answered with FAh and IRQ 1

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
        cmpw    $0, %cs:irqlate_hold
        je      2f
        push    %cx
        mov     BIOS_KEYBOARD_FLAGS, %cl
        mov     %cl, %al
        and     $~SHIFT_BITS, %al
        or      $HOTKEY_SHIFT, %al
        mov     %al, BIOS_KEYBOARD_FLAGS
        mov     POPUP_COUNT, %ax
        mov     %ax, %cs:irqlate_inside
        mov     BIOS_TICKS, %dx
        sti
        mov     $KEYBOARD_ENABLE, %al
        out     %al, $KEYBOARD_DATA_PORT
1:      mov     BIOS_TICKS, %ax
        sub     %dx, %ax
        cmp     %cs:irqlate_hold, %ax
        jb      1b
        cli
        mov     %cl, BIOS_KEYBOARD_FLAGS
        mov     POPUP_COUNT, %ax
        sub     %ax, %cs:irqlate_inside
        negw    %cs:irqlate_inside
        pop     %cx
2:      mov     BIOS_TICKS, %ax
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
irqlate_hold:   .word 0
irqlate_inside: .word 0
irqlate_byte:   .byte 0
irqlate_cause:  .byte 0

        .section .note.GNU-stack, "", @progbits
