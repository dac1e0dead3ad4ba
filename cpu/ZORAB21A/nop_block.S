// The 128K NOP loop: CX passes (none when CX is 0 or negative) over 131,072 NOP instructions,
// laid out as one block of 32,768 NOPs run four times per pass, so that the block fits a
// segment. Only 8086 instructions, as on the machines the test was made for: a conditional jump
// reaches only 127 bytes, so the jumps back over the block are near JMPs behind a JZ.
    .intel_syntax noprefix
    .code16
    .arch i8086, nojumps
    .section .rodata

    .globl zorab21a_nop_passes, zorab21a_nop_passes_end, zorab21a_ready
zorab21a_nop_passes:
    test cx, cx
    jg 1f
    ret
1:  mov dx, 4               // quarters of the 128K
2:  .fill 32768, 1, 0x90    // NOP
    dec dx
    jz 3f
    jmp 2b
3:  dec cx
    jz 4f
    jmp 1b
4:  ret

// Only returns: called once before any timing, so that the engine has set up the segments.
zorab21a_ready:
    ret
zorab21a_nop_passes_end:
    .section .note.GNU-stack, "", @progbits
