// The instruction mix: 8086/8088 instructions of every class, in blocks that call, jump and run
// on into each other. The sequence, its operands and its flow are the benchmark itself, so
// nothing here may be reordered, shortened or "improved"; the reference times belong to
// exactly these instructions.
//
// It is 16-bit code, copied to offset 0 of a segment of its own and called near. Calls and jumps
// are relative, so it runs at any offset. Every write goes through BP to the 2000 bytes below
// the stack pointer (BP = SP - 7D0h), in the stack segment; reads go through whatever BX, SI,
// DI and BP hold. The entry saves and restores BP, SI, DI and DS, leaves DF clear, and leaves
// ES holding the stack segment.
//
// The blocks B26 to B48 repeat B3 to B25 with SUB for ADD and SBB for ADC, with three
// exceptions kept from the original mix: B26 has no LAHF/SAHF and keeps ADD SP,8 (it drops the
// four words pushed for B40), B28 ends in ADC BX,3 and B29 ends in ADC BX,BX.
//
// Conditional jumps and LOOPs are short, as on the 8086; `.arch i8086` makes the assembler
// refuse any instruction or jump form that the 8086 does not have.

        .arch i8086, nojumps
        .code16
        .intel_syntax noprefix

        .section .rodata.instruction_mix, "a"
        .globl instruction_mix_begin, instruction_mix_end, instruction_mix

instruction_mix_begin:
instruction_mix:
        push bp
        mov bp, sp
        push si
        push di
        push ds
        push ds
        pop es
        call .Lb1
        pop ds
        pop di
        pop si
        pop bp
        ret

.Lb1:   call .Lb3
        call .Lb26
        call .Lb49
        call .Lb51
        call .Lb53
        call .Lb55
        call .Lb57
        call .Lb64
        call .Lb66
        push ds
        push es
        call .Lb67
        pop es
        pop ds
        mov cx, 5
.Lb2:   push cx
        call .Lb68
        pop cx
        loop .Lb2
        jmp .Lb71

// Flags, stack, and addition in every operand form and addressing mode.

.Lb3:   cld
        std
        lahf
        sahf
        cbw
        cwd
        cmc
        push ax
        push bx
        call .Lb4
        pop bx
        pop ax
        pushf
        call .Lb6
        popf
        call .Lb7
        call .Lb10
        call .Lb13
        push si
        push ds
        push di
        push es
        call .Lb17
        add sp, 8
        push cs
        push ds
        push es
        push ss
        call .Lb18
        pop ax
        pop es
        pop ds
        pop ax
        push ax
        push cx
        push dx
        push bx
        push sp
        push bp
        push si
        push di
        call .Lb21
        pop di
        pop si
        pop bp
        pop bx
        pop bx
        pop dx
        pop cx
        pop ax
        jmp .Lb23

.Lb4:   add al, 5
        add bl, 4
        add cl, 3
        add dl, 2
        clc
        jnc .Lb5
        jmp .Lb5
        nop
.Lb5:   add ax, 6
        add bx, 5
        add ax, 4
        adc bx, 3
        ret

.Lb6:   add al, al
        add bl, bl
        add cl, cl
        add dl, dl
        sub al, al
        jne .Lb6
        add ax, ax
        add bx, bx
        sub al, al
        jne .Lb6
        add ax, ax
        adc bx, bx
        ret

.Lb7:   add al, 0
        add bl, 1
        add cl, 2
        add dl, 3
        test al, 0
        je .Lb9
        jne .Lb8
        nop
.Lb8:   add ax, 4
        add bx, 6
        ret
.Lb9:   add ax, 8
        adc bx, 0x0A
        jmp .Lb8

.Lb10:  add al, byte ptr [bx]
        add bl, byte ptr [bp]
        add cl, byte ptr [si]
        add dl, byte ptr [di]
        test si, 0
        jne .Lb11
        je .Lb12
        nop
.Lb11:  add ax, word ptr [bx]
        add bx, word ptr [bp]
        ret
.Lb12:  add ax, word ptr [si]
        adc bx, word ptr [di]
        jmp .Lb11

.Lb13:  call .Lb14
        call .Lb15
        call .Lb16
.Lb14:  add al, byte ptr [bx+8]
        add bl, byte ptr [bp+7]
        add cl, byte ptr [si+6]
        add dl, byte ptr [di+5]
        call .Lb15
        call .Lb16
.Lb15:  add ax, word ptr [bx+4]
        add bx, word ptr [bp+3]
.Lb16:  add ax, word ptr [si+2]
        adc bx, word ptr [di+4]
        ret

