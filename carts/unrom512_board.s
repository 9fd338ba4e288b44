; UNROM 512 (mapper 30) board test: 512 KB PRG, 32 KB CHR RAM, the header's
; four-screen bit alone asking for the one-screen wiring. The register
; [MCCP PPPP]: the 16 KB PRG bank at $8000 (the last 16 KB fixed), the 8 KB
; CHR RAM bank, the one-screen page. Each CHR RAM bank gets its own tags
; first. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "UNROM 512 BOARD"

.include "latch_board.inc"

board_roms 32, 0, 30, 8, 63

.segment "RODATA"

home:   writes_end
one_write c0, $8000, $00
one_write c1, $8000, $20
one_write c2, $C000, $40
one_write c3, $FFFF, $60
one_write c3p1, $8000, $E0
one_write page1, $8000, $80
one_write p1, $8000, $01
one_write p2, $8000, $02
one_write p4, $8000, $04
one_write p8, $8000, $08
one_write p16, $8000, $10
one_write mixed, $8000, $FF

rows:
    run_row c0, ROW_TAG, 0, 1, 62, 63, 0, NT_0
    run_row c1, ROW_TAG, 0, 1, 62, 63, 8, ANY
    run_row c2, ROW_TAG, 0, 1, 62, 63, 16, ANY
    run_row c3p1, ROW_TAG, 0, 1, 62, 63, 24, NT_1
    run_row p1, ROW_CHECK, 2, 3, 62, 63, 0, NT_0
    run_row p2, ROW_CHECK, 4, 5, 62, 63, 0, NT_0
    run_row p4, ROW_CHECK, 8, 9, 62, 63, 0, NT_0
    run_row p8, ROW_CHECK, 16, 17, 62, 63, 0, NT_0
    run_row p16, ROW_CHECK, 32, 33, 62, 63, 0, NT_0
    run_row c2, ROW_CHECK, 0, 1, 62, 63, 16, NT_0
    run_row c1, ROW_CHECK, 0, 1, 62, 63, 8, NT_0
    run_row c3, ROW_CHECK, 0, 1, 62, 63, 24, NT_0
    run_row page1, ROW_CHECK, 0, 1, 62, 63, 0, NT_1
    run_row mixed, ROW_CHECK, 62, 63, 62, 63, 24, NT_1
    run_row c0, ROW_CHECK, 0, 1, 62, 63, 0, NT_0
rows_end:

latch_frames $8000, $21, $FF, $42, $83, $68, $E5, $2C, $C1
page_lists:
    .word page1, c0
chr_fills:
    .word c0, c1, c2, c3, 0
