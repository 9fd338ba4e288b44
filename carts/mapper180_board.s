; Mapper 180 (Crazy Climber's UNROM) board test: 128 KB PRG, 8 KB CHR RAM,
; horizontal mirroring wired. The first 16 KB is fixed at $8000 and the
; latch picks the 16 KB at $C000; the program lives in the second half of
; bank 0, at $E000 while bank 0 is at $C000. See latch_board.inc for the
; rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 180 BOARD"

.include "latch_board.inc"

ines_header 8, 0, 180, 0

.segment "BEFORE"
prg_banks 0, 1

.segment "MARKER"
    .byte 1

.segment "AFTER"
prg_banks 2, 14

.segment "RODATA"

home:   wr $8000, $00
        writes_end
none:   writes_end
p1:     wr $8000, $01
        writes_end
p2:     wr $C000, $02
        writes_end
p4:     wr $FFFF, $04
        writes_end
p7:     wr $8000, $07
        writes_end
wrap:   wr $8000, $0B
        writes_end

rows:
    row none, ROW_TAG
    .byte 0, 1, 0, 1
    chr_run 0
    nt_horizontal
    row p1, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 0
    nt_horizontal
    row p2, ROW_CHECK
    .byte 0, 1, 4, 5
    chr_run 0
    nt_horizontal
    row p4, ROW_CHECK
    .byte 0, 1, 8, 9
    chr_run 0
    nt_horizontal
    row p7, ROW_CHECK
    .byte 0, 1, 14, 15
    chr_run 0
    nt_horizontal
    row wrap, ROW_CHECK
    .byte 0, 1, 6, 7
    chr_run 0
    nt_horizontal
rows_end:

; Each frame's switch is undone by the home write.
frames:
    .word p1, 0, p7, 0, wrap, 0, p2, 0, p4, 0, p1, 0, p7, 0, none, 0
page_lists:
    .word 0
chr_fills:
    .word none, 0