.Lb17:  add al, byte ptr [bx+0x3F0]
        add bl, byte ptr [bp+0x3EF]
        add cl, byte ptr [si+0x3EE]
        add dl, byte ptr [di+0x3ED]
        add ax, word ptr [bx+0x3EC]
        add bx, word ptr [bp+0x3EB]
        add ax, word ptr [si+0x3EA]
        adc bx, word ptr [di+0x3EC]
        ret

.Lb18:  add al, byte ptr [bx+si]
        add bl, byte ptr [bp+si]
        add cl, byte ptr [bx+di]
        add dl, byte ptr [bp+di]
        xor al, al
        jne .Lb19
        je .Lb20
.Lb19:  add ax, word ptr [bx+si]
        add bx, word ptr [bp+di]
        ret
.Lb20:  add ax, word ptr [bx+si]
        adc bx, word ptr [bp+di]
        jmp .Lb19

.Lb21:  add al, byte ptr [bx+si+9]
        add bl, byte ptr [bp+si+8]
        add cl, byte ptr [bx+di+7]
        add dl, byte ptr [bp+di+6]
        call .Lb22
.Lb22:  add ax, word ptr [bx+si+5]
        add bx, word ptr [bp+di+3]
        add ax, word ptr [bx+si+2]
        adc bx, word ptr [bp+di+4]
        ret

.Lb23:  add al, byte ptr [bx+si+0x3F1]
        add bl, byte ptr [bp+si+0x3F0]
        add cl, byte ptr [bx+di+0x3EF]
        add dl, byte ptr [bp+di+0x3EE]
        sub al, al
        jp .Lb24
        jnp .Lb25
.Lb24:  add ax, word ptr [bx+si+0x3ED]
        add bx, word ptr [bp+di+0x3EB]
        sub al, al
        jp .Lb25
        jnp .Lb25
.Lb25:  add ax, word ptr [bx+si+0x3EA]
        adc bx, word ptr [bp+di+0x3EC]
        ret

// Subtraction: B3 to B25 again with SUB and SBB.

.Lb26:  cld
        std
        cbw
        cwd
        cmc
        push ax
        push bx
        call .Lb27
        pop bx
        pop ax
        pushf
        call .Lb29
        popf
        call .Lb30
        call .Lb33
        call .Lb36
        push si
        push ds
        push di
        push es
        call .Lb40
        add sp, 8
        push cs
        push ds
        push es
        push ss
        call .Lb41
        pop ax
        pop es
        pop ds
        pop ax
        push ax
        push cx
        push dx
        push bx
        push sp
        push bp
        push si
        push di
        call .Lb44
        pop di
        pop si
        pop bp
        pop bx
        pop bx
        pop dx
        pop cx
        pop ax
        jmp .Lb46

.Lb27:  sub al, 5
        sub bl, 4
        sub cl, 3
        sub dl, 2
        clc
        jnc .Lb28
        jmp .Lb28
        nop
.Lb28:  sub ax, 6
        sub bx, 5
        sub ax, 4
        adc bx, 3
        ret

.Lb29:  sub al, al
        sub bl, bl
        sub cl, cl
        sub dl, dl
        sub al, al
        jne .Lb29
        sub ax, ax
        sub bx, bx
        sub al, al
        jne .Lb29
        sub ax, ax
        adc bx, bx
        ret

.Lb30:  sub al, 0
        sub bl, 1
        sub cl, 2
        sub dl, 3
        test al, 0
        je .Lb32
        jne .Lb31
        nop
.Lb31:  sub ax, 4
        sub bx, 6
        ret
.Lb32:  sub ax, 8
        sbb bx, 0x0A
        jmp .Lb31

.Lb33:  sub al, byte ptr [bx]
        sub bl, byte ptr [bp]
        sub cl, byte ptr [si]
        sub dl, byte ptr [di]
        test si, 0
        jne .Lb34
        je .Lb35
        nop
.Lb34:  sub ax, word ptr [bx]
        sub bx, word ptr [bp]
        ret
.Lb35:  sub ax, word ptr [si]
        sbb bx, word ptr [di]
        jmp .Lb34

.Lb36:  call .Lb37
        call .Lb38
        call .Lb39
.Lb37:  sub al, byte ptr [bx+8]
        sub bl, byte ptr [bp+7]
        sub cl, byte ptr [si+6]
        sub dl, byte ptr [di+5]
        call .Lb38
        call .Lb39
.Lb38:  sub ax, word ptr [bx+4]
        sub bx, word ptr [bp+3]
.Lb39:  sub ax, word ptr [si+2]
        sbb bx, word ptr [di+4]
        ret

