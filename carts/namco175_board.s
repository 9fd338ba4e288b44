; Namco 175/340 board test (mapper 210). Every byte of PRG bank n (8 KB) and
; of CHR bank n (1 KB) holds n; the program lives in the last PRG bank at
; $E000.
;
; Checks, in order (the failure code is the status byte):
;   1  PRG banks from $E000, $E800 and $F000 (six bits); $E000-$FFFF fixed
;   2  the eight 1 KB CHR banks at $8000-$B800
;   3  mirroring: the header's (vertical) while $E000 bits 6-7 stay clear;
;      then horizontal, page 1, page 0 and vertical from them
;   4  RAM at $6000
;
; Results through the status protocol at $6000 and on row 2 of nametable
; page 0. Afterwards the picture scrolls and its banks change with the frame.

BOARD_STATUS = 1

.include "cartridge.inc"

ines_header 8, 16, 210, 1 ; 128 KB PRG, 128 KB CHR, vertical

.segment "BANKS"
bank_numbers 15, $2000

.segment "CHARS"
bank_numbers 128, $400

.segment "MARKER"
    .byte 15

.include "board_check.inc"
.include "board_script.inc"

.segment "CODE"
checks:
    s_check 1, "PRG"
    s_write $E000, 5
    s_write $E800, 9
    s_write $F000, 13
    s_read $8000, 5
    s_read $9FFF, 5
    s_read $A000, 9
    s_read $C000, 13
    s_read $E000, 15
    s_write $E000, 12
    s_read $8000, 12
    s_write $E7FF, 16 + 2
    s_read $8000, 2
    s_check 2, "CHR"
    s_write $8000, 11
    s_write $8800, 48
    s_write $9000, 85
    s_write $9800, 122
    s_write $A000, 7
    s_write $A800, 96
    s_write $B000, 33
    s_write $BFFF, 128 + 70
    s_chr 0, 11
    s_chr 1, 48
    s_chr 2, 85
    s_chr 3, 122
    s_chr 4, 7
    s_chr 5, 96
    s_chr 6, 33
    s_chr 7, 70
    s_check 3, "mirroring"
    s_vertical
    s_write $E000, $C0 | 5
    s_horizontal
    s_read $8000, 5
    s_write $E000, $80 | 5
    s_page1
    s_write $E000, $00 | 5
    s_page0
    s_write $E000, $40 | 5
    s_vertical
    s_check 4, "RAM"
    s_write $7000, $A5
    s_write $6FFF, $5A
    s_read $7000, $A5
    s_read $6FFF, $5A
    s_end

reset:
    run_board_checks "NAMCO 175/340 BOARD", checks

board_picture:
    jmp two_pages_picture

board_frame:
    frame_step8
    tax
    stx $A000
    inx
    stx $A800
    inx
    stx $B000
    inx
    stx $B800
    lda frame
    and #7
    ora #$40            ; vertical
    sta $E000
    lda $8000
    sta prg_seen
    scroll_and_show

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
