; GTROM (mapper 111) board test: 512 KB PRG, the board's 32 KB RAM (two
; 8 KB CHR banks, two four-screen nametable sets). The register at
; $5000-$5FFF and $7000-$7FFF: [RGNC PPPP], a 32 KB PRG bank, the CHR bank,
; the nametable set, two LEDs. The program lives in the first 32 KB. Each
; CHR bank and nametable set gets its own tags first. See latch_board.inc
; for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "GTROM BOARD"

.include "latch_board.inc"

board_roms 32, 0, 111, 0, 3

.segment "RODATA"

home:   wr $5000, $00
none:   writes_end
one_write set1, $5000, $30
one_write p1, $5000, $01
one_write p2, $5000, $02
one_write p4, $5000, $04
one_write p8, $5000, $08
one_write p15, $7000, $0F
one_write c1, $5000, $10
one_write n1, $7FFF, $20
one_write leds, $5FFF, $D1
others: wr $6000, $0F
        wr $4FFF, $0F
        wr $8000, $0F
        writes_end

.macro nt_set set
    .byte (set) * 4, (set) * 4 + 1, (set) * 4 + 2, (set) * 4 + 3
.endmacro

rows:
    row none, ROW_TAG
    .byte 0, 1, 2, 3
    chr_run 0
    nt_set 0
    row set1, ROW_TAG
    .byte 0, 1, 2, 3
    chr_run 8
    nt_set 1
    row p1, ROW_CHECK
    .byte 4, 5, 6, 7
    chr_run 0
    nt_set 0
    row p2, ROW_CHECK
    .byte 8, 9, 10, 11
    chr_run 0
    nt_set 0
    row p4, ROW_CHECK
    .byte 16, 17, 18, 19
    chr_run 0
    nt_set 0
    row p8, ROW_CHECK
    .byte 32, 33, 34, 35
    chr_run 0
    nt_set 0
    row p15, ROW_CHECK
    .byte 60, 61, 62, 63
    chr_run 0
    nt_set 0
    row c1, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 8
    nt_set 0
    row n1, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_set 1
    row leds, ROW_CHECK
    .byte 4, 5, 6, 7
    chr_run 8
    nt_set 0
    row others, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_set 0
rows_end:

; Each frame's PRG switch is undone by the home write; the CHR bank of the
; second list stays, and the nametables stay on the set with the report.
frames:
    .word p1, c1, p15, c1, n1, c1, p8, c1, leds, c1, p4, c1, set1, c1, p2, c1
page_lists:
    .word 0
chr_fills:
    .word none, c1, 0
