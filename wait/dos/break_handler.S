// rara's INT 23h handler: DOS issues INT 23h when it sees Ctrl-C or
// Ctrl-Break during one of its calls.
//
// Entry contract
// - Reached through INT 23h from inside an INT 21h call, with the registers
//   DOS put back for the program; or from anyone who issues INT 23h.
//   Nothing may be assumed about DS, ES, SS or SP beyond the IRET frame.
// - Changes no register and no flag, uses no stack beyond the IRET frame:
//   the flag lies in the code segment and is reached through CS.
// - Returns with IRET, so DOS carries on with the call it was in; a far
//   return with carry set would have DOS end the program instead.

    .code16
    .text

    .globl rara_break_handler
rara_break_handler:
    movb    $1, %cs:rara_break_flag
    iret

    // Set by the handler, cleared by catch_break; read through CS too.
    .globl rara_break_flag
rara_break_flag:    .byte 0
