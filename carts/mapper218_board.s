; Mapper 218 (Magic Floor) board test: 32 KB PRG, no CHR chip, vertical
; wiring: the console's 2 KB of nametable RAM holds the patterns too, its A10
; on PPU A10, so that every pattern slot and nametable slot at an even 1 KB
; shows page 0 and every odd one page 1. The rows tag each slot and read the
; tags back through the others; then a byte written as a pattern is read as
; a nametable and the other way round. See latch_board.inc for the rows and
; the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 218 BOARD"
EXTRA_CHECKS = 1

.include "latch_board.inc"
.include "board_script.inc"

board_roms 2, 0, 218, 1, 3

.segment "RODATA"

home:
none:   writes_end

rows:
    row none, ROW_TAG
    .byte 0, 1, 2, 3, $A0, $A1, $A2, $A3, $A4, $A5, $A6, $A7
    nt_vertical
    ; The last tags written to each page: slot 6's and slot 7's.
    row none, ROW_CHECK
    .byte 0, 1, 2, 3, $A6, $A7, $A6, $A7, $A6, $A7, $A6, $A7
    nt_vertical
rows_end:

frames:
    .word none, none, none, none, none, none, none, none
    .word none, none, none, none, none, none, none, none
page_lists:
chr_fills:
    .word 0

.segment "CODE"

shared:
    s_check $40, "patterns are nametables"
    s_pwrite $0012, $44
    s_pread $2012, $44
    s_pread $2812, $44
    s_pread $1812, $44
    s_check $41, "nametables are patterns"
    s_pwrite $2412, $55
    s_pread $0412, $55
    s_pread $1C12, $55
    s_pread $2C12, $55
    s_pread $0012, $44
    s_end

extra_checks:
    run shared
    rts