.Lb40:  sub al, byte ptr [bx+0x3F0]
        sub bl, byte ptr [bp+0x3EF]
        sub cl, byte ptr [si+0x3EE]
        sub dl, byte ptr [di+0x3ED]
        sub ax, word ptr [bx+0x3EC]
        sub bx, word ptr [bp+0x3EB]
        sub ax, word ptr [si+0x3EA]
        sbb bx, word ptr [di+0x3EC]
        ret

.Lb41:  sub al, byte ptr [bx+si]
        sub bl, byte ptr [bp+si]
        sub cl, byte ptr [bx+di]
        sub dl, byte ptr [bp+di]
        xor al, al
        jne .Lb42
        je .Lb43
.Lb42:  sub ax, word ptr [bx+si]
        sub bx, word ptr [bp+di]
        ret
.Lb43:  sub ax, word ptr [bx+si]
        sbb bx, word ptr [bp+di]
        jmp .Lb42

.Lb44:  sub al, byte ptr [bx+si+9]
        sub bl, byte ptr [bp+si+8]
        sub cl, byte ptr [bx+di+7]
        sub dl, byte ptr [bp+di+6]
        call .Lb45
.Lb45:  sub ax, word ptr [bx+si+5]
        sub bx, word ptr [bp+di+3]
        sub ax, word ptr [bx+si+2]
        sbb bx, word ptr [bp+di+4]
        ret

.Lb46:  sub al, byte ptr [bx+si+0x3F1]
        sub bl, byte ptr [bp+si+0x3F0]
        sub cl, byte ptr [bx+di+0x3EF]
        sub dl, byte ptr [bp+di+0x3EE]
        sub al, al
        jp .Lb47
        jnp .Lb48
.Lb47:  sub ax, word ptr [bx+si+0x3ED]
        sub bx, word ptr [bp+di+0x3EB]
        sub al, al
        jp .Lb48
        jnp .Lb48
.Lb48:  sub ax, word ptr [bx+si+0x3EA]
        sbb bx, word ptr [bp+di+0x3EC]
        ret

// Increment and decrement.

.Lb49:  inc al
        dec bl
        inc cl
        dec dl
        inc si
        inc di
        mov bp, sp
        sub bp, 0x7D0
        mov si, 3
        inc byte ptr [bp]
        dec byte ptr [bp]
        inc byte ptr [bp+4]
        inc byte ptr [bp+0x3EE]
        inc word ptr [bp]
        dec word ptr [bp]
        dec word ptr [bp+8]
        dec word ptr [bp+0x3ED]
        stc
        jc .Lb50
        nop
.Lb50:  mov si, 0
        inc byte ptr [bp+si]
        dec byte ptr [bp+si]
        inc byte ptr [bp+si+4]
        inc byte ptr [bp+si+0x3EE]
        inc word ptr [bp+si]
        dec word ptr [bp+si]
        dec word ptr [bp+si+8]
        dec word ptr [bp+si+0x3ED]
        ret

// Logic.

.Lb51:  and al, bl
        and bl, cl
        or cl, 5
        or dl, 0x17
        and si, 0x159
        or di, si
        mov bp, sp
        sub bp, 0x7D0
        mov si, 3
        and byte ptr [bp], al
        and byte ptr [bp], 2
        and byte ptr [bp+4], bl
        or byte ptr [bp+0x3EE], cl
        and word ptr [bp], 1
        and word ptr [bp], bx
        or word ptr [bp+0x3EB], 3
        or word ptr [bp+0x3ED], di
        stc
        jc .Lb52
        nop
.Lb52:  mov si, 0
        and al, byte ptr [bp+si]
        and bl, byte ptr [bp+si]
        or cl, byte ptr [bp+si+4]
        or dl, byte ptr [bp+si+0x3EE]
        and di, word ptr [bp+si]
        or di, word ptr [bp+si]
        and ax, word ptr [bp+si+8]
        and bx, word ptr [bp+si+0x3ED]
        ret

// Comparison.

.Lb53:  cmp al, bl
        cmp bl, cl
        test cl, 5
        test dl, 0x17
        test si, 0xEA
        cmp di, ax
        mov bp, sp
        sub bp, 0x7D0
        mov si, 3
        cmp byte ptr [bp], al
        test byte ptr [bp], 2
        cmp byte ptr [bp+4], bl
        cmp byte ptr [bp+0x3EE], cl
        test word ptr [bp], 1
        cmp word ptr [bp], bx
        test word ptr [bp+0x3EB], 3
        cmp word ptr [bp+0x3ED], di
        stc
        jc .Lb54
        nop
