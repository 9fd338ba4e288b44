; Mapper 82 (Taito X1-017) board test: 256 KB PRG, 256 KB CHR ROM. Registers
; at $7EF0-$7EFF: 2 KB CHR banks at $0000 and $0800 (bit 0 unused), 1 KB
; banks at $1000-$1C00, $7EF6 bit 0 mirroring (set vertical) and bit 1 the
; swap of the two pattern halves, three 8 KB PRG banks in bits 2-7 of
; $7EFA-$7EFC ($E000 fixed on the last, where the program lives). Then the
; 5 KB of RAM: $6000-$67FF answers while $7EF7 holds $CA, $6800-$6FFF while
; $7EF8 holds $69, $7000-$73FF while $7EF9 holds $84, each keeping its bytes
; while shut; nothing answers at $7400-$7EEF. See latch_board.inc for the rows
; and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 82 BOARD"
EXTRA_CHECKS = 1

.include "latch_board.inc"
.include "board_script.inc"

board_roms 16, 32, 82, 0, 31

.segment "RODATA"

home:
none:   writes_end
prg:    wr $7EFA, 5 << 2
        wr $7EFB, (9 << 2) | 3
        wr $7EFC, 12 << 2
        writes_end
one_write prg_top, $7EFA, $FC
chr:    wr $7EF0, $0B
        wr $7EF1, $15
        wr $7EF2, 40
        wr $7EF3, 41
        wr $7EF4, 42
        wr $7EF5, 43
        writes_end
one_write swap, $7EF6, 2
one_write vert, $7EF6, 1
one_write both, $7EF6, 3
one_write hor, $7EF6, 0

rows:
    run_row none, ROW_TAG, 0, 0, 0, 31, ANY, NT_H
    row none, ROW_CHECK
    .byte 0, 0, 0, 31, 0, 1, 0, 1, 0, 0, 0, 0
    nt_horizontal
    row prg, ROW_CHECK
    .byte 5, 9, 12, 31, 0, 1, 0, 1, 0, 0, 0, 0
    nt_horizontal
    row prg_top, ROW_CHECK
    .byte 31, 9, 12, 31, 0, 1, 0, 1, 0, 0, 0, 0
    nt_horizontal
    row chr, ROW_CHECK
    .byte 31, 9, 12, 31, 10, 11, 20, 21, 40, 41, 42, 43
    nt_horizontal
    row swap, ROW_CHECK
    .byte 31, 9, 12, 31, 40, 41, 42, 43, 10, 11, 20, 21
    nt_horizontal
    row vert, ROW_CHECK
    .byte 31, 9, 12, 31, 10, 11, 20, 21, 40, 41, 42, 43
    nt_vertical
    row both, ROW_CHECK
    .byte 31, 9, 12, 31, 40, 41, 42, 43, 10, 11, 20, 21
    nt_vertical
    row hor, ROW_CHECK
    .byte 31, 9, 12, 31, 10, 11, 20, 21, 40, 41, 42, 43
    nt_horizontal
rows_end:

one_write k0, $7EF2, 50
one_write k1, $7EF2, 60
one_write k2, $7EF6, 1
one_write k3, $7EF6, 0
frames:
    .word prg, k0, swap, k1, prg_top, k2, vert, k3, chr, k0, both, k1, hor, k2, prg, k3
page_lists:
chr_fills:
    .word 0

.segment "CODE"

ram_checks:
    s_check $40, "RAM shut at power-on"
    s_read $6000, $60
    s_read $6800, $68
    s_read $7000, $70
    s_check $41, "RAM $6000-$67FF"
    s_write $7EF7, $CA
    s_write $6000, $11
    s_write $67FF, $12
    s_read $6000, $11
    s_read $67FF, $12
    s_read $6800, $68
    s_check $42, "RAM $6800-$6FFF"
    s_write $7EF8, $69
    s_write $6800, $21
    s_write $6FFF, $22
    s_read $6800, $21
    s_read $6FFF, $22
    s_read $6000, $11
    s_check $43, "RAM $7000-$73FF"
    s_write $7EF9, $84
    s_write $7000, $31
    s_write $73FF, $32
    s_read $7000, $31
    s_read $73FF, $32
    s_read $7400, $74
    s_read $7EEF, $7E
    s_check $44, "RAM shut by another value"
    s_write $7EF7, $CB
    s_write $6000, $99
    s_read $6000, $60
    s_write $7EF8, $96
    s_read $6800, $68
    s_write $7EF9, $48
    s_read $7000, $70
    s_check $45, "RAM kept while shut"
    s_write $7EF7, $CA
    s_write $7EF8, $69
    s_write $7EF9, $84
    s_read $6000, $11
    s_read $6800, $21
    s_read $7000, $31
    s_end

extra_checks:
    run ram_checks
    rts
