; VRC1 board test (mapper 75). Every byte of PRG bank n (8 KB) and of CHR
; bank n (1 KB) holds n; the program lives in the last PRG bank at $E000.
; The board has no RAM: the result is shown on screen only.
;
; Checks, in order (the failure code is on screen):
;   1  PRG banks at $8000, $A000 and $C000 (four bits, wrapping); $E000 fixed
;   2  4 KB CHR banks from $E000 and $F000, their fifth bits from $9000
;   3  mirroring: vertical, horizontal
;
; Afterwards the picture scrolls and its CHR and PRG banks change with the
; frame.

BOARD_STATUS = 0

.include "cartridge.inc"

ines_header 8, 16, 75, 0 ; 128 KB PRG, 128 KB CHR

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
    s_write $8000, 5
    s_write $A000, 9
    s_write $C000, 13
    s_read $8000, 5
    s_read $9FFF, 5
    s_read $A000, 9
    s_read $C000, 13
    s_read $DFFF, 13
    s_read $E000, 15
    s_write $8000, 12
    s_read $8000, 12
    s_write $8FFF, 16 + 3
    s_read $8000, 3
    s_check 2, "CHR"
    s_write $E000, 7
    s_write $FFFF, 12
    s_chr 0, 28
    s_chr 3, 31
    s_chr 4, 48
    s_chr 7, 51
    s_write $9000, $02
    s_chr 0, 92
    s_chr 4, 48
    s_write $9000, $04
    s_chr 0, 28
    s_chr 4, 112
    s_check 3, "mirroring"
    s_write $9000, 0
    s_vertical
    s_write $9000, 1
    s_horizontal
    s_end

reset:
    run_board_checks "VRC1 BOARD", checks

board_picture:
    lda #0
    sta $9000           ; vertical
    jmp two_pages_picture

; Once per frame in vertical blank: the background's CHR bank, the PRG bank
; at $8000, mirroring every other 32 frames, the scroll.
board_frame:
    frame_step8
    sta $F000
    lda frame
    and #15
    sta $8000
    lda $8000
    sta prg_seen
    frame_bit5
    sta $9000
    scroll_and_show

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
