; Mapper 41 (Caltron 6-in-1) board test, for the multicarts with an outer and
; an inner register: 256 KB PRG, 128 KB CHR ROM. The outer register is the
; address of a write to $6000-$67FF: A0-A2 the 32 KB PRG bank (A2 also lets
; the inner register take writes), A3-A4 CHR bank bits 2-3, A5 horizontal
; mirroring. The inner one at $8000-$FFFF holds CHR bank bits 0-1. The
; program lives in 8 KB bank 3 (32 KB bank 0, the power-on bank). See
; latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 41 BOARD"

.include "latch_board.inc"

board_roms 16, 16, 41, 0, 3

.segment "RODATA"

home:
none:   wr $6000, 0
        writes_end
one_write p1, $6001, 0
one_write p2, $6002, 0
one_write p4, $6004, 0
one_write c4, $6008, 0
one_write c8, $6010, 0
one_write hor, $6020, 0
inner1: wr $6004, 0
        wr $8000, 1
        writes_end
inner2: wr $6007, 0
        wr $FFFF, 2
        writes_end
locked: wr $6003, 0
        wr $8000, 3
        writes_end
mixed:  wr $603F, 0
        wr $C000, 3
        writes_end
one_write above, $6800, 0
one_write mirror, $67C0, 0

rows:
    run_row none, ROW_TAG, 0, 1, 2, 3, ANY, NT_V
    run_row none, ROW_CHECK, 0, 1, 2, 3, 0, NT_V
    run_row p1, ROW_CHECK, 4, 5, 6, 7, 0, NT_V
    run_row p2, ROW_CHECK, 8, 9, 10, 11, 0, NT_V
    run_row p4, ROW_CHECK, 16, 17, 18, 19, 0, NT_V
    run_row c4, ROW_CHECK, 0, 1, 2, 3, 32, NT_V
    run_row c8, ROW_CHECK, 0, 1, 2, 3, 64, NT_V
    run_row hor, ROW_CHECK, 0, 1, 2, 3, 0, NT_H
    run_row inner1, ROW_CHECK, 16, 17, 18, 19, 8, NT_V
    run_row inner2, ROW_CHECK, 28, 29, 30, 31, 16, NT_V
    run_row locked, ROW_CHECK, 12, 13, 14, 15, 16, NT_V  ; the inner register keeps 2
    run_row mixed, ROW_CHECK, 28, 29, 30, 31, 120, NT_H
    run_row above, ROW_CHECK, 0, 1, 2, 3, 24, NT_V      ; $6800 is not the register
    run_row mirror, ROW_CHECK, 0, 1, 2, 3, 24, NT_V     ; A6-A10 play no part
rows_end:

; The kept lists leave 32 KB bank 0 in place: outer CHR bits and mirroring.
one_write k0, $6008, 0
one_write k1, $6010, 0
one_write k2, $6038, 0
one_write k3, $6020, 0
frames:
    .word p1, k0, p2, k1, p4, k2, mixed, k3, p2, k0, p1, k1, p4, k3, mixed, k2
page_lists:
chr_fills:
    .word 0
