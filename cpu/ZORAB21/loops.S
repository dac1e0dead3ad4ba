// Tests 2 to 4: the instruction loops, exactly as the benchmark lists them. Each entry is called
// with the outer count in AX and BP pointing just above the routine's stack frame, whose words
// [BP-2] to [BP-8] are the memory operands.
    .intel_syntax noprefix
    .code16
    .arch i8086, nojumps
    .section .rodata

    .globl zorab21_loops, zorab21_loops_end
    .globl zorab21_ready, zorab21_do_nothing, zorab21_add, zorab21_multiply
zorab21_loops:

// Only returns: called once before any timing, so that the engine has set up the segments.
zorab21_ready:
    ret

zorab21_do_nothing:
    mov bx, ax
1:  mov cx, 4096
2:  nop
    loop 2b
    dec bx
    jnz 1b
    ret

zorab21_add:
    mov bx, ax
1:  mov cx, 4096
2:  mov ax, word ptr [bp-2]
    add ax, word ptr [bp-4]
    mov word ptr [bp-6], ax
    loop 2b
    dec bx
    jnz 1b
    ret

zorab21_multiply:
    mov word ptr [bp-2], 0x1234
    mov word ptr [bp-4], 0x4321
    mov bx, ax
1:  mov cx, 4096
2:  mov ax, word ptr [bp-2]
    imul word ptr [bp-4]
    mov word ptr [bp-6], dx     // high word of the product
    mov word ptr [bp-8], ax     // low word
    loop 2b
    dec bx
    jnz 1b
    ret

zorab21_loops_end:
    .section .note.GNU-stack, "", @progbits
