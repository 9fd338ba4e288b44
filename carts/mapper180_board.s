; Mapper 180 (Crazy Climber's UNROM) board test: 128 KB PRG, 8 KB CHR RAM,
; horizontal mirroring wired. The first 16 KB is fixed at $8000 and the
; latch picks the 16 KB at $C000; the program lives in the second half of
; bank 0, at $E000 while bank 0 is at $C000. See latch_board.inc for the
; rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 180 BOARD"

.include "latch_board.inc"

board_roms 8, 0, 180, 0, 1

.segment "RODATA"

one_write home, $8000, $00
none:   writes_end
one_write p1, $8000, $01
one_write p2, $C000, $02
one_write p4, $FFFF, $04
one_write p7, $8000, $07
one_write wrap, $8000, $0B

rows:
    run_row none, ROW_TAG, 0, 1, 0, 1, 0, NT_H
    run_row p1, ROW_CHECK, 0, 1, 2, 3, 0, NT_H
    run_row p2, ROW_CHECK, 0, 1, 4, 5, 0, NT_H
    run_row p4, ROW_CHECK, 0, 1, 8, 9, 0, NT_H
    run_row p7, ROW_CHECK, 0, 1, 14, 15, 0, NT_H
    run_row wrap, ROW_CHECK, 0, 1, 6, 7, 0, NT_H
rows_end:

; Each frame's switch is undone by the home write.
frames:
    .word p1, 0, p7, 0, wrap, 0, p2, 0, p4, 0, p1, 0, p7, 0, none, 0
page_lists:
    .word 0
chr_fills:
    .word none, 0