.Lb54:  cmp al, byte ptr [bp+si]
        cmp bl, byte ptr [bp+si]
        cmp cl, byte ptr [bp+si+4]
        cmp dl, byte ptr [bp+si+0x3EE]
        cmp di, word ptr [bp+si]
        cmp di, word ptr [bp+si]
        cmp ax, word ptr [bp+si+8]
        cmp bx, word ptr [bp+si+0x3ED]
        ret

// Negation and complement.

.Lb55:  not al
        neg bl
        not cl
        neg dl
        not si
        neg di
        mov bp, sp
        sub bp, 0x7D0
        mov si, 3
        not byte ptr [bp]
        neg byte ptr [bp]
        not byte ptr [bp+4]
        neg byte ptr [bp+0x3EE]
        not word ptr [bp]
        not word ptr [bp]
        neg word ptr [bp+0x3EB]
        neg word ptr [bp+0x3ED]
        stc
        jc .Lb56
        nop
.Lb56:  mov si, 0
        not byte ptr [bp+si]
        not byte ptr [bp+si]
        neg byte ptr [bp+si+4]
        neg byte ptr [bp+si+0x3EE]
        neg word ptr [bp+si]
        not word ptr [bp+si]
        not word ptr [bp+si+0x3EB]
        not word ptr [bp+si+0x3ED]
        ret

// Divide, multiply: ten each of DIV, IMUL, IDIV and MUL over every operand form.

.Lb57:  mov bp, sp
        sub bp, 0x7D0
        mov si, 3
        mov word ptr [bp], 0x2222
        mov word ptr [bp+si], 0x3333
        mov word ptr [bp+3], 0x4444
        mov word ptr [bp+si+3], 0x5555
        mov ax, 0x1234
        mov bx, 0x5555
        div bl
        mov ax, 0x1234
        mov dx, ax
        div bx
        mov ax, 0x1234
        div byte ptr [bp]
        mov ax, 0x1234
        mov dx, ax
        div word ptr [bp]
        mov ax, 0x1234
        div byte ptr [bp+si]
        mov ax, 0x1234
        mov dx, ax
        div word ptr [bp+si]
        ja .Lb58
        nop
.Lb58:  mov ax, 0x1234
        div byte ptr [bp+3]
        mov ax, 0x1234
        mov dx, ax
        div word ptr [bp+3]
        mov ax, 0x1234
        div byte ptr [bp+si+3]
        mov ax, 0x1234
        mov dx, ax
        div word ptr [bp+si+3]
        jmp .Lb60
        nop
.Lb59:  mov ax, 0x1234
        mov bx, 0x5555
        mov word ptr [bp], 0x9999
        mov word ptr [bp+si], 0x8888
        mov word ptr [bp+3], 0x7777
        mov word ptr [bp+si+3], 0x6666
        idiv bl
        mov ax, 0x1234
        mov dx, ax
        idiv bx
        mov ax, 0x1234
        idiv byte ptr [bp]
        mov ax, 0x1234
        mov dx, ax
        idiv word ptr [bp]
        mov ax, 0x1234
        idiv byte ptr [bp+si]
        mov ax, 0x1234
        mov dx, ax
        idiv word ptr [bp+si]
        mov ax, 0x1234
        mov dx, ax
        idiv byte ptr [bp+3]
        mov ax, 0x1234
        mov dx, ax
        idiv word ptr [bp+3]
        mov ax, 0x1234
        mov dx, ax
        idiv byte ptr [bp+si+3]
        idiv word ptr [bp+si+3]
        jmp .Lb61
        nop
.Lb60:  imul bl
        imul bx
        imul byte ptr [bp]
        imul word ptr [bp]
        imul byte ptr [bp+si]
        imul word ptr [bp+si]
        imul byte ptr [bp+3]
        imul word ptr [bp+3]
        imul byte ptr [bp+si+3]
        imul word ptr [bp+si+3]
        jmp .Lb59
.Lb61:  mul bl
        mul bx
        jl .Lb63
        jg .Lb63
        je .Lb63
.Lb62:  mul byte ptr [bp]
        mul word ptr [bp]
        mul byte ptr [bp+si]
        mul word ptr [bp+si]
        ret
.Lb63:  mul byte ptr [bp+3]
        mul word ptr [bp+3]
        mul byte ptr [bp+si+3]
        mul word ptr [bp+si+3]
        jmp .Lb62

// Far-pointer loads: DS and ES get the stack segment.

