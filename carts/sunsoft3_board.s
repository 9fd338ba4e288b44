; Sunsoft-3 board test (mapper 67). Every byte of PRG bank n (16 KB) and of
; CHR bank n (1 KB) holds n; the program lives in the last PRG bank at $C000.
; The board has no RAM: the result is shown on screen only.
;
; Checks, in order (the failure code is on screen):
;   1  the 16 KB PRG bank at $8000 from $F800, wrapping; $C000 fixed
;   2  the four 2 KB CHR banks; a write with A11 clear changes no bank
;   3  mirroring from $E800: vertical, horizontal, page 0, page 1
;   4  the counter, written high byte first: the IRQ comes count + 1 clocks
;      after $D800 starts it, for two counts, and it stops after the IRQ
;
; Afterwards the picture scrolls, its banks and mirroring change with the
; frame and the counter splits the picture.

BOARD_STATUS = 0

.include "cartridge.inc"

ines_header 8, 16, 67, 0 ; 128 KB PRG, 128 KB CHR

.segment "BANKS"
bank_numbers 7, $4000

.segment "CHARS"
bank_numbers 128, $400

.segment "MARKER"
    .byte 7

.include "board_check.inc"
.include "board_script.inc"

.segment "CODE"
checks:
    s_check 1, "PRG"
    s_write $F800, 3
    s_read $8000, 3
    s_read $BFFF, 3
    s_read $C000, 7
    s_write $FFFF, 8 + 5
    s_read $8000, 5
    s_check 2, "CHR"
    s_write $8800, 5
    s_write $9800, 17
    s_write $A800, 33
    s_write $BFFF, 64 + 50
    s_chr 0, 10
    s_chr 1, 11
    s_chr 2, 34
    s_chr 3, 35
    s_chr 4, 66
    s_chr 5, 67
    s_chr 6, 100
    s_chr 7, 101
    s_write $8000, 9    ; A11 clear: the IRQ acknowledge
    s_write $9000, 9
    s_chr 0, 10
    s_chr 2, 34
    s_check 3, "mirroring"
    s_write $E800, 0
    s_vertical
    s_write $E800, 1
    s_horizontal
    s_write $E800, 2
    s_page0
    s_write $E800, 3
    s_page1
    s_write $E800, 0
    s_check 4, "IRQ"
    s_call check_irq
    s_end

reset:
    run_board_checks "SUNSOFT-3 BOARD", checks

; After the next NMI: the count A (low) X (high), then $D800 starts it (the
; arming write), then the loop counts until the next NMI.
measure:
    pha
    jsr wait_nmi
    lda #0
    sta irq_hits
    sta $D800           ; stopped, and the toggle reset
    pla
    stx $C800
    sta $C800
    lda #$10
    sta $D800
    jmp count_until_nmi

.proc check_irq
    check_timer_irqs 4, 1
.endproc

board_picture:
    lda #0
    sta $E800
    jmp two_pages_picture

board_frame:
    frame_step8
    sta $A800
    ora #$20
    sta $B800
    lda frame
    and #7
    sta $F800
    lda $8000
    sta prg_seen
    frame_bit5
    sta $E800
    scroll_by_frame
    sta $D800
    lda frame
    and #$1F
    ora #$20
    sta $C800           ; 8192 to 16128 clocks
    lda #0
    sta $C800
    lda #$10
    sta $D800
    show_picture
    rts

.proc irq
    pha
    sta $8000           ; acknowledge; the counter has stopped itself
    lda display
    beq check
    lda #50
    sta $A800
    scroll_home
check:
    record_irq
    pla
    rti
.endproc

.segment "VECTORS"
    .word nmi, reset, irq
