; A sample player: delta-modulation samples back to back, each one started and
; then waited for by polling the sound status the way sample-playing demos do,
; "BIT $2002 / AND $4015 / BNE" until bit 4 drops. The other voices are silent.
; The NMI handler counts frames and moves the scroll, with the background
; shown. For benchmarks and the waiting-loop sweeps.
;
; RAM it leaves for the tests:
;   $00   frames counted by the NMI handler
;   $01   samples played to their end

.include "cartridge.inc"

ines_header 1, 1, 0, 1  ; 16 KB PRG, 8 KB CHR, mapper 0, vertical mirroring

.segment "ZEROPAGE"
frames:     .res 1
played:     .res 1
step:       .res 1

.segment "CODE"
; The samples start the PRG, at $C000, where $4012 = 0 points.
samples:
    .repeat 1024, I
    .byte <((I * 37) ^ (I >> 3))
    .endrepeat

reset:
    console_start
    wait_warm_up
    stx frames
    stx played
    stx step

    lda #0
    sta $2005
    sta $2005
    lda #$80
    sta $2000           ; NMI on
    lda #$0A
    sta $2001           ; background on

play:
    ldx step
    lda rates, x
    sta $4010
    lda #0
    sta $4012
    lda lengths, x
    sta $4013
    lda #$10
    sta $4015           ; start the sample
wait:
    bit $2002
    and $4015           ; A = $10 while the sample plays
    bne wait
    inc played
    inx
    txa
    and #3
    sta step
    jmp play

nmi:
    pha
    inc frames
    lda frames
    sta $2005
    lda #0
    sta $2005
    pla
irq:
    rti

.segment "RODATA"
; Rates and lengths in turn: a few hundred to a few thousand clocks a byte,
; 17 to 273 bytes.
rates:      .byte $0F, $08, $0C, $04
lengths:    .byte $10, $03, $08, $01

.segment "VECTORS"
    .word nmi, reset, irq
