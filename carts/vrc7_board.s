; VRC7 board check: PRG and CHR banking through both register address forms
; (A4 and A3), the control register's mirroring and save RAM bits, and the IRQ
; counter's period measured by a timed loop. Reports through $6000 (the
; board's RAM, enabled by $E000 bit 7): $80 while running, then 0 for success
; or the number of the failed check, with a message at $6004.
;
; PRG bank b (0-14) is filled with b; CHR 1 KB bank b with b.

.segment "HEADER"
    .byte "NES", $1A
    .byte 8             ; 128 KB PRG
    .byte 16            ; 128 KB CHR
    .byte $50           ; mapper 85 (low nibble 5)
    .byte $50           ; mapper 85 (high nibble 5)
    .res 8, 0

.segment "BANKS"
.repeat 15, b
    .res $2000, b
.endrep

.segment "CHARS"
.repeat 128, b
    .res $400, b
.endrep

.segment "ZEROPAGE"
test_no:    .res 1
ptr:        .res 2
index:      .res 1
expect:     .res 1
cnt:        .res 1      ; the timed loop's count, one per 48 clocks
irq_count:  .res 1
captures:   .res 8      ; cnt when each IRQ came
scratch:    .res 1

status = $6000
control = $E000
ram_on = $80            ; save RAM enabled, vertical mirroring

.macro EXPECT value
    cmp #value
    beq :+
    jmp fail
:
.endmacro

.macro EXPECT_ZP location
    cmp location
    beq :+
    jmp fail
:
.endmacro

; A in [low, high).
.macro EXPECT_RANGE low, high
    cmp #low
    bcs :+
    jmp fail
:
    cmp #high
    bcc :+
    jmp fail
:
.endmacro

.macro SET_PPU_ADDR address
    bit $2002
    lda #>(address)
    sta $2006
    lda #<(address)
    sta $2006
.endmacro

.macro PPU_POKE address, value
    SET_PPU_ADDR address
    lda #value
    sta $2007
.endmacro

.macro PPU_PEEK address
    SET_PPU_ADDR address
    lda $2007
    lda $2007
.endmacro

.macro CONTROL value
    lda #value
    sta control
.endmacro

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    inx
    stx $2000
    stx $2001
    lda #$40
    sta $4017           ; no frame IRQ from the sound unit
    bit $2002
@vbl1:
    bit $2002
    bpl @vbl1
@vbl2:
    bit $2002
    bpl @vbl2

    CONTROL ram_on
    lda #$80
    sta status
    lda #$DE
    sta status + 1
    lda #$B0
    sta status + 2
    lda #$61
    sta status + 3
    lda #0
    sta status + 4

; 1: PRG banks at $8000, $A000 and $C000, both ends of each window.
    lda #1
    sta test_no
    ldx #0
@prg_case:
    stx index
    lda prg_cases + 4, x
    sta expect
    lda prg_cases, x        ; register address
    sta ptr
    lda prg_cases + 1, x
    sta ptr + 1
    lda prg_cases + 3, x    ; value
    ldy #0
    sta (ptr), y
    lda #0
    sta ptr
    lda prg_cases + 2, x    ; window
    sta ptr + 1
    lda (ptr), y
    EXPECT_ZP expect
    clc
    lda ptr + 1
    adc #$1F
    sta ptr + 1
    ldy #$FF
    lda (ptr), y
    EXPECT_ZP expect
    lda index
    clc
    adc #5
    tax
    cpx #prg_cases_end - prg_cases
    bne @prg_case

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
    ldx #0
@chr_read:
    bit $2002
    txa
    asl a
    asl a
    sta $2006               ; $0400 x slot
    lda #$10
    sta $2006
    lda $2007
    lda $2007
    sta scratch
    lda chr_values, x
    and #$7F
    cmp scratch
    beq @chr_ok
    jmp fail
@chr_ok:
    inx
    cpx #8
    bne @chr_read

; 3: mirroring from $E000 bits 1-0.
    lda #3
    sta test_no
    CONTROL ram_on          ; vertical
    PPU_POKE $2000, $55
    PPU_POKE $2400, $AA
    PPU_PEEK $2800
    EXPECT $55
    PPU_PEEK $2C00
    EXPECT $AA
    CONTROL ram_on | 1      ; horizontal
    PPU_POKE $2000, $11
    PPU_POKE $2800, $22
    PPU_PEEK $2400
    EXPECT $11
    PPU_PEEK $2C00
    EXPECT $22
    CONTROL ram_on | 3      ; page 1 everywhere
    PPU_POKE $2000, $33
    PPU_PEEK $2C00
    EXPECT $33
    CONTROL ram_on | 2      ; page 0 everywhere
    PPU_PEEK $2C00
    EXPECT $11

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
    ldy #40                 ; about 50000 clocks
    ldx #0
@wait:
    dex
    bne @wait
    dey
    bne @wait
    sei
    lda irq_count
    EXPECT 6

    CONTROL ram_on
    lda #0
    sta test_no
    ldx #0
@pass_text:
    lda pass_text, x
    sta status + 4, x
    beq @pass_done
    inx
    bne @pass_text
@pass_done:
    lda #0
    sta status
done:
    jmp done

; The failed check's number goes to $6000 and its message to $6004.
fail:
    sei
    CONTROL ram_on
    lda test_no
    asl a
    tax
    lda messages - 2, x
    sta ptr
    lda messages - 1, x
    sta ptr + 1
    ldy #0
@copy:
    lda (ptr), y
    sta status + 4, y
    beq @copied
    iny
    bne @copy
@copied:
    lda test_no
    sta status
@hang:
    jmp @hang

; IRQ 1, 2 and 4 are acknowledged; IRQ 3 switches to the longer period; IRQ 5
; stops the counter; IRQ 6 (check 6) is acknowledged.
irq:
    pha
    txa
    pha
    ldx irq_count
    lda cnt
    sta captures, x
    inx
    stx irq_count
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
    .word msg_prg, msg_chr, msg_mirroring, msg_save_ram, msg_irq_period, msg_irq_once
msg_prg:            .byte "PRG BANK WRONG", 0
msg_chr:            .byte "CHR BANK WRONG", 0
msg_mirroring:      .byte "MIRRORING WRONG", 0
msg_save_ram:       .byte "SAVE RAM CONTROL WRONG", 0
msg_irq_period:     .byte "IRQ PERIOD WRONG", 0
msg_irq_once:       .byte "IRQ WITHOUT REPEAT WRONG", 0
pass_text:          .byte "VRC7 BOARD OK", 0

.segment "VECTORS"
    .word nmi, reset, irq