.Lb64:  mov bp, sp
        sub bp, 0x7D0
        mov si, 0x14
        mov ax, ss
        mov word ptr [bp], 3
        mov word ptr [bp+2], ax
        mov word ptr [bp+si], 3
        mov word ptr [bp+si+2], ax
        mov word ptr [bp+5], 4
        mov word ptr [bp+7], ax
        mov word ptr [bp+si+0x14], 5
        mov word ptr [bp+si+0x16], ax
        lds bx, dword ptr [bp]
        lds bx, dword ptr [bp+si]
        lds bx, dword ptr [bp+5]
        lds bx, dword ptr [bp+si+0x14]
        lds bx, dword ptr ds:[bp]
        lds bx, dword ptr ds:[bp+si]
        lds bx, dword ptr ds:[bp+5]
        lds bx, dword ptr ds:[bp+si+0x14]
        xor al, al
        je .Lb65
.Lb65:  les bx, dword ptr [bp]
        les bx, dword ptr [bp+si]
        les bx, dword ptr [bp+5]
        les bx, dword ptr [bp+si+0x14]
        les bx, dword ptr es:[bp]
        les bx, dword ptr es:[bp+si]
        les bx, dword ptr es:[bp+5]
        les bx, dword ptr es:[bp+si+0x14]
        ret

// Shifts and rotates, by 1 and by CL.

.Lb66:  mov bp, sp
        sub bp, 0x7D0
        mov si, 0x14
        mov cl, 0x0F
        rcl bl, 1
        rcr bx, 1
        rol byte ptr [bp], 1
        ror word ptr [bp], 1
        shl byte ptr [bp+4], 1
        shl word ptr [bp+4], 1
        sar byte ptr [bp+si], 1
        shr word ptr [bp+si], 1
        rcl byte ptr [bp+si+4], 1
        rcl word ptr [bp+si+4], 1
        rcl bl, cl
        rcr bx, cl
        rol byte ptr [bp], cl
        ror word ptr [bp], cl
        shl byte ptr [bp+4], cl
        shl word ptr [bp+4], cl
        sar byte ptr [bp+si], cl
        shr word ptr [bp+si], cl
        rcl byte ptr [bp+si+4], cl
        rcl word ptr [bp+si+4], cl
        ret

// String instructions, with and without repeat prefixes, over the scratch area.

.Lb67:  cld
        mov bp, sp
        sub bp, 0x7D0
        mov ax, ss
        mov ds, ax
        mov es, ax
        mov ax, 1
        mov cx, 0x100
        mov di, bp
        rep stosb
        stosw
        stosb
        mov cx, 0x100
        rep stosw
        stosb
        mov di, bp
        mov cx, 0x100
        repe scasb
        scasb
        scasw
        mov cx, 0x100
        repe scasw
        mov si, bp
        mov di, si
        mov cx, 0x100
        repe cmpsb
        cmpsb
        cmpsw
        mov cx, 0x100
        repe cmpsw
        mov si, bp
        mov cx, 0x100
        lodsb
        lodsw
        mov cx, 0x100
        mov si, bp
        mov di, bp
        mov cx, 0x100
        rep movsb
        movsb
        movsw
        mov cx, 0x100
        rep movsw
        ret

// Moves and exchanges, five times over (the loop of B2).

.Lb68:  mov al, 1
        mov ax, 2
        mov al, bl
        mov ax, bx
        mov ax, cs
        mov ds, ax
        mov al, 1
        mov ax, 1
        mov si, 0
        mov al, byte ptr [bp]
        mov ax, word ptr [bp]
        mov al, byte ptr [bp+si]
        mov ax, word ptr [bp+si]
        mov al, byte ptr [bp+2]
        mov ax, word ptr [bp+2]
        mov al, byte ptr [bp+si+2]
        mov ax, word ptr [bp+si+2]
        xchg al, al
        nop
        jmp .Lb70
        nop
.Lb69:  xchg byte ptr [bp], al
        xchg byte ptr [bp+si], bl
        xchg byte ptr [bp+2], cl
        xchg byte ptr [bp+si+2], dl
        ret
.Lb70:  xchg word ptr [bp], ax
        xchg word ptr [bp+si], bx
        xchg word ptr [bp+2], cx
        xchg word ptr [bp+si+2], dx
        jmp .Lb69

// The three LOOP instructions, 256 times each.

.Lb71:  mov cx, 0x100
.Lb72:  push ds
        mov ax, 1
        pop ds
        loop .Lb72
        mov cx, 0x100
.Lb73:  mov ax, bx
        sub ax, ax
        loope .Lb73
        mov cx, 0x100
.Lb74:  mov ax, bx
        sub ax, ax
        inc ax
        loopne .Lb74
        ret

instruction_mix_end:

        .section .note.GNU-stack, "", @progbits
