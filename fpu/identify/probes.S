// The processor and coprocessor identification as 16-bit code, run by the PC's processor. Each
// probe is a near routine that returns its answer in AX and keeps BP, SI, DI, DS and ES.
//
// The probes that install interrupt handlers keep their static words (the watchdog counter and
// the saved timer and NMI vectors) in a block of the program's data segment. The handlers run
// whatever the interrupted code's DS is, so they find that block through the far pointer at
// probe_statics, which the program writes after loading the code, as DOS's loader writes a
// segment fixup.
    .intel_syntax noprefix
    .code16
    .arch i8086, nojumps
    .arch .8087
    .section .rodata

    .set COUNTER, 0             // the watchdog counter
    .set SAVED_INT2, 2          // far pointer: the NMI vector, to which the coprocessor reports
    .set SAVED_INT8, 6          // far pointer: the timer tick vector

    .set DOS_SET_VECTOR, 0x25
    .set DOS_GET_VECTOR, 0x35

    .globl identify_probes, identify_probes_end, probe_statics
    .globl probe_cpu_generation, probe_bus_is_8bit, probe_is_nec, probe_read_msw
    .globl probe_fpu_present, probe_fpu_exception_ok, probe_fpu_accuracy_ok

identify_probes:
probe_statics:
    .word 0, 0                  // offset, segment of the static block

control_word_unmasked:
    .word 0x0380                // every exception unmasked, 64-bit precision, bit 7 (IEM) set

// The accuracy test's operands (64-bit reals) and its exact expected results (80-bit reals).
operand_a:
    .quad 0x3FE0000000000000    // 0.5
operand_b:
    .quad 0x3FD55555554C2BB5    // 0.3333333333
expected_f2xm1:                 // 2^A - 1 = 0.41421356237309504879
    .quad 0xD413CCCFE7799211
    .word 0x3FFD
expected_fpatan:                // arctan(B / A) = 0.58800260350141367565
    .quad 0x968756B0005D822E
    .word 0x3FFE
expected_fyl2x:                 // B log2 A = -0.33333333329999997874
    .quad 0xAAAAAAAA615DA800
    .word 0xBFFD

// 0 for the 8086 class, 1 for the 80186 class, 2 for the 80286, 3 for the 80386.
probe_cpu_generation:
    push bp
    mov bp, sp
    push si
    mov ax, 0xFFFF
    mov cl, 33
    shr ax, cl                  // a count used in full clears AX; the 80186 on take it mod 32
    jz .Lgeneration_done
    push sp
    pop bx
    mov ax, 1
    cmp bx, sp                  // from the 80286 on PUSH SP pushes SP as it was
    jne .Lgeneration_done
    mov ax, (DOS_GET_VECTOR << 8) | 6
    int 0x21
    push es                     // [bp-4]: the invalid-opcode vector's segment
    push bx                     // [bp-6]: its offset
    push ds
    push cs
    pop ds
    mov dx, OFFSET invalid_opcode_handler - identify_probes
    mov ax, (DOS_SET_VECTOR << 8) | 6
    int 0x21
    pop ds
    .byte 0x66, 0xB8, 0x03, 0x00, 0x50, 0x2E    // MOV EAX, 2E500003h: AX = 3 where it runs
.Lrestore_vector_6:
    mov si, ax
    pop dx
    pop cx
    push ds
    mov ds, cx
    mov ax, (DOS_SET_VECTOR << 8) | 6
    int 0x21
    pop ds
    mov ax, si
.Lgeneration_done:
    pop si
    pop bp
    ret

// The 80286 refuses the operand-size prefix: the answer is 2, and the routine goes on at its
// restore step with the stack as its own frame says, the exception's return frame dropped.
invalid_opcode_handler:
    sti
    mov ax, 2
    mov sp, bp
    sub sp, 6
    jmp .Lrestore_vector_6

// 1 with a four-byte prefetch queue (an 8-bit bus), 0 with a six-byte one.
probe_bus_is_8bit:
    push di
    push es
    push cs
    pop es
    cld
    cli
    mov di, OFFSET .Lmarked - identify_probes
    mov byte ptr es:[di], 0x4B  // DEC BX, which an earlier call overwrote
    mov bx, 1
    mov al, 0x90                // NOP
    mov cx, 0x0101
    mul cx                      // slow enough for the queue to fill; AL stays 90h
    stosb                       // a NOP over the DEC BX five bytes on
    nop
    nop
    nop
    nop
.Lmarked:
    dec bx                      // still in a six-byte queue; fetched after the write from a four-byte one
    mov ax, bx
    sti
    pop es
    pop di
    ret

// 1 when a repeated string instruction with two prefixes resumes whole after an interrupt (the
// NEC parts), 0 when it resumes at its last prefix and so stops repeating (the Intel 8086 class).
probe_is_nec:
    push si
    cld
    mov cx, 0xFFFF
    sti
    .byte 0xF3, 0x26, 0xAC      // REP ES: LODSB, long enough for timer ticks to interrupt it
    xor ax, ax
    or cx, cx
    jnz 1f
    inc ax
1:  pop si
    ret

probe_read_msw:
    .byte 0x0F, 0x01, 0xE0      // SMSW AX
    ret

