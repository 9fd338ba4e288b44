; Namco 106 board check: PRG and CHR banking, the nametable registers and the
; $E000 mirroring bit, the sound memory's address register, and the IRQ
; counter measured by a timed loop. Reports through $6000 (the board's RAM):
; $80 while running, then 0 for success or the number of the failed check,
; with a message at $6004.
;
; PRG bank b (0-14) is filled with b; CHR 1 KB bank b with b.

.segment "HEADER"
    .byte "NES", $1A
    .byte 8             ; 128 KB PRG
    .byte 16            ; 128 KB CHR
    .byte $30           ; mapper 19 (low nibble 3), horizontal
    .byte $10           ; mapper 19 (high nibble 1)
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
cnt:        .res 1      ; the timed loop's count, one per 24 clocks
irq_count:  .res 1
captures:   .res 4      ; cnt when each IRQ came
scratch:    .res 1

status = $6000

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

; A = the byte at a PPU address (through the read buffer).
.macro PPU_PEEK address
    SET_PPU_ADDR address
    lda $2007
    lda $2007
.endmacro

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
    lda prg_cases + 3, x
    sta expect
    lda #0
    sta ptr
    lda prg_cases, x        ; register page
    sta ptr + 1
    lda prg_cases + 2, x    ; value
    ldy #0
    sta (ptr), y
    lda prg_cases + 1, x    ; window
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
    adc #4
    tax
    cpx #prg_cases_end - prg_cases
    bne @prg_case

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
    ldx #0
@chr_read:
    bit $2002
    txa
    asl a
    asl a
    sta $2006               ; $0400 x i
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

; 3: nametable pages from $C000-$D800.
    lda #3
    sta test_no
    PAGES 0, 1, 0, 1
    PPU_POKE $2000, $55
    PPU_POKE $2400, $AA
    PPU_PEEK $2800
    EXPECT $55
    PPU_PEEK $2C00
    EXPECT $AA
    PAGES 0, 0, 1, 1
    PPU_POKE $2000, $11
    PPU_POKE $2800, $22
    PPU_PEEK $2400
    EXPECT $11
    PPU_PEEK $2C00
    EXPECT $22
    PAGES 1, 1, 1, 1
    PPU_POKE $2000, $33
    PPU_PEEK $2C00
    EXPECT $33
    PAGES 0, 0, 0, 0
    PPU_PEEK $2C00
    EXPECT $11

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
    sei
    sec
    lda captures + 1
    sbc captures + 0        ; the $0400-clock interval
    sta scratch
    cmp #39
    bcs @lower_ok
    jmp fail
@lower_ok:
    cmp #42
    bcc @upper_ok
    jmp fail
@upper_ok:
    sec
    lda captures + 2
    sbc captures + 1        ; the $1000-clock interval: 3072 / 24 = 128 more
    sec
    sbc scratch
    cmp #127
    bcs @diff_low_ok
    jmp fail
@diff_low_ok:
    cmp #130
    bcc @diff_ok
    jmp fail
@diff_ok:

; 7: without bit 15 the counter stops at $7FFF and raises nothing.
    lda #7
    sta test_no
    lda #$00
    sta $5000
    lda #$70
    sta $5800
    cli
    ldy #80                 ; about 100000 clocks, past several frame ends
    ldx #0
@wait:
    dex
    bne @wait
    dey
    bne @wait
    sei
    lda irq_count
    EXPECT 3
    lda $5800
    EXPECT $7F
    lda $5000
    EXPECT $FF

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

irq:
    pha
    txa
    pha
    ldx irq_count
    lda cnt
    sta captures, x
    inx
    stx irq_count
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
; Register page, window page, value written, bank expected.
prg_cases:
    .byte $E0, $80, 0, 0
    .byte $E0, $80, 9, 9
    .byte $E8, $A0, 14, 14
    .byte $F0, $C0, 3, 3
    .byte $E0, $80, $13, 3      ; past the 16 banks: wraps
    .byte $F0, $C0, $45, 5      ; bits 7-6 are not part of the bank
    .byte $E8, $A0, 6, 6
prg_cases_end:

chr_values:
    .byte 3, 22, 41, 60, 79, 98, 117, 200

; Counter values for the next interval, by the IRQ's number (1-3).
rearm_lo:
    .byte $00, $00, $00, $00
rearm_hi:
    .byte $00, $FC, $F0, $00    ; $FC00: $0400 clocks; $F000: $1000; then off

messages:
    .word msg_prg, msg_chr, msg_nametables, msg_mirroring, msg_sound_memory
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
