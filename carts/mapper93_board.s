; Mapper 93 (Sunsoft-2 on the Sunsoft-3R board) board test: 128 KB PRG, 8 KB
; CHR RAM, vertical mirroring wired. The latch: bits 4-6 the 16 KB PRG bank
; at $8000 (the last 16 KB fixed), bit 0 enables the CHR RAM (pattern reads
; give $FF while it is clear). See latch_board.inc for the rows and the
; report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 93 BOARD"

.include "latch_board.inc"

ines_header 8, 0, 93, 1

.segment "BEFORE"
prg_banks 0, 15

.segment "MARKER"
    .byte 15

.segment "RODATA"

home:   writes_end
on:     wr $8000, $01
        writes_end
off:    wr $8000, $10
        writes_end
p1:     wr $8000, $11
        writes_end
p2:     wr $C000, $21
        writes_end
p4:     wr $FFFF, $41
        writes_end
mixed:  wr $8000, $71
        writes_end

rows:
    row on, ROW_TAG
    .byte 0, 1, 14, 15
    chr_run 0
    nt_vertical
    row p1, ROW_CHECK
    .byte 2, 3, 14, 15
    chr_run 0
    nt_vertical
    row p2, ROW_CHECK
    .byte 4, 5, 14, 15
    chr_run 0
    nt_vertical
    row p4, ROW_CHECK
    .byte 8, 9, 14, 15
    chr_run 0
    nt_vertical
    row off, ROW_CHECK
    .byte 2, 3, 14, 15
    .res 8, $FF
    nt_vertical
    row off, ROW_TAG    ; writes while disabled are lost...
    .byte 2, 3, 14, 15
    chr_run $40
    nt_any
    row mixed, ROW_CHECK ; ...so the tags are still there
    .byte 14, 15, 14, 15
    chr_run 0
    nt_vertical
rows_end:

latch_frames $8000, $11, $21, $31, $41, $50, $61, $71, $01
page_lists:
    .word 0
chr_fills:
    .word on, 0
