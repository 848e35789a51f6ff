// The resident part of HOTKEY: an INT 1Ch handler that presses the hot key
// once, as DOSBox allows. It lies in .resident, below __resident_end, which
// is all that stays in memory; hotkey.cpp fills the settings first.
//
// Interrupt context, called through INT 1Ch from the timer interrupt, on
// the interrupted program's stack (8 bytes used beyond the frame). The
// previous handler is called first. When hotkey_wait ticks have passed, the
// BIOS shift flags get hotkey_shift in their low four bits and a byte goes
// to the keyboard controller, which answers with FAh and IRQ 1; two ticks
// later the flags are put back and the handler takes itself out of the
// chain when the vector still points at it.

        .code16
        .section .resident, "awx", @progbits

        .globl hotkey_timer, hotkey_old_vector, hotkey_wait, hotkey_shift

#define IVT_INT_1C 0x70                 // 1Ch * 4
#define BIOS_DATA 0x40
#define KEYBOARD_FLAGS 0x17
#define SHIFT_BITS 0x0F
#define KEYBOARD_DATA_PORT 0x60
#define KEYBOARD_ENABLE 0xF4
#define RELEASE_TICKS 2

hotkey_timer:
        pushf                           // as an interrupt: the old handler returns with IRET
        lcall   *%cs:hotkey_old_vector
        push    %ax
        push    %ds
        push    %es
        mov     %cs, %ax
        mov     %ax, %ds
        mov     $BIOS_DATA, %ax
        mov     %ax, %es
        cmpb    $2, hotkey_state
        je      done
        cmpw    $0, hotkey_wait
        je      act
        decw    hotkey_wait
        jmp     done
act:
        cmpb    $1, hotkey_state
        je      release
        mov     %es:KEYBOARD_FLAGS, %al
        mov     %al, hotkey_saved_flags
        and     $~SHIFT_BITS, %al
        or      hotkey_shift, %al
        mov     %al, %es:KEYBOARD_FLAGS
        mov     $KEYBOARD_ENABLE, %al
        out     %al, $KEYBOARD_DATA_PORT
        movb    $1, hotkey_state
        movw    $RELEASE_TICKS, hotkey_wait
        jmp     done
release:
        mov     hotkey_saved_flags, %al
        mov     %al, %es:KEYBOARD_FLAGS
        movb    $2, hotkey_state
        xor     %ax, %ax
        mov     %ax, %es
        cli
        cmpw    $hotkey_timer, %es:IVT_INT_1C
        jne     done
        mov     %cs, %ax
        cmp     %ax, %es:IVT_INT_1C + 2
        jne     done
        mov     hotkey_old_vector, %ax
        mov     %ax, %es:IVT_INT_1C
        mov     hotkey_old_vector + 2, %ax
        mov     %ax, %es:IVT_INT_1C + 2
done:
        pop     %es
        pop     %ds
        pop     %ax
        iret

        .balign 2
hotkey_old_vector:      .word 0, 0      // offset, segment
hotkey_wait:            .word 0         // ticks before the next step
hotkey_shift:           .byte 0
hotkey_saved_flags:     .byte 0
hotkey_state:           .byte 0         // 0 waiting, 1 pressed, 2 done

        .section .note.GNU-stack, "", @progbits
