; Mapper 138 (Sachen 8259B) board test, for Sachen's register files: 256 KB
; PRG, 128 KB CHR ROM. An index at $4100 and its register at $4101 (both
; mirrored where address bits 14, 8 and 0 say so, up to $7FFF): registers 0-3
; the 2 KB CHR banks of the four slots, 4 their bits 3-5, 5 the 32 KB PRG
; bank, 7 bit 0 one bank (register 0's) for every slot and bits 1-2 the
; nametables: vertical, horizontal, page 0 for $2000 and 1 for the rest,
; page 0. The program lives in 8 KB bank 3 (32 KB bank 0). The rows run in
; order and keep the registers the one before set. See latch_board.inc for
; the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 138 BOARD"

.include "latch_board.inc"

board_roms 16, 16, 138, 0, 3

; A list that sets register r to v.
.macro set_list name, r, v
name:
    wr $4100, r
    wr $4101, v
    writes_end
.endmacro

.segment "RODATA"

home:   wr $4100, 5
        wr $4101, 0
        writes_end
none:   writes_end
set_list r0, 0, 1
set_list r1, 1, 2
set_list r2, 2, 4
set_list r3, 3, 7
set_list r4a, 4, 1
set_list r4b, 4, 2
set_list r4c, 4, 4
set_list p1, 5, 1
set_list p2, 5, 2
set_list p4, 5, 4
set_list hor, 7, 2
set_list three, 7, 4
set_list page0, 7, 6
set_list simple, 7, 1
set_list back, 7, 0
mirror: wr $7FFE, 0
        wr $7FFF, 3
        writes_end
; Writes outside the register's addresses: $4000 and $8000.
others: wr $4000, 2
        wr $8000, 2
        wr $4201, 2
        writes_end

rows:
    run_row none, ROW_TAG, 0, 1, 2, 3, ANY, NT_V
    row none, ROW_CHECK
    .byte 0, 1, 2, 3, 0, 1, 0, 1, 0, 1, 0, 1
    nt_vertical
    row r0, ROW_CHECK
    .byte 0, 1, 2, 3, 2, 3, 0, 1, 0, 1, 0, 1
    nt_vertical
    row r1, ROW_CHECK
    .byte 0, 1, 2, 3, 2, 3, 4, 5, 0, 1, 0, 1
    nt_vertical
    row r2, ROW_CHECK
    .byte 0, 1, 2, 3, 2, 3, 4, 5, 8, 9, 0, 1
    nt_vertical
    row r3, ROW_CHECK
    .byte 0, 1, 2, 3, 2, 3, 4, 5, 8, 9, 14, 15
    nt_vertical
    row r4a, ROW_CHECK
    .byte 0, 1, 2, 3, 18, 19, 20, 21, 24, 25, 30, 31
    nt_vertical
    row r4b, ROW_CHECK
    .byte 0, 1, 2, 3, 34, 35, 36, 37, 40, 41, 46, 47
    nt_vertical
    row r4c, ROW_CHECK
    .byte 0, 1, 2, 3, 66, 67, 68, 69, 72, 73, 78, 79
    nt_vertical
    row p1, ROW_CHECK
    .byte 4, 5, 6, 7, 66, 67, 68, 69, 72, 73, 78, 79
    nt_vertical
    row p2, ROW_CHECK
    .byte 8, 9, 10, 11, 66, 67, 68, 69, 72, 73, 78, 79
    nt_vertical
    row p4, ROW_CHECK
    .byte 16, 17, 18, 19, 66, 67, 68, 69, 72, 73, 78, 79
    nt_vertical
    row hor, ROW_CHECK
    .byte 0, 1, 2, 3, 66, 67, 68, 69, 72, 73, 78, 79
    nt_horizontal
    row three, ROW_CHECK
    .byte 0, 1, 2, 3, 66, 67, 68, 69, 72, 73, 78, 79
    .byte 0, 1, 1, 1
    row page0, ROW_CHECK
    .byte 0, 1, 2, 3, 66, 67, 68, 69, 72, 73, 78, 79
    nt_page 0
    row simple, ROW_CHECK
    .byte 0, 1, 2, 3, 66, 67, 66, 67, 66, 67, 66, 67
    nt_vertical
    row back, ROW_CHECK
    .byte 0, 1, 2, 3, 66, 67, 68, 69, 72, 73, 78, 79
    nt_vertical
    row mirror, ROW_CHECK
    .byte 0, 1, 2, 3, 70, 71, 68, 69, 72, 73, 78, 79
    nt_vertical
    row others, ROW_CHECK
    .byte 0, 1, 2, 3, 70, 71, 68, 69, 72, 73, 78, 79
    nt_vertical
rows_end:

; The kept lists leave PRG bank 0: CHR banks and the nametables.
set_list k0, 0, 5
set_list k1, 4, 3
set_list k2, 7, 2
set_list k3, 7, 0
frames:
    .word p1, k0, p2, k1, p4, k2, p1, k3, p2, r0, p4, r4a, p1, k2, p2, k3
page_lists:
chr_fills:
    .word 0
