; Mapper 79 (NINA-03/06) board test: 64 KB PRG, 64 KB CHR ROM, vertical
; mirroring wired. The register at $4100-$5FFF where address bit 8 is set:
; 32 KB PRG in bit 3, 8 KB CHR in bits 0-2. The program lives in the first
; 32 KB. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 79 BOARD"

.include "latch_board.inc"

ines_header 4, 8, 79, 1

.segment "BEFORE"
prg_banks 0, 3

.segment "MARKER"
    .byte 3

.segment "AFTER"
prg_banks 4, 4

.segment "CHARS"
bank_numbers 64, $400

.segment "RODATA"

home:   wr $4100, $00
none:   writes_end
p1:     wr $4100, $08
        writes_end
c1:     wr $4100, $01
        writes_end
c2:     wr $4100, $02
        writes_end
c4:     wr $4100, $04
        writes_end
mirror: wr $5F00, $0F
        writes_end
; Addresses without bit 8, and the ROM area, are not the register.
others: wr $4200, $0F
        wr $6100, $0F
        wr $8000, $0F
        wr $FFFF, $0F
        writes_end

rows:
    row none, ROW_TAG
    .byte 0, 1, 2, 3
    chr_any
    nt_vertical
    row p1, ROW_CHECK
    .byte 4, 5, 6, 7
    chr_run 0
    nt_vertical
    row c1, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 8
    nt_vertical
    row c2, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 16
    nt_vertical
    row c4, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 32
    nt_vertical
    row mirror, ROW_CHECK
    .byte 4, 5, 6, 7
    chr_run 56
    nt_vertical
    row others, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_vertical
rows_end:

; Each frame's PRG switch is undone by the home write; the CHR bank stays.
frames:
    .word p1, c1, mirror, c2, p1, c4, mirror, c1, p1, c2, p1, c4, mirror, c2, p1, c4
page_lists:
chr_fills:
    .word 0
