; Mapper 70 (Bandai 74161) board test: 256 KB PRG, 128 KB CHR ROM, vertical
; mirroring wired. The latch: 16 KB PRG at $8000 in bits 4-7 (the last
; 16 KB fixed), 8 KB CHR in bits 0-3. Every bit is switched alone, then
; together. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 70 BOARD"

.include "latch_board.inc"

ines_header 16, 16, 70, 1

.segment "BEFORE"
prg_banks 0, 31

.segment "MARKER"
    .byte 31

.segment "CHARS"
bank_numbers 128, $400

.segment "RODATA"

home:
none:   writes_end
p1:     wr $8000, $10
        writes_end
p2:     wr $C000, $20
        writes_end
p4:     wr $FFFF, $40
        writes_end
p8:     wr $8000, $80
        writes_end
c1:     wr $8000, $01
        writes_end
c2:     wr $8000, $02
        writes_end
c4:     wr $8000, $04
        writes_end
c8:     wr $8000, $08
        writes_end
mixed:  wr $8000, $A5
        writes_end

rows:
    row none, ROW_TAG
    .byte 0, 1, 30, 31
    chr_any
    nt_vertical
    row p1, ROW_CHECK
    .byte 2, 3, 30, 31
    chr_run 0
    nt_vertical
    row p2, ROW_CHECK
    .byte 4, 5, 30, 31
    chr_run 0
    nt_vertical
    row p4, ROW_CHECK
    .byte 8, 9, 30, 31
    chr_run 0
    nt_vertical
    row p8, ROW_CHECK
    .byte 16, 17, 30, 31
    chr_run 0
    nt_vertical
    row c1, ROW_CHECK
    .byte 0, 1, 30, 31
    chr_run 8
    nt_vertical
    row c2, ROW_CHECK
    .byte 0, 1, 30, 31
    chr_run 16
    nt_vertical
    row c4, ROW_CHECK
    .byte 0, 1, 30, 31
    chr_run 32
    nt_vertical
    row c8, ROW_CHECK
    .byte 0, 1, 30, 31
    chr_run 64
    nt_vertical
    row mixed, ROW_CHECK
    .byte 20, 21, 30, 31
    chr_run 40
    nt_vertical
rows_end:

latch_frames $8000, $11, $23, $45, $87, $19, $2B, $4D, $8F
page_lists:
chr_fills:
    .word 0
