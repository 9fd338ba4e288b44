; VRC6 board test (mapper 24; vrc6_board_26.s builds it for mapper 26, whose
; board swaps address lines A0 and A1). Every byte of PRG bank n (8 KB) and
; of CHR bank n (1 KB) holds n, so a read shows which bank is mapped.
;
; Checks, in order (the failure code is the status byte):
;   1  16 KB banks at $8000, wrapping past the last bank
;   2  8 KB banks at $C000, the power-on bank, and the fixed bank at $E000
;   3  the eight 1 KB CHR banks, through the PPU data port
;   4  the eight mirroring settings of $B003
;   5  RAM at $6000-$7FFF
;   6  IRQ counter: time from arming to the IRQ for four reload values
;   7  IRQ counter: time between IRQs while it keeps counting
;   8  IRQ counter: acknowledging with bit 0 clear stops it; disabled it is quiet
;
; Results through the status protocol at $6000: $80 while running,
; DE B0 61 at $6001, text at $6004, then 0 (passed) or the failure code.
; The IRQ measurements are also left at $6100: for each reload value the loop
; count to the first IRQ (16-bit), then the two counts between IRQs.

.ifndef VRC6_MAPPER
VRC6_MAPPER = 24
.endif

.if VRC6_MAPPER = 26
REG1 = 2
REG2 = 1
.else
REG1 = 1
REG2 = 2
.endif

PRG_16K     = $8000
MIRRORING   = $B003
PRG_8K      = $C000
CHR_LOW     = $D000     ; CHR slots 0-3 at $D000 + register
CHR_HIGH    = $E000     ; slots 4-7
IRQ_LATCH   = $F000
IRQ_CONTROL = $F000 + REG1
IRQ_ACK     = $F000 + REG2

.include "timer_board.inc"

ines_header 16, 32, VRC6_MAPPER, 1 ; 256 KB PRG, 256 KB CHR, vertical

.segment "CODE"

reset:
    timer_board_start

    jsr check_prg_16k
    jsr check_prg_8k
    jsr check_chr
    jsr check_mirroring
    jsr check_ram
    jsr check_irq_times
    jsr check_irq_repeats
    jsr check_irq_stops

    print "VRC6 board passed"
    lda #0
    jmp finish

; 1: 16 KB bank n shows 8 KB banks 2n and 2n+1; bank 16 + n is bank n.
check_prg_16k:
    ldx #0
@bank:
    stx PRG_16K
    txa
    asl a
    sta want
    expect_want $8000, @fail
    inc want
    expect_want $BFFF, @fail
    inx
    cpx #15             ; bank 15 holds the program in its upper half
    bne @bank
    lda #16 + 3
    sta PRG_16K
    lda #6
    sta want
    expect_want $8000, @fail
    rts
@fail:
    fail_byte 1, "PRG 16K at $8000"

; 2: the power-on bank at $C000 is $FE (bank 30 of 32), then each 8 KB bank,
; and $E000 stays on the last bank.
check_prg_8k:
    lda #30
    sta want
    expect_want $C000, @fail
    ldx #0
@bank:
    stx PRG_8K
    stx want
    expect_want $C000, @fail
    expect_want $DFFF, @fail
    inx
    cpx #31
    bne @bank
    lda #32 + 9
    sta PRG_8K
    lda #9
    sta want
    expect_want $DFFF, @fail
    lda #31             ; and $E000 still shows the last bank
    sta want
    expect_want fixed_marker, @fail
    rts
@fail:
    fail_byte 2, "PRG 8K at $C000"

chr_registers:
    .word CHR_LOW, CHR_LOW + REG1, CHR_LOW + REG2, CHR_LOW + 3
    .word CHR_HIGH, CHR_HIGH + REG1, CHR_HIGH + REG2, CHR_HIGH + 3

; 3: every bank number through slot 0, then a different bank in each slot.
check_chr:
    ldx #0
@all:
    stx CHR_LOW
    expect_chr_slot0 @fail
    inx
    bne @all
    ; Slot i gets bank 37 * i + 11.
    ldx #0
    lda #11
@set:
    sta want
    lda chr_registers, x
    sta src
    lda chr_registers + 1, x
    sta src + 1
    lda want
    ldy #0
    sta (src), y
    clc
    adc #37
    inx
    inx
    cpx #16
    bne @set
    expect_chr_slots @fail
    rts
@fail:
    fail_byte 3, "CHR bank"

