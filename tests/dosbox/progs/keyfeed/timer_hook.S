// The resident part of KEYFEED: an INT 1Ch handler and its schedule. It
// lies in .resident, below __resident_end, which is all that stays in
// memory. keyfeed.cpp fills the schedule before hooking the vector.
//
// Interrupt context, called through INT 1Ch from the timer interrupt, 18.2
// times a second, on the interrupted program's stack (10 bytes used beyond
// the frame). The previous handler is called first; then, when the wait
// before the next key is over, the key goes into the BIOS keyboard buffer
// through INT 16h AH=05h (a full buffer is tried again on the next tick).
// After the last key the handler takes itself out of the chain when the
// vector still points at it; otherwise it stays in the chain doing nothing.

        .code16
        .section .resident, "awx", @progbits

        .globl keyfeed_timer, keyfeed_old_vector, keyfeed_count, keyfeed_next
        .globl keyfeed_wait, keyfeed_keys, keyfeed_delays

#define KEYFEED_MAX_KEYS 200
#define IVT_INT_1C 0x70                 // 1Ch * 4

keyfeed_timer:
        pushf                           // as an interrupt: the old handler returns with IRET
        lcall   *%cs:keyfeed_old_vector
        push    %ax
        push    %bx
        push    %cx
        push    %ds
        mov     %cs, %ax
        mov     %ax, %ds
        cmpb    $0, keyfeed_busy
        jne     done
        incb    keyfeed_busy
        sti                             // INT 1Ch may be entered with interrupts off
        mov     keyfeed_next, %bx
        cmp     keyfeed_count, %bx
        jae     finished
        cmpw    $0, keyfeed_wait
        je      send
        decw    keyfeed_wait
        jmp     leave
send:
        shl     $1, %bx
        mov     keyfeed_keys(%bx), %cx  // CH scan code, CL character
        mov     $0x05, %ah
        int     $0x16
        test    %al, %al                // 1: the buffer is full
        jnz     leave
        incw    keyfeed_next
        mov     keyfeed_next, %bx
        cmp     keyfeed_count, %bx
        jae     leave
        shl     $1, %bx
        mov     keyfeed_delays(%bx), %ax
        mov     %ax, keyfeed_wait
        jmp     leave
finished:
        push    %es
        xor     %ax, %ax
        mov     %ax, %es
        cli
        cmpw    $keyfeed_timer, %es:IVT_INT_1C
        jne     1f
        mov     %cs, %ax
        cmp     %ax, %es:IVT_INT_1C + 2
        jne     1f
        mov     keyfeed_old_vector, %ax
        mov     %ax, %es:IVT_INT_1C
        mov     keyfeed_old_vector + 2, %ax
        mov     %ax, %es:IVT_INT_1C + 2
1:      pop     %es
leave:
        cli
        decb    keyfeed_busy
done:
        pop     %ds
        pop     %cx
        pop     %bx
        pop     %ax
        iret

        .balign 2
keyfeed_old_vector:     .word 0, 0      // offset, segment
keyfeed_count:          .word 0
keyfeed_next:           .word 0
keyfeed_wait:           .word 0         // ticks before keyfeed_keys[keyfeed_next]
keyfeed_busy:           .byte 0
        .balign 2
keyfeed_keys:           .skip 2 * KEYFEED_MAX_KEYS
keyfeed_delays:         .skip 2 * KEYFEED_MAX_KEYS

        .section .note.GNU-stack, "", @progbits
