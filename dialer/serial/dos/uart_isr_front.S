// uart_isr in the DOS build: the front of the UART interrupt service. It
// serves the common receive interrupt itself and hands everything else to
// the C++ service (dialer/serial/uart_isr.cpp), which the host build runs
// for every cause.
//
// Contract
// - Interrupt context: called only from an IRQ slot's interrupt entry
//   (irq_entries.S) as void uart_isr(isr_data_block*) with GCC's -m16
//   convention: calll / retl, the argument at 4(%esp), interrupts disabled,
//   direction flag clear, DS = SS = ES = the program's data. The entry puts
//   back every register, so this front changes EAX, EBX, ECX, EDX, ESI, EDI
//   and the flags and keeps only EBP and ESP (more than a C function may:
//   it is no routine for any other caller).
// - Reaches data through DS (the block) and ES (the string instructions'
//   destination) only; nothing is read through CS.
// - Enables interrupts and reads IIR. Two causes are served here, on a
//   16550 with no flow control on (IIR's bits 7-6 both set: the FIFO is
//   on, as PC8250 leaves it exactly when uart_type is UART_TYPE_16550):
//   - transmitter empty (IIR C2h), with no flow-control character waiting
//     and no hold from the remote: a burst of up to a FIFO's worth, its
//     first byte at once (the line is sending its last one), the rest with
//     one REP OUTSB up to the ring's end (the next burst goes on from
//     there); counted in tx_interrupts;
//   - received data at the FIFO's trigger level (IIR C4h: cause 04h
//     without the time-out bit): the byte the cause vouches for, then one
//     more per look at LSR while it says one waits and room lasts up to
//     the ring's end, each straight into the ring with INSB; every LSR
//     value ORed into line_status (on some chips a byte's parity, framing
//     and break bits show only while it is the next to read; the first
//     one's would have made IIR report line status), rx_interrupts
//     counted. The cause vouches for one byte only: FCR is write-only, and
//     the trigger level may be lower than the one PC8250 programs
//     (another program driving the port, a UART that raises the cause
//     early).
//   After either, IIR is read again and its cause served the same way until
//   nothing is pending; each pass moves bytes through a ring, so the passes
//   end when a ring is full or empty at the latest. Any other cause goes
//   to uart_isr_serve with the IIR value read (reading IIR clears a
//   transmitter-empty cause, so a value read is passed on, never read
//   twice). When room ends (or there is none) while LSR still says a byte
//   waits, uart_isr_take_rest goes on.
// - Uses 12 bytes of stack beyond its return address at most, and the C++
//   service's when it calls it.
// DOSBox charges about a cycle an instruction and one a byte of a string
// instruction: this path reaches the first byte some 40 instructions
// sooner than the C++ service and spends 7 a byte.

    .code16
    .text

// isr_data_block offsets, held by the static_asserts in isr_data_block.h.
#define BLOCK_BASE              0
#define BLOCK_TX_RUNNING        6
#define BLOCK_RX_INTERRUPTS     8
#define BLOCK_TX_INTERRUPTS     10
#define BLOCK_LINE_STATUS       16
#define BLOCK_HANDSHAKE_ON      18
#define BLOCK_BLOCKED           22
#define BLOCK_HANDSHAKE_CHAR    24
#define BLOCK_TX_HEAD           28
#define BLOCK_TX_TAIL           (BLOCK_TX_HEAD + 2)
#define BLOCK_TX_DATA           (BLOCK_TX_HEAD + 4)
#define BLOCK_RX_HEAD           (28 + 1028)
#define BLOCK_RX_TAIL           (BLOCK_RX_HEAD + 2)
#define BLOCK_RX_DATA           (BLOCK_RX_HEAD + 4)
#define RING_SIZE               1024
#define RING_MASK               (RING_SIZE - 1)
// UART registers and bits (uart_registers.h).
#define UART_IIR                2
#define UART_LSR                5
#define IIR_NO_INTERRUPT        0x01
#define IIR_FIFO_ON             0xC0    // a 16550 whose FIFO works and is on
#define IIR_RX_DATA             0x04
#define IIR_THRE                0x02
#define UART_FIFO_SIZE          16
#define LSR_DATA_READY          0x01

    .globl uart_isr
uart_isr:
    sti
    movl    4(%esp), %ebx                   // the block
    movw    BLOCK_BASE(%ebx), %dx
    addw    $UART_IIR, %dx
    inb     %dx, %al
