// STKPROBE: measures how deep a program's stacks were used.
//
//   STKPROBE lo hi [lo hi ...]   (up to 8 pairs, hex offsets)
//       fills all free conventional memory with the byte PROBE_PATTERN,
//       hooks INT 21h and stays resident. When a program ends with INT 21h
//       AH=4Ch, each range lo..hi of its stack segment (SS at the exit) is
//       scanned from lo upwards for the first byte that is no longer the
//       pattern: hi minus that offset is the range's deepest use, for a
//       stack that grows down from hi. The last exit's figures are kept.
//   STKPROBE
//       writes the kept figures, "range LLLL-HHHH deepest DDDD" (hex) and
//       "exits N", unhooks INT 21h and frees the resident copy. Exit code 1
//       when no copy is resident.
//
// Run it as the last command before the program, so that no other program
// writes the filled memory first. A stack that the start-up zeroes, or a
// range outside the program's memory, shows as used in full.
//
// The hook: interrupt context, reached by INT 21h with interrupts off;
// switches to a stack of its own before it pushes anything, so that the
// program's stack below its SP stays as the program left it.

        .code16

#define PROBE_PATTERN 0xA5
#define MAX_RANGES 8
#define PSP_TAIL_LENGTH 0x80
#define PSP_TAIL 0x81
#define PSP_END_SEGMENT 0x02
#define PSP_ENVIRONMENT 0x2C
#define MCB_OWNER 1
#define MCB_SIZE 3
#define FILL_CHUNK_PARAGRAPHS 0x800     // 32 KB per rep stosw

        .section .text.entry, "ax", @progbits
        .globl _start
_start:
        jmp     start

        .section .resident, "awx", @progbits

signature:      .ascii  "STKPROBE"
old_int21:      .word   0, 0            // offset, segment
range_count:    .word   0
ranges:         .skip   4 * MAX_RANGES  // lo, hi
deepest:        .skip   2 * MAX_RANGES
exits:          .word   0
saved_ax:       .word   0
caller_sp:      .word   0
caller_ss:      .word   0
        .balign 2
        .skip   128
probe_stack_top:

probe_int21:
        cmp     $0x4C, %ah
        je      1f
        ljmp    *%cs:old_int21
1:      mov     %ax, %cs:saved_ax
        mov     %ss, %cs:caller_ss
        mov     %sp, %cs:caller_sp
        mov     %cs, %ax
        mov     %ax, %ss
        mov     $probe_stack_top, %sp
        push    %bx
        push    %cx
        push    %si
        push    %di
        push    %ds
        push    %es
        pushf
        mov     %ax, %ds
        mov     caller_ss, %es
        cld
        incw    exits
        xor     %bx, %bx
        mov     $ranges, %si
2:      cmp     range_count, %bx
        jae     4f
        mov     (%si), %di              // lo
        mov     2(%si), %cx             // hi
        xor     %ax, %ax
        sub     %di, %cx
        jbe     3f
        mov     $PROBE_PATTERN, %al
        repe scasb
        mov     $0, %ax
        je      3f                      // all of it still the pattern
        mov     2(%si), %ax
        sub     %di, %ax
        inc     %ax                     // DI is one past the first changed byte
3:      shl     $1, %bx
        mov     %ax, deepest(%bx)
        shr     $1, %bx
        inc     %bx
        add     $4, %si
        jmp     2b
4:      popf
        pop     %es
        pop     %ds
        pop     %di
        pop     %si
        pop     %cx
        pop     %bx
        mov     %cs:caller_ss, %ss
        mov     %cs:caller_sp, %sp
        mov     %cs:saved_ax, %ax
        ljmp    *%cs:old_int21

// ---------------------------------------------------------------- start-up

        .section .text.start, "ax", @progbits
start:
        mov     $own_stack_top, %sp
        cld
        mov     $PSP_TAIL, %si
        mov     PSP_TAIL_LENGTH, %cl
        xor     %ch, %ch
        add     %si, %cx                // CX = end of the tail
        xor     %bx, %bx                // numbers read
5:      call    read_hex                // AX = the number, CF when none
        jc      6f
        cmp     $2 * MAX_RANGES, %bx
        jae     usage
        shl     $1, %bx
        mov     %ax, ranges(%bx)
        shr     $1, %bx
        inc     %bx
        jmp     5b
6:      test    %bx, %bx
        jz      report
        test    $1, %bx
        jnz     usage
        shr     $1, %bx
        mov     %bx, range_count

        // The environment is not kept: free it first, so that it is filled too.
        mov     PSP_ENVIRONMENT, %es
        mov     $0x49, %ah
        int     $0x21
        movw    $0, PSP_ENVIRONMENT

        // This program's block beyond what stays resident.
        mov     $__bss_end + 15, %ax
        shr     $4, %ax
        mov     %cs, %dx
        add     %dx, %ax
        mov     PSP_END_SEGMENT, %dx
        sub     %ax, %dx
        call    fill

        // Every free block of the memory chain.
        mov     $0x52, %ah
        int     $0x21
        mov     %es:-2(%bx), %ax        // the first memory control block
7:      mov     %ax, %es
        mov     %es:MCB_SIZE, %dx
        cmpw    $0, %es:MCB_OWNER
        jne     8f
        push    %ax
        inc     %ax
        call    fill
        pop     %ax
        mov     %ax, %es
