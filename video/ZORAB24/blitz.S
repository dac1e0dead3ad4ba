// The direct test: screens stored straight into the text video memory, two REP STOSW a screen
// and nothing else, without waiting for the display's retrace.
//
// blitz_screens: called near with the count in CX. It takes the segment from the BIOS's video
// mode byte at 0040:0049 (B000h for mode 7, the monochrome adapter, else B800h) and then, count
// times, stores 0F21h ('!' bright white on black) into the 2,000 words from offset 0 and then
// 0720h (a blank, light grey on black) into the same words. A count of 0 stores nothing. It
// keeps ES and DI and leaves DF clear.
//
// It is 16-bit code, copied to offset 0 of a segment of its own; its jumps are relative.

        .arch i8086, nojumps
        .code16
        .intel_syntax noprefix

        .section .rodata.blitz, "a"
        .globl zorab24_blitz_begin, zorab24_blitz_end, zorab24_blitz_screens

        .set BIOS_DATA, 0x40
        .set VIDEO_MODE, 0x49
        .set MONOCHROME_MODE, 7
        .set MONOCHROME_SEGMENT, 0xB000
        .set COLOUR_SEGMENT, 0xB800
        .set SCREEN_WORDS, 2000

zorab24_blitz_begin:
zorab24_blitz_screens:
        push es
        push di
        mov bx, cx
        mov ax, BIOS_DATA
        mov es, ax
        mov dx, COLOUR_SEGMENT
        cmp byte ptr es:[VIDEO_MODE], MONOCHROME_MODE
        jne 1f
        mov dx, MONOCHROME_SEGMENT
1:      mov es, dx
        cld
        test bx, bx
        jz 3f
2:      xor di, di
        mov ax, 0x0F21
        mov cx, SCREEN_WORDS
        rep stosw
        xor di, di
        mov ax, 0x0720
        mov cx, SCREEN_WORDS
        rep stosw
        dec bx
        jnz 2b
3:      pop di
        pop es
        ret

zorab24_blitz_end:

        .section .note.GNU-stack, "", @progbits
