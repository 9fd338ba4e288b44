; Mapper 78 board test: 128 KB PRG, 128 KB CHR ROM. The latch: 16 KB PRG at
; $8000 in bits 0-2 (the last 16 KB fixed), 8 KB CHR in bits 4-7, bit 3 the
; nametables: Jaleco's JF-16 wiring (one-screen page 0 or 1) here, Irem's
; (horizontal or vertical) in mapper78_irem_board.s, which the header's
; four-screen bit asks for. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.ifndef IREM_WIRING
IREM_WIRING = 0
.define BOARD_NAME "MAPPER 78 BOARD"
.endif

.include "latch_board.inc"

ines_header 8, 16, 78, IREM_WIRING * 8

.segment "BEFORE"
prg_banks 0, 15

.segment "MARKER"
    .byte 15

.segment "CHARS"
bank_numbers 128, $400

; The layouts of bit 3 clear and set.
.if IREM_WIRING
.define NT_CLEAR nt_horizontal
.define NT_SET nt_vertical
.else
.define NT_CLEAR nt_page 0
.define NT_SET nt_page 1
.endif

.segment "RODATA"

home:   writes_end
clear:  wr $8000, $00
        writes_end
set:    wr $8000, $08
        writes_end
p1:     wr $8000, $01
        writes_end
p2:     wr $C000, $02
        writes_end
p4:     wr $FFFF, $04
        writes_end
c1:     wr $8000, $10
        writes_end
c2:     wr $8000, $20
        writes_end
c4:     wr $8000, $40
        writes_end
c8:     wr $8000, $80
        writes_end
mixed:  wr $8000, $DD
        writes_end

rows:
.if IREM_WIRING
    row set, ROW_TAG
    .byte 0, 1, 14, 15
    chr_any
    nt_vertical
.else
    row clear, ROW_TAG
    .byte 0, 1, 14, 15
    chr_any
    nt_page 0
    row set, ROW_TAG
    .byte 0, 1, 14, 15
    chr_any
    nt_page 1
.endif
    row p1, ROW_CHECK
    .byte 2, 3, 14, 15
    chr_run 0
    NT_CLEAR
    row p2, ROW_CHECK
    .byte 4, 5, 14, 15
    chr_run 0
    NT_CLEAR
    row p4, ROW_CHECK
    .byte 8, 9, 14, 15
    chr_run 0
    NT_CLEAR
    row c1, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 8
    NT_CLEAR
    row c2, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 16
    NT_CLEAR
    row c4, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 32
    NT_CLEAR
    row c8, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 64
    NT_CLEAR
    row set, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 0
    NT_SET
    row mixed, ROW_CHECK
    .byte 10, 11, 14, 15
    chr_run 104
    NT_SET
    row clear, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 0
    NT_CLEAR
rows_end:

latch_frames $8000, $19, $2A, $3B, $4C, $5D, $6E, $7F, $18
page_lists:
.if IREM_WIRING
    .word 0
.else
    .word set, clear
.endif
chr_fills:
    .word 0
