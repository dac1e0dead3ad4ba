// A teletype loop for the video benchmark: CX times the character 'A' and a carriage return
// through INT 10h function 0Eh, so every call writes at column 0 and nothing scrolls. 16-bit code,
// run at offset 0 of a segment of its own.
        .arch i8086, nojumps
        .code16
        .intel_syntax noprefix

        .section .rodata.video_bench, "a"
        .globl video_bench_teletype_begin, video_bench_teletype_end

video_bench_teletype_begin:
1:      mov ax, 0x0E41
        int 0x10
        mov ax, 0x0E0D
        int 0x10
        loop 1b
        ret
video_bench_teletype_end:

        .section .note.GNU-stack, "", @progbits
