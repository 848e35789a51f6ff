// qvload's interrupt entries: timer 08h, idle 28h, keyboard 09h, disk 13h,
// video 10h, multiplex 2Fh, critical error 24h, break 1Bh/23h, and the
// mouse IRQ stub. They run on every such interrupt of the machine, so they
// test a flag or two and chain; only a due or possible decision goes to C++.
//
// Entry contract (all entries)
// - Reached through an interrupt vector (INT or IRQ) with interrupts
//   disabled, from any context: DOS, the BIOS, any program, a 386 program
//   with live 32-bit registers. Nothing is assumed about SS, SP, DS, ES, FS,
//   GS, the upper halves of the 32-bit registers or the direction flag.
// - Tiny model: the loader's data lie in its code segment, so the entries
//   read their state (flags, old vectors, video_busy) through CS and load no
//   data segment unless they call C++. old_int10 and old_int2f are thus
//   themselves the code-segment slots the video and multiplex entries chain
//   through: no copy to keep in step, and valid from the moment
//   install_hooks has stored them, before it sets the vector.
// - Video and multiplex: no frame is built when a call is passed on; every
//   register, DS and BP included, goes through untouched. The video entry
//   pushes the IRET frame of its call to the BIOS (6 bytes).
// - Multiplex, AH = F2h: the entry answers F200h, F202h, a hot-key change
//   (F201h once registered) and the undefined functions itself, in AX
//   alone, on the caller's stack with nothing pushed beyond the INT's IRET
//   frame and with interrupts disabled throughout: no stack of its own is
//   needed, so none can overflow under a nested interrupt. Only the
//   registration goes to C++.
// - Timer and idle call the previous handler first (6 bytes on the
//   interrupted stack), then go to C++ only when a pop-up is due and none
//   runs. Keyboard reads port 60h first, chains at once while a pop-up is
//   due or running or when the shift keys held are not exactly the hot
//   key's (so no hot key at all while hotkey_shift is 0); only then does it
//   ask C++ whether this is the hot key.
// - C++ runs only on the loader's pop-up stack (call_on_popup_stack): on
//   the interrupted stack only the near return
//   address (2 bytes; the keyboard entry also AX, and DS for a moment)
//   beyond the IRET frame.
//   There every 32-bit general register, DS, ES, FS, GS and the whole ESP
//   are saved and put back; the C++ is called as -m16 code expects it:
//   CS = DS = ES = SS = the loader's segment, upper half of ESP zero,
//   direction flag clear, regparm (EAX = the interrupt_frame's address).
// - The pop-up stack serves the pop-up (timer, idle), the keyboard decision
//   and the registration (the first F201h, which enables interrupts); none of
//   these can run while another uses it: the keyboard and timer/idle entries
//   only go there with popup_active and hotkey_pending clear, and the
//   registration only happens while popup_active is still 1.
// - The scratch words below are used only with interrupts disabled: the C++
//   may enable them, but the old SS:ESP is on the new stack by then, and
//   interrupts are disabled again before the scratch words are read back.
//   Each is read right after it is written, and none is written while the
//   main program's pop-up entry runs, so they live in the PSP's spare bytes
//   (the default FCBs', unused once the main program is started), not in
//   the resident part.

        .code16
        .text

// Used at most, measured in DOSBox over registrations and pop-ups on each
// medium (make bench-loader): 150 bytes, the test main program's entry with
// nested timer ticks included. The rest is for the main program's entry
// and the hardware interrupts that nest while interrupts are enabled.
#define POPUP_STACK_BYTES 384
#define MULTIPLEX_ID 0xF2
#define INSTALLED_CHECK 0x00
#define REGISTER_FUNCTION 0x01
#define UNLOAD_FUNCTION 0x02
#define INSTALLED 0x00FF
#define FAILURE 0xFFFF
#define KEYBOARD_DATA_PORT 0x60
#define PIC_COMMAND_PORT 0x20
#define PIC_END_OF_INTERRUPT 0x20
#define BIOS_DATA_SEGMENT 0x40
#define BIOS_KEYBOARD_FLAGS 0x17
#define SHIFT_KEY_BITS 0x0F
#define HOTKEY_SHIFT_OFFSET 6           // in registration_block, then hotkey_scan
#define FLAGS_IF 0x0200                 // the interrupt flag
#define FRAME_EAX 28                    // in interrupt_frame

// The C++ they call (loader/resident_hooks.h).
#define TIMER_HOOK _ZN6loader10timer_hookEv
#define IDLE_HOOK _ZN6loader5popupEv            // idle_hook is the pop-up itself
#define KEYBOARD_HOOK _ZN6loader13keyboard_hookEh
#define REGISTRATION_SERVICE _ZN6loader20registration_serviceERNS_15interrupt_frameE

// Timer and idle: the previous handler first, then the decision when a
// pop-up is due and none runs.
timer_entry:
        pushf
        lcallw  *%cs:old_int08
        cli
        cmpw    $0, %cs:hotkey_pending
        je      1f
        movw    $TIMER_HOOK, %cs:entry_function
        jmp     decide_unless_popup_active
idle_entry:
        pushf
        lcallw  *%cs:old_int28
        cli
        cmpw    $0, %cs:hotkey_pending
        je      1f
        movw    $IDLE_HOOK, %cs:entry_function
decide_unless_popup_active:
        cmpw    $0, %cs:popup_active
        jne     1f
        call    call_on_popup_stack
1:      iret

