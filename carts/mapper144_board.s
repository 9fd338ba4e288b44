; Mapper 144 (AGCI 50282) board test: 128 KB PRG, 128 KB CHR ROM, vertical
; mirroring wired. The latch of Color Dreams (32 KB PRG in bits 0-3, 8 KB
; CHR in bits 4-7) with a bus conflict of its own: bit 0 comes from the ROM
; byte at the written address alone, the other bits are the AND of the
; CPU's and the ROM's. Writes go to a table of bytes that hold their own
; value, and three rows show where the board differs from a plain AND. The
; program lives in the first 32 KB. See latch_board.inc for the rows and
; the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 144 BOARD"

.include "latch_board.inc"

ines_header 8, 16, 144, 1

.segment "BEFORE"
prg_banks 0, 3

.segment "MARKER"
    .byte 3

.segment "AFTER"
prg_banks 4, 12

.segment "CHARS"
bank_numbers 128, $400

.segment "RODATA"

values:
    .repeat 256, I
    .byte I
    .endrepeat

; $8000 holds an even bank number in every bank, so latch 0 is reachable
; from anywhere.
home:   wr $8000, $00
        writes_end
none:   writes_end
p1:     wr values + $01, $01
        writes_end
p2:     wr values + $02, $02
        writes_end
c1:     wr values + $10, $10
        writes_end
c2:     wr values + $20, $20
        writes_end
c4:     wr values + $40, $40
        writes_end
c8:     wr values + $80, $80
        writes_end
mixed:  wr values + $B3, $B3
        writes_end
; The CPU's bit 0 clear, the ROM's set: 1 (a plain AND gives 0).
rom_bit: wr values + $01, $FE
        writes_end
; The CPU's bit 0 set, the ROM's clear: 0 (no conflict at all gives $FF).
cpu_bit: wr values + $F0, $FF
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
    row p2, ROW_CHECK
    .byte 8, 9, 10, 11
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
    row c8, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 64
    nt_vertical
    row mixed, ROW_CHECK
    .byte 12, 13, 14, 15
    chr_run 88
    nt_vertical
    row rom_bit, ROW_CHECK
    .byte 4, 5, 6, 7
    chr_run 0
    nt_vertical
    row cpu_bit, ROW_CHECK
    .byte 0, 1, 2, 3
    chr_run 120
    nt_vertical
rows_end:

; Each frame's PRG switch is undone by the home write; the CHR bank stays.
frames:
    .word p1, c2, mixed, c8, p2, c4, rom_bit, c1, p1, c8, p2, c2, mixed, cpu_bit, p1, c2
page_lists:
chr_fills:
    .word 0
