; Mapper 140 (Jaleco JF-11/JF-14) board test: 128 KB PRG, 128 KB CHR ROM,
; horizontal mirroring wired. The register at $6000-$7FFF: 32 KB PRG in
; bits 4-5, 8 KB CHR in bits 0-3; writes to $8000-$FFFF do nothing. The
; program lives in the first 32 KB. See latch_board.inc for the rows and the
; report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 140 BOARD"

.include "latch_board.inc"

ines_header 8, 16, 140, 0

.segment "BEFORE"
prg_banks 0, 3

.segment "MARKER"
    .byte 3

.segment "AFTER"
prg_banks 4, 12

.segment "CHARS"
bank_numbers 128, $400

.segment "RODATA"

home:   wr $6000, $00
        writes_end
none:   writes_end
p1:     wr $6000, $10
        writes_end
p2:     wr $6000, $20
        writes_end
c1:     wr $6000, $01
        writes_end
c2:     wr $6000, $02
        writes_end
c4:     wr $6000, $04
        writes_end
c8:     wr $6000, $08
        writes_end
mixed:  wr $7FFF, $3C
        writes_end
rom:    wr $8000, $33
        wr $FFFF, $33
        writes_end

rows:
    row none, ROW_TAG
    .byte 0, 1, 2, 3
    chr_any
    nt_horizontal
    row p1, ROW_CHECK
    .byte 4, 5, 6, 7
    chr_run 0
    nt_horizontal
    row p2, ROW_CHECK
    .byte 8, 9, 10, 11
    chr_run 0
    nt_horizontal
    row c1, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 8
    nt_horizontal
    row c2, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 16
    nt_horizontal
    row c4, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 32
    nt_horizontal
    row c8, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 64
    nt_horizontal
    row mixed, ROW_CHECK
    .byte 12, 13, 14, 15
    chr_run 96
    nt_horizontal
    row rom, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_horizontal
rows_end:

; Each frame's PRG switch is undone by the home write; the CHR bank stays.
frames:
    .word p1, c2, mixed, c8, p2, c4, mixed, c1, p1, c8, p2, c2, mixed, c4, p1, c4
page_lists:
chr_fills:
    .word 0
