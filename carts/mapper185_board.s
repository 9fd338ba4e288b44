; Mapper 185 (CNROM with copy protection) board test: 32 KB PRG, 8 KB CHR
; ROM, vertical mirroring wired. The latch enables the CHR ROM when its low
; four bits are not all zero and it is not $13; otherwise pattern reads give
; $FF. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 185 BOARD"

.include "latch_board.inc"

board_roms 2, 1, 185, 1, 3

.segment "RODATA"

home:
none:   writes_end
one_write v00, $8000, $00
one_write v01, $8000, $01
one_write v03, $C000, $03
one_write v13, $8000, $13
one_write v12, $FFFF, $12
one_write v21, $8000, $21
one_write vF0, $8000, $F0
one_write v08, $8000, $08

rows:
    run_row none, ROW_TAG, 0, 1, 2, 3, ANY, NT_V
    run_row none, ROW_CHECK, 0, 1, 2, 3, OFF, NT_V     ; off at power-on
    run_row v01, ROW_CHECK, 0, 1, 2, 3, 0, NT_V
    run_row v13, ROW_CHECK, 0, 1, 2, 3, OFF, NT_V
    run_row v12, ROW_CHECK, 0, 1, 2, 3, 0, NT_V
    run_row vF0, ROW_CHECK, 0, 1, 2, 3, OFF, NT_V
    run_row v21, ROW_CHECK, 0, 1, 2, 3, 0, NT_V
    run_row v00, ROW_CHECK, 0, 1, 2, 3, OFF, NT_V
    run_row v03, ROW_CHECK, 0, 1, 2, 3, 0, NT_V
    run_row v08, ROW_CHECK, 0, 1, 2, 3, 0, NT_V
rows_end:

latch_frames $8000, $01, $13, $21, $00, $03, $12, $08, $F0
page_lists:
chr_fills:
    .word 0
