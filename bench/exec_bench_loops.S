// The bodies of the speed test's loops 2 to 4 as plain 64-bit host code, the same instructions
// with the same operand sizes and memory operands below the frame pointer, for comparing the
// native engine's runs with. Each takes the outer count in EDI; R8D stands in for BX.
    .intel_syntax noprefix
    .text

    .globl host_do_nothing_loop, host_add_loop, host_multiply_loop

    .p2align 4
host_do_nothing_loop:
    mov r8d, edi
1:  mov ecx, 4096
2:  nop
    loop 2b
    dec r8d
    jnz 1b
    ret

    .p2align 4
host_add_loop:
    push rbp
    mov rbp, rsp
    sub rsp, 16
    mov r8d, edi
1:  mov ecx, 4096
2:  mov ax, word ptr [rbp-2]
    add ax, word ptr [rbp-4]
    mov word ptr [rbp-6], ax
    loop 2b
    dec r8d
    jnz 1b
    leave
    ret

    .p2align 4
host_multiply_loop:
    push rbp
    mov rbp, rsp
    sub rsp, 16
    mov word ptr [rbp-2], 0x1234
    mov word ptr [rbp-4], 0x4321
    mov r8d, edi
1:  mov ecx, 4096
2:  mov ax, word ptr [rbp-2]
    imul word ptr [rbp-4]
    mov word ptr [rbp-6], dx
    mov word ptr [rbp-8], ax
    loop 2b
    dec r8d
    jnz 1b
    leave
    ret

    .section .note.GNU-stack, "", @progbits
