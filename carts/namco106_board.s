; Namco 106 board check: PRG and CHR banking, the nametable registers and the
; $E000 mirroring bit, the sound memory's address register, and the IRQ
; counter measured by a timed loop (cnt counts one per 24 clocks). Reports
; through $6000 (the board's RAM): $80 while running, then 0 for success or
; the number of the failed check, with a message at $6004.
;
; PRG bank b (0-14) is filled with b; CHR 1 KB bank b with b.

.include "numbered_checks.inc"

ines_header 8, 16, 19, 0 ; 128 KB PRG, 128 KB CHR, mapper 19, horizontal

.segment "BANKS"
bank_numbers 15, $2000

.segment "CHARS"
bank_numbers 128, $400

.segment "ZEROPAGE"
captures:   .res 4      ; cnt when each IRQ came
scratch:    .res 1

; Nametable pages for the four slots ($C000, $C800, $D000, $D800).
.macro PAGES p0, p1, p2, p3
    lda #p0
    sta $C000
    lda #p1
    sta $C800
    lda #p2
    sta $D000
    lda #p3
    sta $D800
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
    lda #0
    sta ptr
    txa
    asl a
    asl a
    asl a
    ora #$80
    sta ptr + 1             ; $8000 + $800 x i
    lda chr_values, x
    ldy #0
    sta (ptr), y
    inx
    cpx #8
    bne @chr_write
    EXPECT_CHR_BANKS

; 3: nametable pages from $C000-$D800.
    lda #3
    sta test_no
    PAGES 0, 1, 0, 1
    EXPECT_VERTICAL
    PAGES 0, 0, 1, 1
    EXPECT_HORIZONTAL
    PAGES 1, 1, 1, 1
    EXPECT_PAGE_1
    PAGES 0, 0, 0, 0
    EXPECT_PAGE_0

; 4: $E000 with bit 6 sets vertical mirroring; with it clear the mapping stays.
    lda #4
    sta test_no
    PAGES 0, 0, 1, 1
    lda #$40
    sta $E000
    PPU_POKE $2000, $44
    PPU_PEEK $2800
    EXPECT $44
    lda #$00
    sta $E000
    PPU_POKE $2400, $66
    PPU_PEEK $2C00
    EXPECT $66
    PPU_PEEK $2800
    EXPECT $44

; 5: sound memory through $4800, auto-increment wrapping from $7F to $00.
    lda #5
    sta test_no
    lda #$FE
    sta $F800
    ldx #$A1
@snd_write:
    stx $4800
    inx
    cpx #$A5
    bne @snd_write
    lda #$FE
    sta $F800
    ldx #$A1
@snd_read:
    stx scratch
    lda $4800
    cmp scratch
    beq @snd_ok
    jmp fail
@snd_ok:
    inx
    cpx #$A5
    bne @snd_read
    lda #$01                ; no auto-increment: the same byte twice
    sta $F800
    lda $4800
    EXPECT $A4
    lda $4800
    EXPECT $A4
    lda #$00
    sta $F800
    lda $4FFF               ; the whole $4800 page reaches the port
    EXPECT $A3
    lda #$80
    sta $F800
    ldx #$80
    lda #0
@snd_clear:
    sta $4800
    dex
    bne @snd_clear

; 6: IRQ intervals. Each IRQ re-arms the counter for the next interval,
; counted from the moment the IRQ was taken: $0400 clocks, then $1000.
; The loop counts one per 24 clocks.
    lda #6
    sta test_no
    lda #0
    sta cnt
    sta irq_count
    lda #$00
    sta $5000
    lda #$FF                ; $FF00: 256 clocks, counting
    sta $5800
    cli
@timed:
    inc cnt                 ; 5
    nop                     ; 2
    nop                     ; 2
    nop                     ; 2
    nop                     ; 2
    bit scratch             ; 3
    lda irq_count           ; 3
    cmp #3                  ; 2
    bne @timed              ; 3
.assert >@timed = >*, error, "the timed loop must not cross a page"
    sei
    sec
    lda captures + 1
    sbc captures + 0        ; the $0400-clock interval
    sta scratch
    EXPECT_RANGE 39, 42
    sec
    lda captures + 2
    sbc captures + 1        ; the $1000-clock interval: 3072 / 24 = 128 more
    sec
    sbc scratch
    EXPECT_RANGE 127, 130

; 7: without bit 15 the counter stops at $7FFF and raises nothing.
    lda #7
    sta test_no
    lda #$00
    sta $5000
    lda #$70
    sta $5800
    cli
    SPIN 80                 ; about 100000 clocks, past several frame ends
    sei
    lda irq_count
    EXPECT 3
    lda $5800
    EXPECT $7F
    lda $5000
    EXPECT $FF

    lda #0
    sta test_no
fail:
    sei
    report_check

irq:
    CAPTURE_IRQ
    lda rearm_lo, x
    sta $5000
    lda rearm_hi, x
    sta $5800
    pla
    tax
    pla
nmi:
    rti

.segment "RODATA"
; Register address, window page, value written, bank expected.
prg_cases:
    .word $E000
    .byte $80, 0, 0
    .word $E000
    .byte $80, 9, 9
    .word $E800
    .byte $A0, 14, 14
    .word $F000
    .byte $C0, 3, 3
    .word $E000
    .byte $80, $13, 3           ; past the 16 banks: wraps
    .word $F000
    .byte $C0, $45, 5           ; bits 7-6 are not part of the bank
    .word $E800
    .byte $A0, 6, 6
prg_cases_end:

chr_values:
    .byte 3, 22, 41, 60, 79, 98, 117, 200

; Counter values for the next interval, by the IRQ's number (1-3).
rearm_lo:
    .byte $00, $00, $00, $00
rearm_hi:
    .byte $00, $FC, $F0, $00    ; $FC00: $0400 clocks; $F000: $1000; then off

messages:
    .word pass_text, msg_prg, msg_chr, msg_nametables, msg_mirroring, msg_sound_memory
    .word msg_irq_interval, msg_irq_off
msg_prg:            .byte "PRG BANK WRONG", 0
msg_chr:            .byte "CHR BANK WRONG", 0
msg_nametables:     .byte "NAMETABLE PAGES WRONG", 0
msg_mirroring:      .byte "$E000 MIRRORING WRONG", 0
msg_sound_memory:   .byte "SOUND MEMORY WRONG", 0
msg_irq_interval:   .byte "IRQ INTERVAL WRONG", 0
msg_irq_off:        .byte "COUNTER WITHOUT BIT 15 WRONG", 0
pass_text:          .byte "NAMCO 106 BOARD OK", 0

.segment "VECTORS"
    .word nmi, reset, irq
