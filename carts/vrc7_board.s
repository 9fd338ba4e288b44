; VRC7 board check: PRG and CHR banking through both register address forms
; (A4 and A3), the control register's mirroring and save RAM bits, and the IRQ
; counter's period measured by a timed loop (cnt counts one per 48 clocks).
; Reports through $6000 (the board's RAM, enabled by $E000 bit 7): $80 while
; running, then 0 for success or the number of the failed check, with a
; message at $6004.
;
; PRG bank b (0-14) is filled with b; CHR 1 KB bank b with b.

.include "numbered_checks.inc"

ines_header 8, 16, 85, 0 ; 128 KB PRG, 128 KB CHR, mapper 85

.segment "BANKS"
bank_numbers 15, $2000

.segment "CHARS"
bank_numbers 128, $400

.segment "ZEROPAGE"
captures:   .res 8      ; cnt when each IRQ came
scratch:    .res 1

control = $E000
ram_on = $80            ; save RAM enabled, vertical mirroring

; The status protocol's RAM is off at power-on, and check 4 turns it off.
.macro status_ram_on
    CONTROL ram_on
.endmacro

.macro CONTROL value
    lda #value
    sta control
.endmacro

.segment "CODE"
reset:
    CHECKS_START

; 1: PRG banks at $8000, $A000 and $C000, both ends of each window.
    lda #1
    sta test_no
    EXPECT_PRG_CASES

; 2: 1 KB CHR banks; values past the 128 banks wrap.
    lda #2
    sta test_no
    ldx #0
@chr_write:
    txa
    asl a
    tay
    lda chr_registers, y
    sta ptr
    lda chr_registers + 1, y
    sta ptr + 1
    lda chr_values, x
    ldy #0
    sta (ptr), y
    inx
    cpx #8
    bne @chr_write
    EXPECT_CHR_BANKS

; 3: mirroring from $E000 bits 1-0.
    lda #3
    sta test_no
    CONTROL ram_on          ; vertical
    EXPECT_VERTICAL
    CONTROL ram_on | 1      ; horizontal
    EXPECT_HORIZONTAL
    CONTROL ram_on | 3      ; page 1 everywhere
    EXPECT_PAGE_1
    CONTROL ram_on | 2      ; page 0 everywhere
    EXPECT_PAGE_0

; 4: save RAM write protection (bit 6) and enable (bit 7).
    lda #4
    sta test_no
    CONTROL ram_on
    lda #$A5
    sta $6100
    CONTROL ram_on | $40    ; read-only
    lda #$00
    sta $6100
    lda $6100
    EXPECT $A5
    CONTROL $00             ; off: the CPU sees no RAM there
    lda $6100
    EXPECT $61
    CONTROL ram_on          ; back, with its contents
    lda $6100
    EXPECT $A5

; 5: IRQ period. The counter repeats every (256 - latch) x 455 / 4 clocks
; without help from the program; the handler only acknowledges. Periods of
; 7280 clocks (latch $C0), then 10920 (latch $A0); the loop counts one per 48.
    lda #5
    sta test_no
    lda #0
    sta cnt
    sta irq_count
    lda #$C0
    sta $E010
    lda #$03                ; counting, and counting again after acknowledge
    sta $F000
    cli
@timed:
    inc cnt                 ; 5
.repeat 16
    nop                     ; 2
.endrep
    bit scratch             ; 3
    lda irq_count           ; 3
    cmp #5                  ; 2
    bne @timed              ; 3
.assert >@timed = >*, error, "the timed loop must not cross a page"
    sei
    sec
    lda captures + 2
    sbc captures + 1        ; one 7280-clock period
    sta scratch
    EXPECT_RANGE 148, 153
    sec
    lda captures + 4
    sbc captures + 3        ; one 10920-clock period: 3640 / 48 = 75.8 more
    sec
    sbc scratch
    EXPECT_RANGE 74, 78

; 6: without the after-acknowledge bit one IRQ comes, and the acknowledge
; stops the counter.
    lda #6
    sta test_no
    lda #$F0                ; 1820 clocks
    sta $E008               ; the A3 form of $E010
    lda #$02
    sta $F000
    cli
    SPIN 40                 ; about 50000 clocks
    sei
    lda irq_count
    EXPECT 6

    lda #0
    sta test_no
fail:
    sei
    report_check

; IRQ 1, 2 and 4 are acknowledged; IRQ 3 switches to the longer period; IRQ 5
; stops the counter; IRQ 6 (check 6) is acknowledged.
irq:
    CAPTURE_IRQ
    cpx #3
    beq @longer
    cpx #5
    beq @stop
    sta $F010               ; acknowledge
    jmp @out
@longer:
    lda #$A0
    sta $E010
    lda #$03
    sta $F000
    jmp @out
@stop:
    lda #$00
    sta $F000
@out:
    pla
    tax
    pla
nmi:
    rti

.segment "RODATA"
; Register address, window page, value written, bank expected.
prg_cases:
    .word $8000
    .byte $80, 5, 5
    .word $8010
    .byte $A0, 7, 7
    .word $8008             ; the A3 form of $8010
    .byte $A0, 11, 11
    .word $9000
    .byte $C0, 2, 2
    .word $8000
    .byte $80, $13, 3       ; past the 16 banks: wraps
    .word $9000
    .byte $C0, 14, 14
prg_cases_end:

chr_registers:
    .word $A000, $A010, $B000, $B008, $C000, $C010, $D000, $D008
chr_values:
    .byte 3, 22, 41, 60, 79, 98, 117, 200

messages:
    .word pass_text, msg_prg, msg_chr, msg_mirroring, msg_save_ram, msg_irq_period
    .word msg_irq_once
msg_prg:            .byte "PRG BANK WRONG", 0
msg_chr:            .byte "CHR BANK WRONG", 0
msg_mirroring:      .byte "MIRRORING WRONG", 0
msg_save_ram:       .byte "SAVE RAM CONTROL WRONG", 0
msg_irq_period:     .byte "IRQ PERIOD WRONG", 0
msg_irq_once:       .byte "IRQ WITHOUT REPEAT WRONG", 0
pass_text:          .byte "VRC7 BOARD OK", 0

.segment "VECTORS"
    .word nmi, reset, irq
