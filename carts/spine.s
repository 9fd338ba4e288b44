; The smallest program that exercises the emulator's spine: an NMI every
; frame, both joypads read in it, a write pattern to RAM, and a line of text
; in the first nametable (tile numbers are ASCII codes).
;
; RAM it leaves for the tests:
;   $00       frames counted by the NMI handler
;   $01       joypad 1 as read in the last NMI (bit 0 A ... bit 7 Right)
;   $02       joypad 2
;   $03       joypad latches done (one per NMI)
;   $04-$05   main-loop iterations (16-bit) since the last NMI
;   $0200-$020F  $00 + i for i = 0..15, rewritten every NMI
;   $0300     $A5 once start-up is complete

.segment "HEADER"
    .byte "NES", $1A
    .byte 1             ; 16 KB PRG
    .byte 1             ; 8 KB CHR
    .byte $01           ; vertical mirroring, mapper 0
    .byte $00
    .res 8, 0

.segment "ZEROPAGE"
frames:     .res 1
pad1:       .res 1
pad2:       .res 1
latches:    .res 1
spins:      .res 2

.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    inx
    stx $2000           ; NMI off
    stx $2001           ; rendering off
    bit $2002
@vbl1:
    bit $2002
    bpl @vbl1
@vbl2:
    bit $2002
    bpl @vbl2

    ; Clear zero page and the pattern area.
    lda #0
    ldx #0
@clear:
    sta $00, x
    sta $0200, x
    inx
    bne @clear

    ; A line of text at row 2, column 4 of the first nametable.
    lda #$20
    sta $2006
    lda #$44
    sta $2006
    ldx #0
@text:
    lda message, x
    beq @text_done
    sta $2007
    inx
    bne @text
@text_done:
    lda #0
    sta $2005
    sta $2005

    lda #$A5
    sta $0300
    lda #$80
    sta $2000           ; NMI on
main:
    inc spins
    bne main
    inc spins + 1
    jmp main

nmi:
    pha
    txa
    pha
    inc frames

    ; Latch both joypads and shift in eight buttons each.
    lda #1
    sta $4016
    lda #0
    sta $4016
    inc latches
    ldx #8
@read:
    lda $4016
    lsr a
    ror pad1
    lda $4017
    lsr a
    ror pad2
    dex
    bne @read

    ; The write pattern.
    ldx #15
@pattern:
    txa
    clc
    adc frames
    sta $0200, x
    dex
    bpl @pattern

    lda #0
    sta spins
    sta spins + 1
    pla
    tax
    pla
irq:
    rti

.segment "RODATA"
message:
    .byte "VANTAREX SPINE", 0

.segment "VECTORS"
    .word nmi, reset, irq
