; Mapper 93 (Sunsoft-2 on the Sunsoft-3R board) board test: 128 KB PRG, 8 KB
; CHR RAM, vertical mirroring wired. The latch: bits 4-6 the 16 KB PRG bank
; at $8000 (the last 16 KB fixed), bit 0 enables the CHR RAM (pattern reads
; give $FF while it is clear). See latch_board.inc for the rows and the
; report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 93 BOARD"

.include "latch_board.inc"

board_roms 8, 0, 93, 1, 15

.segment "RODATA"

home:   writes_end
one_write on, $8000, $01
one_write off, $8000, $10
one_write p1, $8000, $11
one_write p2, $C000, $21
one_write p4, $FFFF, $41
one_write mixed, $8000, $71

rows:
    run_row on, ROW_TAG, 0, 1, 14, 15, 0, NT_V
    run_row p1, ROW_CHECK, 2, 3, 14, 15, 0, NT_V
    run_row p2, ROW_CHECK, 4, 5, 14, 15, 0, NT_V
    run_row p4, ROW_CHECK, 8, 9, 14, 15, 0, NT_V
    run_row off, ROW_CHECK, 2, 3, 14, 15, OFF, NT_V
    row off, ROW_TAG    ; writes while disabled are lost...
    .byte 2, 3, 14, 15
    chr_run $40
    nt_any
    run_row mixed, ROW_CHECK, 14, 15, 14, 15, 0, NT_V ; ...so the tags are still there
rows_end:

latch_frames $8000, $11, $21, $31, $41, $50, $61, $71, $01
page_lists:
    .word 0
chr_fills:
    .word on, 0