; 4: with page 0 holding $A0 and page 1 $A1 at offset 0, each $B003 value
; shows its pages in the four slots.
mirror_values:
    .byte $00, $04, $08, $0C, $20, $24, $28, $2C
mirror_pages:               ; page seen in slots 0-3
    .byte 0, 1, 0, 1        ; vertical
    .byte 0, 0, 1, 1        ; horizontal
    .byte 0, 0, 0, 0        ; page 0
    .byte 1, 1, 1, 1        ; page 1
    .byte 1, 0, 1, 0        ; bit 5 exchanges the pages
    .byte 1, 1, 0, 0
    .byte 1, 1, 1, 1
    .byte 0, 0, 0, 0

check_mirroring:
    lda #$00
    sta MIRRORING       ; vertical: $2000 is page 0, $2400 page 1
    mark_pages
    lda #0
    sta mode
@mode:
    ldx mode
    lda mirror_values, x
    sta MIRRORING
    expect_mirror_pages @fail
    inc mode
    lda mode
    cmp #8
    bne @mode
    lda #$00
    sta MIRRORING
    rts
@fail:
    fail_byte 4, "mirroring"

; 5: RAM at $6000-$7FFF keeps what is written.
check_ram:
    ldx #0
@write:
    txa
    eor #$5A
    sta $7F00, x
    inx
    bne @write
@read:
    txa
    eor #$5A
    sta want
    expect_want {$7F00, x}, @fail
    inx
    bne @read
    rts
@fail:
    fail_byte 5, "RAM at $7F00"

; Arms the counter with latch A and control X, then counts loop passes until
; target IRQs have been taken. The IRQ handler records count at each IRQ in
; times and acknowledges.
measure:
    sta IRQ_LATCH
    lda #0
    sta count
    sta count + 1
    sta irq_seen
    cli
    stx IRQ_CONTROL         ; the counter starts here
    count_until_irqs
    sei
    lda #0
    sta IRQ_CONTROL
    rts

irq:
    irq_keep_count
    sta IRQ_ACK             ; 4
    irq_return
IRQ_CLOCKS = IRQ_KEEP_CLOCKS + 4 + IRQ_RETURN_CLOCKS

nmi:
    rti

; The counter expires (256 - latch) x 113.75 clocks after it is armed; the
; IRQ is taken at the first instruction boundary after the expiry.
.macro expect_first latch, at
    lda #latch
    ldx #$02
    jsr measure
    set_first_window (256 - latch) * 455 / 4
    ldx #0
    ldy #at * 2
    lda #6
    jsr check_count
.endmacro

; 6: first IRQ after arming, for reload values $FF, $F0, $80 and $00.
check_irq_times:
    lda #1
    sta target
    expect_first $FF, 0
    expect_first $F0, 1
    expect_first $80, 2
    expect_first $00, 3
    rts

; 7: with control bit 0 set, acknowledging keeps it counting from where it
; was: the IRQs come one period apart (less the handler's clocks, which the
; loop does not count).
REPEAT_LATCH = $C0
REPEAT_PERIOD = (256 - REPEAT_LATCH) * 455 / 4
check_irq_repeats:
    lda #3
    sta target
    lda #REPEAT_LATCH
    ldx #$03
    jsr measure
    jsr intervals
    set_interval_window REPEAT_PERIOD, IRQ_CLOCKS
    ldx #0
    ldy #8
    lda #7
    jsr check_count
    ldx #2
    ldy #10
    lda #7
    jsr check_count
    rts

; 8: acknowledging with control bit 0 clear stops the counter: no second
; IRQ in the next 36 periods of a $FF latch. With control 0 nothing comes.
check_irq_stops:
    lda #1
    sta target
    lda #$FF
    ldx #$02
    jsr measure             ; leaves control 0; arm again and keep going
    lda #0
    sta irq_seen
    lda #$FF
    sta IRQ_LATCH
    lda #$02
    sta IRQ_CONTROL
    lda #2
    jsr idle
    lda #1
    sta want
    expect_want irq_seen, @fail
    lda #0
    sta irq_seen
    sta IRQ_CONTROL
    lda #$FF
    sta IRQ_LATCH
    lda #2
    jsr idle
    lda #0
    sta want
    expect_want irq_seen, @fail
    rts
@fail:
    fail_byte 8, "IRQs after stop"

.segment "VECTORS"
    .word nmi, reset, irq
