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

STATUS      = $6000
RESULTS     = $6100

.segment "HEADER"
    .byte "NES", $1A
    .byte 16            ; 256 KB PRG
    .byte 32            ; 256 KB CHR
    .byte ((VRC6_MAPPER & $0F) << 4) | $01
    .byte VRC6_MAPPER & $F0
    .res 8, 0

.segment "BANKS"
.repeat 31, I
    .res $2000, I
.endrepeat

.segment "CHARS"
.repeat 256, I
    .res $400, I
.endrepeat

.segment "ZEROPAGE"
src:        .res 2      ; message being printed
out:        .res 2      ; where the next text byte goes
got:        .res 2
want:       .res 2
code:       .res 1
count:      .res 2      ; loop iterations while waiting for the IRQ
irq_seen:   .res 1
target:     .res 1      ; IRQs to wait for
times:      .res 8      ; count at each IRQ, 16-bit
index:      .res 1
mode:       .res 1
slot:       .res 1
lo:         .res 2      ; window of the expected count
hi:         .res 2

.segment "CODE"

; Prints the zero-terminated text at src.
print_src:
    ldy #0
@next:
    lda (src), y
    beq @done
    jsr print_char
    iny
    bne @next
@done:
    rts

print_char:
    sty index
    ldy #0
    sta (out), y
    inc out
    bne :+
    inc out + 1
:   ldy index
    rts

print_hex:
    pha
    lsr a
    lsr a
    lsr a
    lsr a
    jsr print_digit
    pla
    and #$0F
print_digit:
    cmp #10
    bcc :+
    adc #6              ; 'A' - '0' - 10 - carry
:   adc #'0'
    jmp print_char

.macro print text
    .local s
    .pushseg
    .segment "RODATA"
s:  .byte text, 0
    .popseg
    lda #<s
    sta src
    lda #>s
    sta src + 1
    jsr print_src
.endmacro

; Fails with code A after printing "<message> want W got G" (one byte each).
.macro fail_byte failure, text
    print text
    print " want $"
    lda want
    jsr print_hex
    print " got $"
    lda got
    jsr print_hex
    lda #failure
    jmp finish
.endmacro

; Reports the result in code and stops.
finish:
    sta code
    lda #0
    tay
    sta (out), y
    lda code
    sta STATUS
@forever:
    jmp @forever

reset:
    sei
    cld
    ldx #$FF
    txs
    inx
    stx $2000
    stx $2001
    bit $2002
@vbl1:
    bit $2002
    bpl @vbl1
@vbl2:
    bit $2002
    bpl @vbl2

    lda #$80
    sta STATUS
    lda #$DE
    sta STATUS + 1
    lda #$B0
    sta STATUS + 2
    lda #$61
    sta STATUS + 3
    lda #<(STATUS + 4)
    sta out
    lda #>(STATUS + 4)
    sta out + 1
    lda #0
    sta STATUS + 4
    lda #$40
    sta $4017           ; no frame-counter IRQ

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
    lda $8000
    sta got
    cmp want
    bne @fail
    inc want
    lda $BFFF
    sta got
    cmp want
    bne @fail
    inx
    cpx #15             ; bank 15 holds the program in its upper half
    bne @bank
    lda #16 + 3
    sta PRG_16K
    lda #6
    sta want
    lda $8000
    sta got
    cmp want
    bne @fail
    rts
@fail:
    fail_byte 1, "PRG 16K at $8000"

fixed_marker:
    .byte 31

; 2: the power-on bank at $C000 is $FE (bank 30 of 32), then each 8 KB bank,
; and $E000 stays on the last bank.
check_prg_8k:
    lda #30
    sta want
    lda $C000
    sta got
    cmp want
    bne @fail
    ldx #0
@bank:
    stx PRG_8K
    stx want
    lda $C000
    sta got
    cmp want
    bne @fail
    lda $DFFF
    sta got
    cmp want
    bne @fail
    inx
    cpx #31
    bne @bank
    lda #32 + 9
    sta PRG_8K
    lda #9
    sta want
    lda $DFFF
    sta got
    cmp want
    bne @fail
    lda #31             ; and $E000 still shows the last bank
    sta want
    lda fixed_marker
    sta got
    cmp want
    bne @fail
    rts
@fail:
    fail_byte 2, "PRG 8K at $C000"

; Reads the PPU byte at $hi00 (A = hi) into A.
ppu_read:
    bit $2002
    sta $2006
    lda #0
    sta $2006
    lda $2007           ; the read buffer's old contents
    lda $2007
    rts

chr_registers:
    .word CHR_LOW, CHR_LOW + REG1, CHR_LOW + REG2, CHR_LOW + 3
    .word CHR_HIGH, CHR_HIGH + REG1, CHR_HIGH + REG2, CHR_HIGH + 3

; 3: every bank number through slot 0, then a different bank in each slot.
check_chr:
    ldx #0
@all:
    stx CHR_LOW
    stx want
    lda #$00
    jsr ppu_read
    sta got
    cmp want
    bne @fail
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
    ldx #0
    lda #11
    sta want
@check:
    txa
    asl a
    asl a               ; PPU address high byte of slot x
    jsr ppu_read
    sta got
    cmp want
    bne @fail
    lda want
    clc
    adc #37
    sta want
    inx
    cpx #8
    bne @check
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
    bit $2002
    lda #$20
    sta $2006
    lda #$00
    sta $2006
    lda #$A0
    sta $2007
    lda #$24
    sta $2006
    lda #$00
    sta $2006
    lda #$A1
    sta $2007
    lda #0
    sta mode
