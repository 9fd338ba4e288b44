; Mapper 113 (NINA-03/06 multicart) board test: 256 KB PRG, 128 KB CHR ROM.
; The register at $4100-$5FFF where address bit 8 is set: bit 7 vertical
; (1) or horizontal mirroring, bit 6 the CHR bank's bit 3, bits 3-5 the
; 32 KB PRG bank, bits 0-2 the CHR bank's low bits. The program lives in the
; first 32 KB. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 113 BOARD"

.include "latch_board.inc"

ines_header 16, 16, 113, 0

.segment "BEFORE"
prg_banks 0, 3

.segment "MARKER"
    .byte 3

.segment "AFTER"
prg_banks 4, 28

.segment "CHARS"
bank_numbers 128, $400

.segment "RODATA"

home:   wr $4100, $00
        writes_end
vert:   wr $4100, $80
        writes_end
p1:     wr $4100, $08
        writes_end
p2:     wr $4100, $10
        writes_end
p4:     wr $4100, $20
        writes_end
c1:     wr $4100, $01
        writes_end
c2:     wr $4100, $02
        writes_end
c4:     wr $4100, $04
        writes_end
c8:     wr $4100, $40
        writes_end
mixed:  wr $5F00, $FF
        writes_end
c2v:    wr $4100, $82
        writes_end
c9:     wr $4100, $41
        writes_end

rows:
    row vert, ROW_TAG
    .byte 0, 1, 2, 3
    chr_any
    nt_vertical
    row p1, ROW_CHECK
    .byte 4, 5, 6, 7
    chr_run 0
    nt_horizontal
    row p2, ROW_CHECK
    .byte 8, 9, 10, 11
    chr_run 0
    nt_horizontal
    row p4, ROW_CHECK
    .byte 16, 17, 18, 19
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
    row vert, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_vertical
    row mixed, ROW_CHECK
    .byte 28, 29, 30, 31
    chr_run 120
    nt_vertical
rows_end:

; Each frame's PRG switch is undone by the home write; the CHR bank and the
; mirroring stay.
frames:
    .word p1, c2v, mixed, c9, p4, c4, p2, vert, mixed, c1, p1, c8, p4, c9, p2, c2v
page_lists:
chr_fills:
    .word 0
