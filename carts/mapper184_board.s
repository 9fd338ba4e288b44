; Mapper 184 (Sunsoft-1) board test: 32 KB PRG, 32 KB CHR ROM, vertical
; mirroring wired. The register at $6000-$7FFF: 4 KB CHR at $0000 in bits
; 0-2, at $1000 in bits 4-6. See latch_board.inc for the rows and the
; report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 184 BOARD"

.include "latch_board.inc"

board_roms 2, 4, 184, 1, 3

.segment "RODATA"

home:
none:   writes_end
one_write l1, $6000, $01
one_write l2, $6000, $02
one_write l4, $6000, $04
one_write h1, $6000, $10
one_write h2, $6000, $20
one_write h4, $6000, $40
one_write mixed, $7FFF, $53
rom:    wr $6000, $53
        wr $8000, $77
        wr $FFFF, $00
        writes_end

rows:
    run_row none, ROW_TAG, 0, 1, 2, 3, ANY, NT_V
    row l1, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 1, 0
    nt_vertical
    row l2, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 2, 0
    nt_vertical
    row l4, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 4, 0
    nt_vertical
    row h1, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 0, 1
    nt_vertical
    row h2, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 0, 2
    nt_vertical
    row h4, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 0, 4
    nt_vertical
    row mixed, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 3, 5
    nt_vertical
    row rom, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 3, 5
    nt_vertical
rows_end:

latch_frames $6000, $13, $25, $37, $41, $53, $65, $77, $12
page_lists:
chr_fills:
    .word 0