8:      cmpb    $'Z', %es:0
        je      9f
        cmpb    $'M', %es:0
        jne     9f                      // a broken chain: stop
        add     %es:MCB_SIZE, %ax
        inc     %ax
        jmp     7b

9:      mov     $0x3521, %ax
        int     $0x21
        mov     %bx, old_int21
        mov     %es, old_int21 + 2
        mov     $0x2521, %ax
        mov     $probe_int21, %dx
        int     $0x21
        mov     $installed, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $__resident_end + 15, %dx
        shr     $4, %dx
        mov     $0x3100, %ax
        int     $0x21

usage:
        mov     $usage_text, %dx
        mov     $0x09, %ah
        int     $0x21
        mov     $0x4C02, %ax
        int     $0x21

// Fills DX paragraphs from segment AX with the pattern. Changes AX, CX,
// DX, DI, ES.
fill:
        test    %dx, %dx
        jz      2f
        mov     %dx, %cx
        cmp     $FILL_CHUNK_PARAGRAPHS, %cx
        jbe     1f
        mov     $FILL_CHUNK_PARAGRAPHS, %cx
1:      sub     %cx, %dx
        mov     %ax, %es
        add     %cx, %ax
        shl     $3, %cx                 // words
        xor     %di, %di
        push    %ax
        mov     $(PROBE_PATTERN << 8 | PROBE_PATTERN), %ax
        rep stosw
        pop     %ax
        jmp     fill
2:      ret

// Reads a hex number from DS:SI (below CX), skipping blanks. AX = the
// number; CF set when there is none.
read_hex:
        xor     %ax, %ax
        xor     %dx, %dx                // digits read
1:      cmp     %cx, %si
        jae     4f
        mov     (%si), %dl
        cmp     $' ', %dl
        je      2f
        cmp     $'\t', %dl
        jne     3f
2:      inc     %si
        jmp     1b
3:      xor     %dh, %dh
        push    %bx
        xor     %bx, %bx                // digits read
5:      cmp     %cx, %si
        jae     7f
        mov     (%si), %dl
        sub     $'0', %dl
        cmp     $9, %dl
        jbe     6f
        or      $0x20, %dl              // lower case
        sub     $'a' - '0' - 10, %dl
        cmp     $10, %dl
        jb      7f
        cmp     $15, %dl
        ja      7f
6:      shl     $4, %ax
        or      %dl, %al
        inc     %bx
        inc     %si
        jmp     5b
7:      test    %bx, %bx
        pop     %bx
        jz      4f
        clc
        ret
4:      stc
        ret

// ---------------------------------------------------------------- report

report:
        mov     $0x3521, %ax
        int     $0x21                   // ES:BX = the INT 21h handler
        cmp     $probe_int21, %bx
        jne     not_resident
        mov     $signature, %si
        mov     %si, %di
        mov     $8, %cx
        repe cmpsb
        jne     not_resident
        mov     %es, %ax
        mov     %ax, %fs                // the resident copy
        xor     %bx, %bx
1:      cmp     %fs:range_count, %bx
        jae     2f
        mov     $range_text, %dx
        call    print
        shl     $2, %bx
        mov     %fs:ranges(%bx), %ax
        call    print_hex
        mov     $'-', %dl
        call    print_char
        mov     %fs:ranges + 2(%bx), %ax
        call    print_hex
        shr     $1, %bx
        mov     $deepest_text, %dx
        call    print
        mov     %fs:deepest(%bx), %ax
        call    print_hex
        shr     $1, %bx
        mov     $new_line, %dx
        call    print
        inc     %bx
        jmp     1b
2:      mov     $exits_text, %dx
        call    print
        mov     %fs:exits, %ax
        call    print_hex
        mov     $new_line, %dx
        call    print
        push    %ds
        lds     %fs:old_int21, %dx
        mov     $0x2521, %ax
        int     $0x21
        pop     %ds
        mov     %fs, %ax
        mov     %ax, %es
        mov     $0x49, %ah
        int     $0x21
        mov     $0x4C00, %ax
        int     $0x21

not_resident:
        mov     $not_resident_text, %dx
        call    print
        mov     $0x4C01, %ax
        int     $0x21

print:
        mov     $0x09, %ah
        int     $0x21
        ret

print_char:
        mov     $0x02, %ah
        int     $0x21
        ret

// AX as four hex digits.
print_hex:
        push    %cx
        mov     $4, %cx
1:      rol     $4, %ax
        push    %ax
        and     $0x0F, %al
        add     $'0', %al
        cmp     $'9', %al
        jbe     2f
        add     $'A' - '9' - 1, %al
2:      mov     %al, %dl
        call    print_char
        pop     %ax
        loop    1b
        pop     %cx
        ret

        .section .rodata.stkprobe, "a", @progbits
installed:      .ascii  "STKPROBE: memory filled, INT 21h hooked\r\n$"
usage_text:     .ascii  "STKPROBE: lo hi [lo hi ...], up to 8 pairs of hex offsets\r\n$"
not_resident_text: .ascii "STKPROBE: not resident\r\n$"
range_text:     .ascii  "range $"
deepest_text:   .ascii  " deepest $"
exits_text:     .ascii  "exits $"
new_line:       .ascii  "\r\n$"

        .section .bss.stkprobe, "aw", @nobits
        .skip   256
own_stack_top:

        .section .note.GNU-stack, "", @progbits
