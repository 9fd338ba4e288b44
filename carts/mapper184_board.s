; Mapper 184 (Sunsoft-1) board test: 32 KB PRG, 32 KB CHR ROM, vertical
; mirroring wired. The register at $6000-$7FFF: 4 KB CHR at $0000 in bits
; 0-2, at $1000 in bits 4-6. See latch_board.inc for the rows and the
; report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 184 BOARD"

.include "latch_board.inc"

ines_header 2, 4, 184, 1

.segment "BEFORE"
prg_banks 0, 3

.segment "MARKER"
    .byte 3

.segment "CHARS"
bank_numbers 32, $400

.segment "RODATA"

home:
none:   writes_end
l1:     wr $6000, $01
        writes_end
l2:     wr $6000, $02
        writes_end
l4:     wr $6000, $04
        writes_end
h1:     wr $6000, $10
        writes_end
h2:     wr $6000, $20
        writes_end
h4:     wr $6000, $40
        writes_end
mixed:  wr $7FFF, $53
        writes_end
rom:    wr $6000, $53
        wr $8000, $77
        wr $FFFF, $00
        writes_end

rows:
    row none, ROW_TAG
    .byte 0, 1, 2, 3
    chr_any
    nt_vertical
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
