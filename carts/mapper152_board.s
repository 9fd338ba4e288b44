; Mapper 152 (Bandai 74161 with a one-screen select) board test: 128 KB PRG,
; 128 KB CHR ROM. The latch: bit 7 the nametable page, 16 KB PRG at $8000
; in bits 4-6 (the last 16 KB fixed), 8 KB CHR in bits 0-3. See
; latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 152 BOARD"

.include "latch_board.inc"

ines_header 8, 16, 152, 0

.segment "BEFORE"
prg_banks 0, 15

.segment "MARKER"
    .byte 15

.segment "CHARS"
bank_numbers 128, $400

.segment "RODATA"

home:   writes_end
page0:  wr $8000, $00
        writes_end
page1:  wr $8000, $80
        writes_end
p1:     wr $8000, $10
        writes_end
p2:     wr $C000, $20
        writes_end
p4:     wr $FFFF, $40
        writes_end
c1:     wr $8000, $01
        writes_end
c2:     wr $8000, $02
        writes_end
c4:     wr $8000, $04
        writes_end
c8:     wr $8000, $08
        writes_end
mixed:  wr $8000, $D3
        writes_end

rows:
    row page0, ROW_TAG
    .byte 0, 1, 14, 15
    chr_any
    nt_page 0
    row page1, ROW_TAG
    .byte 0, 1, 14, 15
    chr_any
    nt_page 1
    row p1, ROW_CHECK
    .byte 2, 3, 14, 15
    chr_run 0
    nt_page 0
    row p2, ROW_CHECK
    .byte 4, 5, 14, 15
    chr_run 0
    nt_page 0
    row p4, ROW_CHECK
    .byte 8, 9, 14, 15
    chr_run 0
    nt_page 0
    row c1, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 8
    nt_page 0
    row c2, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 16
    nt_page 0
    row c4, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 32
    nt_page 0
    row c8, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 64
    nt_page 0
    row page1, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 0
    nt_page 1
    row mixed, ROW_CHECK
    .byte 10, 11, 14, 15
    chr_run 24
    nt_page 1
    row page0, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 0
    nt_page 0
rows_end:

latch_frames $8000, $91, $23, $C5, $47, $F9, $1B, $AD, $3F
page_lists:
    .word page1, page0
chr_fills:
    .word 0
