; Mapper 112 (NTDEC, Asder) board test, for the unlicensed register boards:
; 256 KB PRG, 256 KB CHR ROM. A register index at $8000 (bits 0-2) and its
; value at $A000: R0 and R1 8 KB PRG at $8000 and $A000 (the last two
; banks fixed, the program in the last), R2 and R3 2 KB CHR at $0000 and
; $0800 (in 1 KB units, bit 0 unused), R4-R7 1 KB CHR at $1000-$1C00; $E000
; bit 0 mirroring (set horizontal); $C000 changes nothing here. See
; latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 112 BOARD"

.include "latch_board.inc"

board_roms 16, 32, 112, 0, 31

.macro r reg, value
    wr $8000, reg
    wr $A000, value
.endmacro

.segment "RODATA"

home:
none:   writes_end
prg:    r 0, 5
        r 1, 9
        writes_end
prg_wrap: r 0, 32 + 12
        writes_end
chr:    r 2, $11
        r 3, $20
        r 4, 100
        r 5, 101
        r 6, 150
        r 7, 255
        writes_end
sel:    wr $8000, $FA   ; only bits 0-2 pick the register
        wr $A000, 77
        writes_end
outer:  wr $C000, $FF
        writes_end
hor:    wr $E000, 1
        writes_end
vert:   wr $FFFF, $FE
        writes_end

rows:
    run_row none, ROW_TAG, 0, 0, 30, 31, ANY, NT_V
    row none, ROW_CHECK
    .byte 0, 0, 30, 31, 0, 1, 0, 1, 0, 0, 0, 0
    nt_vertical
    row prg, ROW_CHECK
    .byte 5, 9, 30, 31, 0, 1, 0, 1, 0, 0, 0, 0
    nt_vertical
    row prg_wrap, ROW_CHECK
    .byte 12, 9, 30, 31, 0, 1, 0, 1, 0, 0, 0, 0
    nt_vertical
    row chr, ROW_CHECK
    .byte 12, 9, 30, 31, 16, 17, 32, 33, 100, 101, 150, 255
    nt_vertical
    row sel, ROW_CHECK
    .byte 12, 9, 30, 31, 76, 77, 32, 33, 100, 101, 150, 255
    nt_vertical
    row outer, ROW_CHECK
    .byte 12, 9, 30, 31, 76, 77, 32, 33, 100, 101, 150, 255
    nt_vertical
    row hor, ROW_CHECK
    .byte 12, 9, 30, 31, 76, 77, 32, 33, 100, 101, 150, 255
    nt_horizontal
    row vert, ROW_CHECK
    .byte 12, 9, 30, 31, 76, 77, 32, 33, 100, 101, 150, 255
    nt_vertical
rows_end:

k0:     r 4, 40
        writes_end
k1:     r 4, 41
        writes_end
frames:
    .word prg, k0, chr, k1, hor, k0, prg_wrap, k1, vert, k0, sel, k1, outer, k0, prg, k1
page_lists:
chr_fills:
    .word 0
