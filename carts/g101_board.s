; Irem G-101 (mapper 32) board test: 256 KB PRG, 128 KB CHR ROM, vertical
; mirroring in the header. Two 8 KB PRG registers ($8000, $A000, five bits),
; the mode and mirroring register at $9000, eight 1 KB CHR registers at
; $B000-$B007; $E000 shows the last bank. The header's mirroring holds until
; $9000 is written. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "G-101 BOARD"

.include "latch_board.inc"

ines_header 16, 16, 32, 1

.segment "BEFORE"
prg_banks 0, 31

.segment "MARKER"
    .byte 31

.segment "CHARS"
bank_numbers 128, $400

.segment "RODATA"

home:
none:   writes_end
a1:     wr $8000, $01
        writes_end
a2:     wr $8000, $02
        writes_end
a4:     wr $8000, $04
        writes_end
a8:     wr $8000, $08
        writes_end
a16:    wr $8000, $10
        writes_end
a_max:  wr $8FFF, $3F       ; five bits
        writes_end
b21:    wr $A000, $15
        writes_end
swap:   wr $9000, $02
        writes_end
horiz:  wr $9FFF, $01
        writes_end
swaph:  wr $9000, $03
        writes_end
vert:   wr $9000, $00
        writes_end
chr:    wr $B000, 1
        wr $B001, 2
        wr $B002, 4
        wr $B003, 8
        wr $B004, 16
        wr $B005, 32
        wr $B006, 64
        wr $B007, 127
        writes_end
mirror: wr $BFF8, 77
        wr $8123, 3
        writes_end
chr_b:  wr $B000, 40
        wr $B001, 41
        wr $B002, 42
        wr $B003, 43
        wr $B004, 100
        wr $B005, 101
        wr $B006, 102
        wr $B007, 103
        writes_end

rows:
    row none, ROW_TAG
    .byte 0, 1, 30, 31
    chr_any
    nt_vertical
    row none, ROW_CHECK
    .byte 0, 1, 30, 31
    chr_run 0
    nt_vertical
    row a1, ROW_CHECK
    .byte 1, 1, 30, 31
    chr_run 0
    nt_vertical
    row a2, ROW_CHECK
    .byte 2, 1, 30, 31
    chr_run 0
    nt_vertical
    row a4, ROW_CHECK
    .byte 4, 1, 30, 31
    chr_run 0
    nt_vertical
    row a8, ROW_CHECK
    .byte 8, 1, 30, 31
    chr_run 0
    nt_vertical
    row a16, ROW_CHECK
    .byte 16, 1, 30, 31
    chr_run 0
    nt_vertical
    row a_max, ROW_CHECK
    .byte 31, 1, 30, 31
    chr_run 0
    nt_vertical
    row b21, ROW_CHECK
    .byte 31, 21, 30, 31
    chr_run 0
    nt_vertical
    row swap, ROW_CHECK
    .byte 30, 21, 31, 31
    chr_run 0
    nt_vertical
    row horiz, ROW_CHECK
    .byte 31, 21, 30, 31
    chr_run 0
    nt_horizontal
    row vert, ROW_CHECK
    .byte 31, 21, 30, 31
    chr_run 0
    nt_vertical
    row chr, ROW_CHECK
    .byte 31, 21, 30, 31
    .byte 1, 2, 4, 8, 16, 32, 64, 127
    nt_vertical
    row mirror, ROW_CHECK
    .byte 3, 21, 30, 31
    .byte 77, 2, 4, 8, 16, 32, 64, 127
    nt_vertical
rows_end:

frames:
    .word swap, 0, horiz, 0, a4, 0, chr, 0, vert, 0, b21, 0, swaph, 0, chr_b, 0
page_lists:
chr_fills:
    .word 0
