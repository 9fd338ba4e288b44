; Irem H3001 board test (mapper 65). Every byte of PRG bank n (8 KB) and of
; CHR bank n (1 KB) holds n; the program lives in the last PRG bank at $E000.
; The board has no RAM: the result is shown on screen only.
;
; Checks, in order (the failure code is on screen):
;   1  PRG banks at $8000, $A000 and $C000, wrapping; $E000 fixed
;   2  the eight 1 KB CHR banks at $B000-$B007
;   3  mirroring from $9001 bit 7
;   4  the counter: the IRQ comes reload-value clocks after it is loaded and
;      switched on, for two values
;
; Afterwards the picture scrolls, its banks and mirroring change with the
; frame and the counter splits the picture.

BOARD_STATUS = 0

.include "cartridge.inc"

ines_header 8, 16, 65, 0 ; 128 KB PRG, 128 KB CHR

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
    s_read $E000, 15
    s_write $8000, 12
    s_read $8000, 12
    s_write $8000, 16 + 2
    s_read $8000, 2
    s_check 2, "CHR"
    s_write $B000, 11
    s_write $B001, 48
    s_write $B002, 85
    s_write $B003, 122
    s_write $B004, 7
    s_write $B005, 96
    s_write $B006, 33
    s_write $B007, 128 + 70
    s_chr 0, 11
    s_chr 1, 48
    s_chr 2, 85
    s_chr 3, 122
    s_chr 4, 7
    s_chr 5, 96
    s_chr 6, 33
    s_chr 7, 70
    s_check 3, "mirroring"
    s_write $9001, $00
    s_vertical
    s_write $9001, $80
    s_horizontal
    s_write $9001, $00
    s_check 4, "IRQ"
    s_call check_irq
    s_end

reset:
    run_board_checks "H3001 BOARD", checks

; After the next NMI: the reload value A (low) X (high), loaded, then the
; counter on (the arming write), then the loop counts until the next NMI.
measure:
    measure_start
    sta $9006
    stx $9005
    sta $9004
    lda #$80
    sta $9003
    jmp count_until_nmi

.proc check_irq
    check_timer_irqs 4, 0
.endproc

board_picture:
    lda #0
    sta $9001
    jmp two_pages_picture

board_frame:
    frame_step8
    tax
    stx $B004
    inx
    stx $B005
    inx
    stx $B006
    inx
    stx $B007
    lda frame
    and #7
    sta $8000
    lda $8000
    sta prg_seen
    lda frame
    and #$20
    asl a
    asl a
    sta $9001
    scroll_by_frame
    lda frame
    and #$1F
    ora #$20
    sta $9005           ; 8192 to 16128 clocks
    sta $9004
    lda #$80
    sta $9003
    show_picture
    rts

.proc irq
    pha
    lda #0
    sta $9003           ; acknowledge and stop
    lda display
    beq check
    lda #50
    sta $B004
    sta $B005
    scroll_home
check:
    record_irq
    pla
    rti
.endproc

.segment "VECTORS"
    .word nmi, reset, irq
