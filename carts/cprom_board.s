; CPROM (mapper 13) board test: 32 KB PRG, 16 KB CHR RAM, vertical mirroring
; wired. $0000-$0FFF always shows the RAM's first 4 KB; the latch's bits 0-1
; pick the 4 KB at $1000. Each 4 KB gets its own tags first. See
; latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "CPROM BOARD"

.include "latch_board.inc"

board_roms 2, 0, 13, 1, 3

.segment "RODATA"

home:   writes_end
one_write b0, $8000, $00
one_write b1, $8000, $01
one_write b2, $C000, $02
one_write b3, $FFFF, $03
one_write high, $8000, $FE

rows:
    row b0, ROW_TAG
    .byte 0, 1, 2, 3
    chr_halves 0, 0
    nt_vertical
    row b1, ROW_TAG
    .byte 0, 1, 2, 3
    chr_halves 0, 1
    nt_any
    row b2, ROW_TAG
    .byte 0, 1, 2, 3
    chr_halves 0, 2
    nt_any
    row b3, ROW_TAG
    .byte 0, 1, 2, 3
    chr_halves 0, 3
    nt_any
    row b0, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 0, 0
    nt_vertical
    row b2, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 0, 2
    nt_vertical
    row b1, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 0, 1
    nt_vertical
    row b3, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 0, 3
    nt_vertical
    row high, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_halves 0, 2
    nt_vertical
rows_end:

frames:
    .word b1, 0, b2, 0, b3, 0, b0, 0, b2, 0, b1, 0, b3, 0, high, 0
page_lists:
    .word 0
chr_fills:
    .word b0, b1, b2, b3, 0
