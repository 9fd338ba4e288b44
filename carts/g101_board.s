; Irem G-101 (mapper 32) board test: 256 KB PRG, 128 KB CHR ROM, vertical
; mirroring in the header. Two 8 KB PRG registers ($8000, $A000, five bits),
; the mode and mirroring register at $9000, eight 1 KB CHR registers at
; $B000-$B007; $E000 shows the last bank. The header's mirroring holds until
; $9000 is written. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "G-101 BOARD"

.include "latch_board.inc"

board_roms 16, 16, 32, 1, 31

.segment "RODATA"

home:
none:   writes_end
one_write a1, $8000, $01
one_write a2, $8000, $02
one_write a4, $8000, $04
one_write a8, $8000, $08
one_write a16, $8000, $10
a_max:  wr $8FFF, $3F       ; five bits
        writes_end
one_write b21, $A000, $15
one_write swap, $9000, $02
one_write horiz, $9FFF, $01
one_write swaph, $9000, $03
one_write vert, $9000, $00
chr:    wr $B000, 1
        wr $B001, 2
        wr $B002, 4
        wr $B003, 8
        wr $B004, 16
        wr $B005, 32
        wr $B006, 64
        wr $B007, 127
        writes_end
mirror: wr $BFF8, 77
        wr $8123, 3
        writes_end
chr_b:  wr $B000, 40
        wr $B001, 41
        wr $B002, 42
        wr $B003, 43
        wr $B004, 100
        wr $B005, 101
        wr $B006, 102
        wr $B007, 103
        writes_end

rows:
    run_row none, ROW_TAG, 0, 1, 30, 31, ANY, NT_V
    run_row none, ROW_CHECK, 0, 1, 30, 31, 0, NT_V
    run_row a1, ROW_CHECK, 1, 1, 30, 31, 0, NT_V
    run_row a2, ROW_CHECK, 2, 1, 30, 31, 0, NT_V
    run_row a4, ROW_CHECK, 4, 1, 30, 31, 0, NT_V
    run_row a8, ROW_CHECK, 8, 1, 30, 31, 0, NT_V
    run_row a16, ROW_CHECK, 16, 1, 30, 31, 0, NT_V
    run_row a_max, ROW_CHECK, 31, 1, 30, 31, 0, NT_V
    run_row b21, ROW_CHECK, 31, 21, 30, 31, 0, NT_V
    run_row swap, ROW_CHECK, 30, 21, 31, 31, 0, NT_V
    run_row horiz, ROW_CHECK, 31, 21, 30, 31, 0, NT_H
    run_row vert, ROW_CHECK, 31, 21, 30, 31, 0, NT_V
    row chr, ROW_CHECK
    .byte 31, 21, 30, 31
    .byte 1, 2, 4, 8, 16, 32, 64, 127
    nt_vertical
    row mirror, ROW_CHECK
    .byte 3, 21, 30, 31
    .byte 77, 2, 4, 8, 16, 32, 64, 127
    nt_vertical
rows_end:

frames:
    .word swap, 0, horiz, 0, a4, 0, chr, 0, vert, 0, b21, 0, swaph, 0, chr_b, 0
page_lists:
chr_fills:
    .word 0