// 1 if a coprocessor answers with the control and status words of an initialized one.
probe_fpu_present:
    push bp
    mov bp, sp
    sub sp, 2
    mov word ptr [bp-2], 0
    fninit
    fnstcw [bp-2]
    mov cx, 5
1:  loop 1b
    mov ax, [bp-2]
    and ax, 0x1F3F
    cmp ax, 0x033F
    jne .Labsent
    fnstsw [bp-2]
    mov cx, 5
2:  loop 2b
    test word ptr [bp-2], 0xB8BF    // busy, stack top, error summary, exception flags
    jnz .Labsent
    mov ax, 1
    jmp .Lpresent_done
.Labsent:
    xor ax, ax
.Lpresent_done:
    mov sp, bp
    pop bp
    ret

// About 24 when the unmasked zero divide reached the processor as interrupt 2, 0 when the
// timer watchdog had to free the waiting processor after 24 ticks.
probe_fpu_exception_ok:
    push bp
    mov bp, sp
    push si
    push di
    push ds
    push es
    lds di, cs:[probe_statics - identify_probes]
    mov ax, (DOS_GET_VECTOR << 8) | 2
    int 0x21
    mov [di + SAVED_INT2], bx
    mov [di + SAVED_INT2 + 2], es
    mov ax, (DOS_GET_VECTOR << 8) | 8
    int 0x21
    mov [di + SAVED_INT8], bx
    mov [di + SAVED_INT8 + 2], es
    push ds
    push cs
    pop ds
    mov dx, OFFSET exception_handler - identify_probes
    mov ax, (DOS_SET_VECTOR << 8) | 2
    int 0x21
    mov dx, OFFSET watchdog_handler - identify_probes
    mov ax, (DOS_SET_VECTOR << 8) | 8
    int 0x21
    pop ds
    finit
    fwait
    fldcw cs:[control_word_unmasked - identify_probes]
    feni                        // lets the 8087 request its interrupt; no effect on later parts
    fwait
    fld1
    fwait
    fldz
    mov word ptr [di + COUNTER], 24
    fwait
    fdivp st(1), st             // 1 / 0
    fwait
    fnop
    mov si, [di + COUNTER]
    push ds
    lds dx, [di + SAVED_INT2]
    mov ax, (DOS_SET_VECTOR << 8) | 2
    int 0x21
    pop ds
    push ds
    lds dx, [di + SAVED_INT8]
    mov ax, (DOS_SET_VECTOR << 8) | 8
    int 0x21
    pop ds
    mov ax, si
    pop es
    pop ds
    pop di
    pop si
    pop bp
    ret

exception_handler:
    fninit
    iret

// Counts the ticks down, frees the coprocessor when the count runs out, and goes on in the timer
// handler it replaced (by a far return to the saved vector, which that handler's IRET ends).
watchdog_handler:
    sub sp, 4
    push bp
    mov bp, sp
    push ds
    push bx
    push ax
    lds bx, cs:[probe_statics - identify_probes]
    mov ax, [bx + SAVED_INT8]
    mov [bp + 2], ax
    mov ax, [bx + SAVED_INT8 + 2]
    mov [bp + 4], ax
    cmp word ptr [bx + COUNTER], 0
    je 1f
    dec word ptr [bx + COUNTER]
    jnz 1f
    fninit
1:  pop ax
    pop bx
    pop ds
    pop bp
    retf

// 1 when 10000 passes of F2XM1, FPATAN and FYL2X all give exactly the expected results.
probe_fpu_accuracy_ok:
    push bp
    mov bp, sp
    sub sp, 2
    push si
    finit
    mov si, 10000
.Lpass:
    fwait
    fld qword ptr cs:[operand_a - identify_probes]
    fwait
    f2xm1
    fwait
    fld tbyte ptr cs:[expected_f2xm1 - identify_probes]
    call compare_and_pop
    jne .Lfailed
    fwait
    fld qword ptr cs:[operand_b - identify_probes]
    fwait
    fld qword ptr cs:[operand_a - identify_probes]
    fwait
    fpatan
    fwait
    fld tbyte ptr cs:[expected_fpatan - identify_probes]
    call compare_and_pop
    jne .Lfailed
    fwait
    fld qword ptr cs:[operand_b - identify_probes]
    fwait
    fld qword ptr cs:[operand_a - identify_probes]
    fwait
    fyl2x
    fwait
    fld tbyte ptr cs:[expected_fyl2x - identify_probes]
    call compare_and_pop
    jne .Lfailed
    dec si
    jnz .Lpass
    mov ax, 1
    jmp .Laccuracy_done
.Lfailed:
    xor ax, ax
.Laccuracy_done:
    pop si
    mov sp, bp
    pop bp
    ret

// FCOMPP of the two on top, then ZF set when they were equal (C3 set, C0 clear). The status
// word goes through the caller's word at [BP-2].
compare_and_pop:
    fwait
    fcompp
    fwait
    fnstsw [bp-2]
    fwait
    mov ax, [bp-2]
    and ax, 0x4100
    cmp ax, 0x4000
    ret

identify_probes_end:

    .section .note.GNU-stack,"",@progbits
