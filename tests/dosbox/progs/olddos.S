// OLDDOS [Q | R]
// Makes DOS look like one before 5 to the upper memory link calls of the
// programs started after it: stays resident with INT 21h hooked so that
// 5802h (get the link) and 5803h (set it) fail as they do there, carry set
// and AX = 0001h (invalid function), and counts each. Every other call
// goes on to DOS. Run again, it asks the resident copy (AX = 58FEh, 58FFh:
// the counts in AX, carry clear) and ends with a count as its exit code:
// OLDDOS Q the 5802h calls, OLDDOS R the 5803h calls (the low byte).
//
// The hook runs in the context of any INT 21h call, on the caller's stack
// (2 bytes beyond the frame).

        .code16
        .section .text.entry, "ax", @progbits
        .globl _start

#define PSP_TAIL_LENGTH 0x80
#define PSP_TAIL 0x81
#define GET_LINK 0x5802
#define SET_LINK 0x5803
#define ASK_GETS 0x58FE
#define ASK_SETS 0x58FF
#define INVALID_FUNCTION 1
#define FLAGS_CARRY 1
#define FRAME_FLAGS 6                   // from BP after PUSH BP: BP, IP, CS, FLAGS
#define RESIDENT_PARAGRAPHS 0x20        // the PSP and all of this, with room

_start:
        mov     $PSP_TAIL, %si
        xor     %ch, %ch
        mov     PSP_TAIL_LENGTH, %cl
1:      jcxz    install
        lodsb
        dec     %cx
        and     $0xDF, %al              // upper case
        mov     $ASK_GETS, %dx
        cmp     $'Q', %al
        je      ask
        mov     $ASK_SETS, %dx
        cmp     $'R', %al
        je      ask
        jmp     1b
ask:
        mov     %dx, %ax
        int     $0x21
        mov     $0x4C, %ah              // AL: the count
        int     $0x21
install:
        mov     $0x3521, %ax
        int     $0x21
        mov     %bx, old_int21
        mov     %es, old_int21 + 2
        mov     $0x2521, %ax
        mov     $hook, %dx
        int     $0x21
        mov     $0x3100, %ax            // stay resident, return code 0
        mov     $RESIDENT_PARAGRAPHS, %dx
        int     $0x21

hook:
        cmp     $GET_LINK, %ax
        je      get_link
        cmp     $SET_LINK, %ax
        je      set_link
        cmp     $ASK_GETS, %ax
        je      ask_gets
        cmp     $ASK_SETS, %ax
        je      ask_sets
        ljmp    *%cs:old_int21
get_link:
        incw    %cs:gets
        jmp     refuse
set_link:
        incw    %cs:sets
refuse:
        mov     $INVALID_FUNCTION, %ax
        push    %bp
        mov     %sp, %bp
        orb     $FLAGS_CARRY, FRAME_FLAGS(%bp)
        pop     %bp
        iret
ask_gets:
        mov     %cs:gets, %ax
        jmp     answer
ask_sets:
        mov     %cs:sets, %ax
answer:
        push    %bp
        mov     %sp, %bp
        andb    $~FLAGS_CARRY, FRAME_FLAGS(%bp)
        pop     %bp
        iret

        .balign 2
old_int21:      .word 0, 0
gets:           .word 0
sets:           .word 0

        .section .note.GNU-stack, "", @progbits
