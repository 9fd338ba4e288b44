; Sunsoft-4 board test (mapper 68). Every byte of PRG bank n (16 KB) and of
; CHR bank n (1 KB) holds n; the program lives in the last PRG bank at $C000.
;
; Checks, in order (the failure code is the status byte):
;   1  the 16 KB PRG bank at $8000 from $F000 bits 0-3; $C000 fixed
;   2  the four 2 KB CHR banks
;   3  mirroring from $E000: vertical, horizontal, page 0, page 1
;   4  RAM at $6000-$7FFF, switched by $F000 bit 4
;   5  nametables from CHR ROM ($E000 bit 4): the banks of $C000 and $D000
;      (+ 128) take the places of the two pages, and writes do not reach them
;
; Results through the status protocol at $6000 and on row 2 of nametable
; page 0. Afterwards the picture scrolls and its banks and mirroring change
; with the frame; every other 64 frames its nametables come from CHR ROM.

BOARD_STATUS = 1

.include "cartridge.inc"

ines_header 8, 16, 68, 0 ; 128 KB PRG, 128 KB CHR

.segment "BANKS"
bank_numbers 7, $4000

.segment "CHARS"
bank_numbers 128, $400

.segment "MARKER"
    .byte 7

.macro status_ram_on
    lda #$10
    sta $F000
.endmacro

.include "board_check.inc"
.include "board_script.inc"

.segment "CODE"
checks:
    s_check 1, "PRG"
    s_write $F000, $13
    s_read $8000, 3
    s_read $BFFF, 3
    s_read $C000, 7
    s_write $FFFF, $10 + 8 + 5
    s_read $8000, 5
    s_check 2, "CHR"
    s_write $8000, 5
    s_write $9000, 17
    s_write $A000, 33
    s_write $BFFF, 64 + 50
    s_chr 0, 10
    s_chr 1, 11
    s_chr 2, 34
    s_chr 3, 35
    s_chr 4, 66
    s_chr 5, 67
    s_chr 6, 100
    s_chr 7, 101
    s_check 3, "mirroring"
    s_write $E000, 0
    s_vertical
    s_write $E000, 1
    s_horizontal
    s_write $E000, 2
    s_page0
    s_write $E000, 3
    s_page1
    s_write $E000, 0
    s_check 4, "RAM"
    s_write $7000, $A5
    s_read $7000, $A5
    s_write $F000, $05
    s_read $7000, $70
    s_write $F000, $15
    s_read $7000, $A5
    s_check 5, "nametables from CHR ROM"
    s_write $C000, 5
    s_write $D000, 9
    s_write $E000, $10
    s_pread $2000, 5
    s_pread $2400, 9
    s_pread $2BFF, 5
    s_pread $2C00, 9
    s_pwrite $2000, $77
    s_pread $2000, 5
    s_write $E000, $11
    s_pread $2400, 5
    s_pread $2800, 9
    s_write $E000, $13
    s_pread $2000, 9
    s_write $D000, 12
    s_pread $2000, 12
    s_write $E000, $01
    s_pread $2000, $11  ; RAM again, as check 3 left it
    s_end

reset:
    run_board_checks "SUNSOFT-4 BOARD", checks

board_picture:
    lda #0
    sta $E000
    jmp two_pages_picture

board_frame:
    frame_step8
    sta $A000
    ora #$20
    sta $B000
    lda frame
    and #7
    ora #$10
    sta $F000
    lda $8000
    sta prg_seen
    lda frame
    lsr a
    lsr a
    and #$10            ; nametables from CHR ROM for 64 frames out of 128
    sta first
    frame_bit5
    ora first
    sta $E000
    lda frame
    lsr a
    lsr a
    lsr a
    sta $C000
    eor #$0F
    sta $D000
    scroll_and_show

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
