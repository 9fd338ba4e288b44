; Mapper 89 (Sunsoft-2 on the Sunsoft-3 board) board test: 128 KB PRG,
; 128 KB CHR ROM. The latch: bit 7 the CHR bank's bit 3, bits 4-6 the 16 KB
; PRG bank at $8000 (the last 16 KB fixed), bit 3 the one-screen page, bits
; 0-2 the CHR bank's low bits. See latch_board.inc for the rows and the
; report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 89 BOARD"

.include "latch_board.inc"

ines_header 8, 16, 89, 0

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
page1:  wr $8000, $08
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
c8:     wr $8000, $80
        writes_end
mix1:   wr $8000, $F5
        writes_end
mix2:   wr $8000, $BA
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
    row mix1, ROW_CHECK
    .byte 14, 15, 14, 15
    chr_run 104
    nt_page 0
    row mix2, ROW_CHECK
    .byte 6, 7, 14, 15
    chr_run 80
    nt_page 1
rows_end:

latch_frames $8000, $19, $2A, $BB, $4C, $DD, $6E, $FF, $91
page_lists:
    .word page1, page0
chr_fills:
    .word 0
