; Mapper 185 (CNROM with copy protection) board test: 32 KB PRG, 8 KB CHR
; ROM, vertical mirroring wired. The latch enables the CHR ROM when its low
; four bits are not all zero and it is not $13; otherwise pattern reads give
; $FF. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 185 BOARD"

.include "latch_board.inc"

ines_header 2, 1, 185, 1

.segment "BEFORE"
prg_banks 0, 3

.segment "MARKER"
    .byte 3

.segment "CHARS"
bank_numbers 8, $400

.segment "RODATA"

.macro chr_off
    .res 8, $FF
.endmacro

home:
none:   writes_end
v00:    wr $8000, $00
        writes_end
v01:    wr $8000, $01
        writes_end
v03:    wr $C000, $03
        writes_end
v13:    wr $8000, $13
        writes_end
v12:    wr $FFFF, $12
        writes_end
v21:    wr $8000, $21
        writes_end
vF0:    wr $8000, $F0
        writes_end
v08:    wr $8000, $08
        writes_end

rows:
    row none, ROW_TAG
    .byte 0, 1, 2, 3
    chr_any
    nt_vertical
    row none, ROW_CHECK     ; off at power-on
    .byte 0, 1, 2, 3
    chr_off
    nt_vertical
    row v01, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_vertical
    row v13, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_off
    nt_vertical
    row v12, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_vertical
    row vF0, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_off
    nt_vertical
    row v21, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_vertical
    row v00, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_off
    nt_vertical
    row v03, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_vertical
    row v08, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_vertical
rows_end:

latch_frames $8000, $01, $13, $21, $00, $03, $12, $08, $F0
page_lists:
chr_fills:
    .word 0
