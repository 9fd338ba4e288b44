; Mapper 193 (NTDEC TC-112) board test: 128 KB PRG, 128 KB CHR ROM,
; vertical mirroring wired. Registers at $6000-$7FFF by address bits 0-1:
; $6000 4 KB CHR at $0000 (in 1 KB units, bits 0-1 ignored), $6001 and
; $6002 2 KB CHR at $1000 and $1800 (bit 0 ignored), $6003 8 KB PRG at
; $8000; $A000-$FFFF show the last 24 KB. See latch_board.inc for the rows
; and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 193 BOARD"

.include "latch_board.inc"

ines_header 8, 16, 193, 1

.segment "BEFORE"
prg_banks 0, 15

.segment "MARKER"
    .byte 15

.segment "CHARS"
bank_numbers 128, $400

.segment "RODATA"

home:
none:   writes_end
all:    wr $6000, $17
        wr $6001, $0B
        wr $6002, $21
        wr $6003, $05
        writes_end
mirror: wr $7FFC, $7C
        wr $7FFD, $7E
        wr $7FFE, $02
        wr $7FFF, $0C
        writes_end
p1:     wr $6003, $01
        writes_end
p2:     wr $6003, $02
        writes_end
p4:     wr $6003, $04
        writes_end
p8:     wr $6003, $08
        writes_end
low:    wr $6000, $04
        writes_end
rom:    wr $8000, $00
        wr $E003, $00
        writes_end

rows:
    row none, ROW_TAG
    .byte 0, 13, 14, 15
    chr_any
    nt_vertical
    row none, ROW_CHECK
    .byte 0, 13, 14, 15
    .byte 0, 1, 2, 3, 0, 1, 0, 1
    nt_vertical
    row all, ROW_CHECK
    .byte 5, 13, 14, 15
    .byte 20, 21, 22, 23, 10, 11, 32, 33
    nt_vertical
    row mirror, ROW_CHECK
    .byte 12, 13, 14, 15
    .byte 124, 125, 126, 127, 126, 127, 2, 3
    nt_vertical
    row p1, ROW_CHECK
    .byte 1, 13, 14, 15
    .byte 124, 125, 126, 127, 126, 127, 2, 3
    nt_vertical
    row p2, ROW_CHECK
    .byte 2, 13, 14, 15
    .byte 124, 125, 126, 127, 126, 127, 2, 3
    nt_vertical
    row p4, ROW_CHECK
    .byte 4, 13, 14, 15
    .byte 124, 125, 126, 127, 126, 127, 2, 3
    nt_vertical
    row p8, ROW_CHECK
    .byte 8, 13, 14, 15
    .byte 124, 125, 126, 127, 126, 127, 2, 3
    nt_vertical
    row low, ROW_CHECK
    .byte 8, 13, 14, 15
    .byte 4, 5, 6, 7, 126, 127, 2, 3
    nt_vertical
    row rom, ROW_CHECK
    .byte 8, 13, 14, 15
    .byte 4, 5, 6, 7, 126, 127, 2, 3
    nt_vertical
rows_end:

frames:
    .word all, 0, p1, 0, mirror, 0, low, 0, p4, 0, all, 0, p8, 0, mirror, 0
page_lists:
chr_fills:
    .word 0
