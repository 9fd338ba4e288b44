; VRC3 board test (mapper 73). Every byte of PRG bank n (16 KB) holds n; the
; program lives in the last bank at $C000. CHR is RAM.
;
; Checks, in order (the failure code is the status byte):
;   1  16 KB PRG banks at $8000 from $F000 (three bits, wrapping); $C000 fixed
;   2  RAM at $6000-$7FFF
;   3  the 16-bit counter: the IRQ comes 0x10000 - latch clocks after the
;      $C000 write, for two latch values written nibble by nibble
;   4  the 8-bit mode counts only the low byte
;   5  without bit 0 the acknowledge stops the counter; with it the IRQs go on
;
; Results through the status protocol at $6000 and on row 2 of nametable
; page 0. Afterwards the picture scrolls, the PRG bank changes with the frame
; and the counter's IRQ, set in every vertical blank, splits the picture.

BOARD_STATUS = 1

.include "cartridge.inc"

ines_header 8, 0, 73, 1 ; 128 KB PRG, CHR RAM, vertical

.segment "BANKS"
bank_numbers 7, $4000

.segment "MARKER"
    .byte 7

.include "board_check.inc"
.include "board_script.inc"

.segment "CODE"
checks:
    s_check 1, "PRG"
    s_write $F000, 3
    s_read $8000, 3
    s_read $BFFF, 3
    s_read $C000, 7
    s_write $FFFF, 8 + 5
    s_read $8000, 5
    s_check 2, "RAM"
    s_write $7000, $A5
    s_write $7FFF, $5A
    s_read $7000, $A5
    s_read $7FFF, $5A
    s_check 3, "16-bit counter"
    s_call counter_16
    s_check 4, "8-bit counter"
    s_call counter_8
    s_check 5, "acknowledge"
    s_call counter_repeat
    s_end

reset:
    run_board_checks "VRC3 BOARD", checks

; The latch in A (low) and X (high), nibble by nibble.
.proc set_latch
    sta $8000
    lsr a
    lsr a
    lsr a
    lsr a
    sta $9000
    txa
    sta $A000
    lsr a
    lsr a
    lsr a
    lsr a
    sta $B000
    rts
.endproc

; After the next NMI: the latch from A/X, then control Y (the arming write),
; then the loop counts until the following NMI.
measure:
    measure_start
    jsr set_latch
    sty $C000
    jmp count_until_nmi

LATCH_A = $10000 - 1000
LATCH_B = $10000 - 9000

.proc counter_16
    lda #$80
    sta $2000
    cli
    lda #<LATCH_A
    ldx #>LATCH_A
    ldy #$02
    jsr measure
    lda #1
    sta want
    expect_irq_hits 3, "IRQs for 1000"
    set_irq_window 1000
    expect_range 3, "count for 1000", irq_count
    lda #<LATCH_B
    ldx #>LATCH_B
    ldy #$02
    jsr measure
    expect_irq_hits 3, "IRQs for 9000"
    set_irq_window 9000
    expect_range 3, "count for 9000", irq_count
    rts
.endproc

; Low byte $38: 200 clocks; the high byte plays no part.
.proc counter_8
    lda #$38
    ldx #$12
    ldy #$06
    jsr measure
    lda #1
    sta want
    expect_irq_hits 4, "IRQs"
    set_irq_window 200
    expect_range 4, "count for $38", irq_count
    rts
.endproc

; 256-clock periods for the rest of a frame: about 100 IRQs.
.proc counter_repeat
    lda #$00
    ldx #$FF
    ldy #$07
    jsr measure
    sei
    lda #0
    sta $C000
    lda irq_hits
    cmp #90
    bcs :+
    sta got
    lda #90
    sta want
    fail_byte 5, "IRQs with bit 0"
:   rts
.endproc

board_picture:
    jsr fill_chr_ram
    jmp two_pages_picture

; Once per frame in vertical blank: the PRG bank at $8000, the scroll, and
; the counter for the split (16-bit, about 9000 clocks).
board_frame:
    lda frame
    and #7
    sta $F000
    lda $8000
    sta prg_seen
    scroll_by_frame
    lda frame
    and #$3F
    eor #$FF
    ldx #>LATCH_B
    jsr set_latch
    lda #$02
    sta $C000
    show_picture
    rts

; Acknowledges; during the moving picture the rest of the frame shows no
; horizontal scroll.
.proc irq
    pha
    sta $D000
    lda display
    beq check
    scroll_home
check:
    record_irq
    pla
    rti
.endproc

.segment "VECTORS"
    .word nmi, reset, irq
