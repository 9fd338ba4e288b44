; Mapper 193 (NTDEC TC-112) board test: 128 KB PRG, 128 KB CHR ROM,
; vertical mirroring wired. Registers at $6000-$7FFF by address bits 0-1:
; $6000 4 KB CHR at $0000 (in 1 KB units, bits 0-1 ignored), $6001 and
; $6002 2 KB CHR at $1000 and $1800 (bit 0 ignored), $6003 8 KB PRG at
; $8000; $A000-$FFFF show the last 24 KB. See latch_board.inc for the rows
; and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 193 BOARD"

.include "latch_board.inc"

board_roms 8, 16, 193, 1, 15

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
one_write p1, $6003, $01
one_write p2, $6003, $02
one_write p4, $6003, $04
one_write p8, $6003, $08
one_write low, $6000, $04
rom:    wr $8000, $00
        wr $E003, $00
        writes_end

rows:
    run_row none, ROW_TAG, 0, 13, 14, 15, ANY, NT_V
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
