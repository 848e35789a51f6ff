// loader::platform::dos_exchange_allocation(uint16_t state), regparm (EAX
// = state): DOS's allocation strategy in AL and upper memory link in AH put
// in force, the previous ones returned likewise. A DOS before 5 has no
// link: its query (5802h) fails with the carry set and AX = 0001h, and
// then no link is set (5803h is not issued), so the pop-up's restore,
// whose own query fails the same way, sets none either. Called from the
// pop-up and the start-up; DOS may be entered (the pop-up's own
// conditions).

        .code16
        .text
        .globl _ZN6loader8platform23dos_exchange_allocationEt

#define DOS_GET_STRATEGY 0x5800
#define DOS_SET_STRATEGY 0x5801
#define DOS_GET_UMB_LINK 0x5802
#define DOS_SET_UMB_LINK 0x5803

_ZN6loader8platform23dos_exchange_allocationEt:
        pushw   %bx                     // only BX is written (DOS keeps the upper halves)
        movw    %ax, %cx                // CL: strategy, CH: link to set
        movw    $DOS_GET_STRATEGY, %ax
        int     $0x21
        movb    %al, %dl
        movw    $DOS_GET_UMB_LINK, %ax
        int     $0x21
        movb    %al, %dh
        jc      1f                      // no link to query: none to set either
        movzbw  %ch, %bx
        movw    $DOS_SET_UMB_LINK, %ax
        int     $0x21
1:      movzbw  %cl, %bx
        movw    $DOS_SET_STRATEGY, %ax
        int     $0x21
        movw    %dx, %ax                // a 16-bit result: the compiler reads AX alone
        popw    %bx
        retl

        .section .note.GNU-stack, "", @progbits