keyboard_entry:
        pushw   %ax
        inb     $KEYBOARD_DATA_PORT, %al
        cmpw    $0, %cs:hotkey_pending
        jne     1f
        cmpw    $0, %cs:popup_active
        jne     1f
        pushw   %ds                     // the shift keys held must be the hot key's
        pushw   $BIOS_DATA_SEGMENT
        popw    %ds
        movb    BIOS_KEYBOARD_FLAGS, %ah
        popw    %ds
        andb    $SHIFT_KEY_BITS, %ah
        jz      1f
        cmpb    %cs:registration + HOTKEY_SHIFT_OFFSET, %ah
        jne     1f
        movw    $keyboard_decision, %cs:entry_function
        call    call_on_popup_stack     // AL, the byte read, is the frame's EAX
        cmpb    $0, %cs:entry_result
        je      1f
        popw    %ax                     // swallowed: acknowledged and EOI sent
        iret
1:      popw    %ax
        ljmpw   *%cs:old_int09

keyboard_decision:                      // EAX = the frame; its AL = the byte read
        movzbl  FRAME_EAX(%eax), %eax
        jmp     KEYBOARD_HOOK

// The caller gets the BIOS's result flags (carry: error) with its own
// interrupt flag: a BIOS that returns with a plain IRET hands back the
// disabled interrupts of its entry.
disk_entry:
        pushf
        incw    %cs:disk_busy
        lcallw  *%cs:old_int13
        pushf                           // the BIOS's flags; then BP, AX
        decw    %cs:disk_busy
        pushw   %bp
        movw    %sp, %bp
        pushw   %ax
        movw    2(%bp), %ax
        andw    $~FLAGS_IF, %ax
        andw    $FLAGS_IF, 8(%bp)       // the caller's flags in its IRET frame
        orw     %ax, 8(%bp)
        popw    %ax
        popw    %bp
        popf
        iret

video_entry:
        pushf
        incw    %cs:video_busy
        lcallw  *%cs:old_int10
        decw    %cs:video_busy
        iret                            // the caller's flags, not the BIOS's

multiplex_entry:
        cmpb    $MULTIPLEX_ID, %ah
        je      1f
        ljmpw   *%cs:old_int2f
1:      cmpb    $INSTALLED_CHECK, %al
        jne     2f
        movw    $INSTALLED, %ax
        iret
2:      cmpb    $UNLOAD_FUNCTION, %al
        jne     3f
        movw    $1, %cs:unload_requested
        xorw    %ax, %ax
        iret
3:      cmpb    $REGISTER_FUNCTION, %al
        jne     5f
        cmpw    $0, %cs:registered
        je      4f
        movw    %es:HOTKEY_SHIFT_OFFSET(%bx), %ax   // a hot-key change only
        movw    %ax, %cs:registration + HOTKEY_SHIFT_OFFSET
        jmp     5f
4:      cmpw    $0, %cs:registration_open           // once per EXEC, while the
        je      5f                                  // registration code is there
        movw    $REGISTRATION_SERVICE, %cs:entry_function
        call    call_on_popup_stack                 // the answer in the frame's AX
        iret
5:      movw    $FAILURE, %ax
        iret

critical_error_entry:
        movw    %cs:critical_error_answer, %ax
        iret

break_entry:
        iret

mouse_irq_stub:
        pushw   %ax
        movb    $PIC_END_OF_INTERRUPT, %al
        outb    %al, $PIC_COMMAND_PORT
        popw    %ax
        iret

// Saves the interrupted program's registers on the pop-up stack as the
// interrupt_frame (DS ES FS GS, then PUSHAD), calls *entry_function with its
// address, puts everything back as the frame then holds it (so an answer
// written into the frame's EAX comes back in EAX). Leaves the function's AL
// in entry_result. Near call, interrupts off.
call_on_popup_stack:
        movl    %esp, %cs:scratch_esp
        movw    %ss, %cs:scratch_ss
        movw    %sp, %cs:saved_stack
        movw    %ss, %cs:saved_stack + 2
        lss     %cs:popup_stack, %sp
        movzwl  %sp, %esp
        pushw   %cs:scratch_ss
        pushl   %cs:scratch_esp
        pushw   %ds
        pushw   %es
        pushw   %fs
        pushw   %gs
        pushal
        movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        cld
        movzwl  %sp, %eax
        movzwl  entry_function, %ecx
        calll   *%ecx
        cli
        movb    %al, entry_result
        popal
        popw    %gs
        popw    %fs
        popw    %es
        popw    %ds
        popl    %cs:scratch_esp
        popw    %cs:scratch_ss
        movw    %cs:scratch_ss, %ss
        movl    %cs:scratch_esp, %esp
        ret

        // Offsets of the entries, in the order of loader::hook_id; only the
        // start-up reads them.
        .section .init.rodata, "a", @progbits
        .globl hook_entry_offsets
hook_entry_offsets:
        .word   timer_entry, idle_entry, keyboard_entry, disk_entry, video_entry
        .word   multiplex_entry, critical_error_entry, break_entry, mouse_irq_stub

        .section .psp_spare, "aw", @nobits
        .balign 4
scratch_esp:        .long 0
scratch_ss:         .word 0
entry_result:       .byte 0

        .data
        .balign 2
entry_function:     .word 0             // the C++ function's offset
        .globl popup_stack
// The pop-up stack's SS:SP; its segment is set at start-up.
popup_stack:        .word popup_stack_top, 0

// Filled with popup_stack_fill at start-up, so that the deepest use can be
// read from the resident loader (make bench-loader).
        .globl popup_stack_area, popup_stack_top, popup_stack_fill
        .set    popup_stack_fill, 0x5A
        .bss
        .balign 4
popup_stack_area:
        .skip   POPUP_STACK_BYTES
popup_stack_top:

        .section .note.GNU-stack, "", @progbits
