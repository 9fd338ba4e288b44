; The smallest program that exercises the emulator's spine: an NMI every
; frame, both joypads read in it, a write pattern to RAM, and a line of text
; in the first nametable (tile numbers are ASCII codes). The picture scrolls
; and a square wave changes pitch with the frame count and joypad 1, so that
; every frame's picture and sound differ and depend on the input.
;
; RAM it leaves for the tests:
;   $00       frames counted by the NMI handler
;   $01       joypad 1 as read in the last NMI (bit 0 A ... bit 7 Right)
;   $02       joypad 2
;   $03       joypad latches done (one per NMI)
;   $04-$05   main-loop iterations (16-bit) since the last NMI
;   $0200-$020F  $00 + i for i = 0..15, rewritten every NMI
;   $0300     $A5 once start-up is complete

.include "cartridge.inc"

ines_header 1, 1, 0, 1  ; 16 KB PRG, 8 KB CHR, mapper 0, vertical mirroring

.segment "ZEROPAGE"
frames:     .res 1
pad1:       .res 1
pad2:       .res 1
latches:    .res 1
spins:      .res 2

.segment "CODE"
reset:
    console_start
    wait_warm_up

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
    ; A backdrop and three colours for the first background palette.
    lda #$3F
    sta $2006
    lda #$00
    sta $2006
    ldx #0
@palette:
    lda palette, x
    sta $2007
    inx
    cpx #4
    bne @palette
    lda #0
    sta $2005
    sta $2005

    ; Background visible, a square wave on.
    lda #$0A
    sta $2001
    lda #$01
    sta $4015
    lda #$BF
    sta $4000
    lda #$08
    sta $4003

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

    ; Scroll with the frame count; pitch from the frame count and joypad 1.
    lda frames
    sta $2005
    lda #0
    sta $2005
    lda frames
    eor pad1
    sta $4002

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
palette:
    .byte $0F, $21, $16, $30

; Every tile has a pattern made from its number, so that text and the blank
; tiles around it show and a scrolled picture differs from the last.
.segment "CHARS"
.repeat 256, t
    .byte t, t ^ $55, t, t ^ $AA, t, t ^ $55, t, t ^ $AA
    .byte 0, t, 0, t, $FF, t, 0, t
.endrepeat

.segment "VECTORS"
    .word nmi, reset, irq