cause:                                      // AL = the IIR value read, DX = IIR
    cmpb    $(IIR_FIFO_ON | IIR_RX_DATA), %al
    jne     1f
    cmpw    $0, BLOCK_HANDSHAKE_ON(%ebx)
    je      receive
1:  cmpb    $(IIR_FIFO_ON | IIR_THRE), %al
    je      transmit
    jmp     serve

receive:
    movzwl  BLOCK_RX_HEAD(%ebx), %edi
    movw    BLOCK_RX_TAIL(%ebx), %cx
    decw    %cx
    andw    $RING_MASK, %cx                 // the slot that stays free
    subw    %di, %cx                        // CX = space for this run: up to it,
    jae     1f
    movw    $RING_SIZE, %cx                 // or, when it lies behind head, up to
    subw    %di, %cx                        // the ring's end
1:  subw    $UART_IIR, %dx                  // RBR
    leal    BLOCK_RX_DATA(%ebx,%edi), %edi
    jcxz    3f                              // no room for the byte the cause vouches for
2:  insb                                    // a byte, straight into the ring
    addw    $UART_LSR, %dx
    inb     %dx, %al                        // a look: does another one wait?
    subw    $UART_LSR, %dx
    orb     %al, BLOCK_LINE_STATUS(%ebx)
    testb   $LSR_DATA_READY, %al
    loopnz  2b                              // while one waits and room lasts
    jz      4f
3:  call    store_run                       // room is used up, and one waits
    pushl   %ebx
    calll   uart_isr_take_rest
    addl    $4, %esp
    jmp     done
4:  subl    %ebx, %edi                      // as store_run, in line: the common way
    subw    $BLOCK_RX_DATA, %di
    andw    $RING_MASK, %di
    movw    %di, BLOCK_RX_HEAD(%ebx)
    incw    BLOCK_RX_INTERRUPTS(%ebx)
    addw    $UART_IIR, %dx
next:                                       // DX = IIR
    inb     %dx, %al
    testb   $IIR_NO_INTERRUPT, %al
    jz      cause
done:
    retl

transmit:                                   // AL = the IIR value read
    cmpw    $0, BLOCK_HANDSHAKE_ON(%ebx)
    jne     serve
    cmpw    $0, BLOCK_HANDSHAKE_CHAR(%ebx)
    jge     serve                           // a flow-control character goes first
    cmpw    $0, BLOCK_BLOCKED(%ebx)
    jne     serve
    movzwl  BLOCK_TX_TAIL(%ebx), %ecx
    movw    BLOCK_TX_HEAD(%ebx), %di
    cmpw    %cx, %di
    je      serve                           // nothing queued
    subw    $UART_IIR, %dx                  // THR
    movb    BLOCK_TX_DATA(%ebx,%ecx), %al   // the first byte at once: the
    outb    %al, %dx                        // shifter is sending its last
    incw    %cx
    andw    $RING_MASK, %cx
    cmpw    %cx, %di
    je      7f                              // that was the only one
    ja      5f
    movw    $RING_SIZE, %di                 // the run ends at the ring's end
5:  subw    %cx, %di                        // bytes in the run
    leal    BLOCK_TX_DATA(%ebx,%ecx), %esi
    movw    %di, %cx
    cmpw    $(UART_FIFO_SIZE - 1), %cx
    jbe     6f
    movw    $(UART_FIFO_SIZE - 1), %cx
6:  rep outsb
    subl    %ebx, %esi
    subw    $BLOCK_TX_DATA, %si
    movw    %si, %cx
    andw    $RING_MASK, %cx
7:  movw    %cx, BLOCK_TX_TAIL(%ebx)
    incw    BLOCK_TX_INTERRUPTS(%ebx)
    movw    $1, BLOCK_TX_RUNNING(%ebx)
    addw    $UART_IIR, %dx
    jmp     next

serve:                                      // AL = the IIR value read
    movzbl  %al, %eax
    pushl   %eax
    pushl   %ebx
    calll   uart_isr_serve
    addl    $8, %esp
    jmp     done

// Stores the new rx.head (from EDI) and counts the interrupt. Keeps DX.
store_run:
    subl    %ebx, %edi
    subw    $BLOCK_RX_DATA, %di
    andw    $RING_MASK, %di
    movw    %di, BLOCK_RX_HEAD(%ebx)
    incw    BLOCK_RX_INTERRUPTS(%ebx)
    ret