@mode:
    ldx mode
    lda mirror_values, x
    sta MIRRORING
    lda #0
    sta slot
@slot:
    lda mode
    asl a
    asl a
    ora slot
    tax
    lda mirror_pages, x
    ora #$A0
    sta want
    lda slot
    asl a
    asl a
    ora #$20            ; $2000 + slot * $400
    jsr ppu_read
    sta got
    cmp want
    bne @fail
    inc slot
    lda slot
    cmp #4
    bne @slot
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
    lda $7F00, x
    sta got
    cmp want
    bne @fail
    inx
    bne @read
    rts
@fail:
    fail_byte 5, "RAM at $7F00"

; Arms the counter with latch A and control X, then counts 16-clock loop
; passes until target IRQs have been taken. The IRQ handler records count
; at each IRQ in times and acknowledges.
measure:
    sta IRQ_LATCH
    lda #0
    sta count
    sta count + 1
    sta irq_seen
    cli
    stx IRQ_CONTROL         ; the counter starts here
@loop:
    lda irq_seen            ; 3
    cmp target              ; 3
    bcs @done               ; 2
    inc count               ; 5
    bne @loop               ; 3; 7 more on the pass that carries
    inc count + 1
    jmp @loop
@done:
    sei
    lda #0
    sta IRQ_CONTROL
    rts

irq:                        ; 7 clocks to get here
    pha                     ; 3
    txa                     ; 2
    pha                     ; 3
    lda irq_seen            ; 3
    cmp #4                  ; 2
    bcs @skip               ; 2; only the first four are kept
    asl a                   ; 2
    tax                     ; 2
    lda count               ; 3
    sta times, x            ; 4
    lda count + 1           ; 3
    sta times + 1, x        ; 4
@skip:
    inc irq_seen            ; 5
    sta IRQ_ACK             ; 4
    pla                     ; 4
    tax                     ; 2
    pla                     ; 4
    rti                     ; 6
IRQ_CLOCKS = 7 + 3 + 2 + 3 + 3 + 2 + 2 + 2 + 2 + 3 + 4 + 3 + 4 + 5 + 4 + 4 + 2 + 4 + 6

nmi:
    rti

; Compares the 16-bit value at times + X with the window lo..hi, stores it
; at RESULTS + Y, and fails with code A when it lies outside.
check_count:
    pha
    lda times, x
    sta RESULTS, y
    sta got
    lda times + 1, x
    sta RESULTS + 1, y
    sta got + 1
    pla
    sta code
    lda got + 1
    cmp lo + 1
    bcc @fail
    bne @above_lo
    lda got
    cmp lo
    bcc @fail
@above_lo:
    lda hi + 1
    cmp got + 1
    bcc @fail
    bne @ok
    lda hi
    cmp got
    bcc @fail
@ok:
    rts
@fail:
    print "IRQ loop count $"
    lda got + 1
    jsr print_hex
    lda got
    jsr print_hex
    print " outside $"
    lda lo + 1
    jsr print_hex
    lda lo
    jsr print_hex
    print "-$"
    lda hi + 1
    jsr print_hex
    lda hi
    jsr print_hex
    lda code
    jmp finish

; The counter expires (256 - latch) x 113.75 clocks after it is armed. From
; the arming write, pass k of the loop completes its count at 16k + 14; the
; IRQ is taken at the first instruction boundary after the expiry. Passes
; that carry take 7 clocks more.
PASS_X256 = 16 * 256 + 7     ; clocks of 256 loop passes

.macro set_window low, high
    lda #<(low)
    sta lo
    lda #>(low)
    sta lo + 1
    lda #<(high)
    sta hi
    lda #>(high)
    sta hi + 1
.endmacro

.macro expect_first latch, at
    .local period
    period = (256 - latch) * 455 / 4
    lda #latch
    ldx #$02
    jsr measure
    ; The IRQ waits for the instruction in progress: up to 6 clocks later.
    set_window (period - 13) * 256 / PASS_X256, (period - 13 + 6) * 256 / PASS_X256 + 2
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
    ; Differences of consecutive counts, stored back over times 0 and 2.
    ldx #0
@diff:
    sec
    lda times + 2, x
    sbc times, x
    sta times, x
    lda times + 3, x
    sbc times + 1, x
    sta times + 1, x
    inx
    inx
    cpx #4
    bne @diff
    ; Each IRQ waits up to 6 clocks for its instruction boundary.
    set_window (REPEAT_PERIOD - IRQ_CLOCKS - 6) * 256 / PASS_X256, (REPEAT_PERIOD - IRQ_CLOCKS + 6) * 256 / PASS_X256 + 1
    ldx #0
    ldy #8
    lda #7
    jsr check_count
    ldx #2
    ldy #10
    lda #7
    jsr check_count
    rts

; Runs A x 256 passes of 8 clocks with IRQs allowed; irq_seen tells how
; many came.
idle:
    sta count + 1
    lda #0
    sta count
    cli
@loop:
    dec count
    bne @loop
    dec count + 1
    bne @loop
    sei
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
    lda irq_seen
    sta got
    cmp want
    bne @fail
    lda #0
    sta irq_seen
    sta IRQ_CONTROL
    lda #$FF
    sta IRQ_LATCH
    lda #2
    jsr idle
    lda #0
    sta want
    lda irq_seen
    sta got
    cmp want
    bne @fail
    rts
@fail:
    fail_byte 8, "IRQs after stop"

.segment "VECTORS"
    .word nmi, reset, irq
