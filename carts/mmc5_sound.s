; MMC5 sound cartridge (mapper 5): a C major scale on pulse 1 (duty 2,
; volume 15), a G major scale on pulse 2 (duty 1, volume 12), eight PCM tones,
; then four chords on all three.
; linker config: vrc6_sound.cfg
;
; The song is a list of steps of 15 frames; each step writes the pulses'
; registers ($5000, $5002, $5003 and $5004, $5006, $5007) and the PCM tone's
; delay in the NMI handler. The first step starts 20 frames after NMI is
; enabled; after the last step the voices are off. A pulse note sounds at
; 1789773 / (16 x (period + 1)) Hz. The PCM tone is a square the main loop
; writes to $5011 ($C0, then $40) at 1789773 / (25 + 10 x delay) Hz, slowed a
; little by the NMI handler. tests/boards/mmc5_test.cpp keeps a copy
; of the table.

.include "cartridge.inc"
.include "song_steps.inc"

ines_header 2, 1, 5, 0 ; 32 KB PRG, 8 KB CHR, mapper 5

STEP_FRAMES = 15
LEAD_FRAMES = 20
STEP_BYTES = 7

.segment "ZEROPAGE"
pcm_delay:  .res 1      ; 0: no PCM tone
src:        .res 2      ; the register a step's byte goes to
index:      .res 1

.segment "CODE"

reset:
    console_start
    wait_warm_up
    lda #$40
    sta $4017
    lda #$03
    sta $5015           ; both pulses' length counters on
    lda #$30            ; constant volume 0, length halted
    sta $5000
    sta $5004
    lda #0
    sta pcm_delay
    song_begin
; The PCM tone, 25 + 10 x delay clocks a cycle.
@tone:
    ldy pcm_delay       ; 3
    beq @tone           ; 2
    lda #$C0            ; 2
    sta $5011           ; 4
    tya                 ; 2
    tax                 ; 2
:   dex
    bne :-              ; 5 x delay - 1
    lda #$40            ; 2
    sta $5011           ; 4
    ldx pcm_delay       ; 3
:   dex
    bne :-              ; 5 x delay - 1
    jmp @tone           ; 3
.assert >@tone = >*, error, "the tone loop must not cross a page"

; Registers in the order of a step's bytes ($00: the PCM tone's delay).
step_registers:
    .word $5000, $5002, $5003, $5004, $5006, $5007

nmi:
    pha
    txa
    pha
    tya
    pha
    song_wait @done
    ldx #0
@write:
    lda step_registers, x
    sta src
    lda step_registers + 1, x
    sta src + 1
    lda (song), y
    sty index
    ldy #0
    sta (src), y
    ldy index
    iny
    inx
    inx
    cpx #12
    bne @write
    lda (song), y
    sta pcm_delay
    song_next STEP_BYTES, @done
@done:
    pla
    tay
    pla
    tax
    pla
    rti

irq:
    rti

.macro pulse duty, volume, period
    .byte ((duty) << 6) | $30 | (volume), <(period), >(period)
.endmacro
.macro off
    .byte $30, 0, 0
.endmacro

P1_DUTY = 2
P1_VOLUME = 15
P2_DUTY = 1
P2_VOLUME = 12

.segment "RODATA"
song_steps:
    ; Pulse 1: C5 D5 E5 F5 G5 A5 B5 C6.
    pulse P1_DUTY, P1_VOLUME, 213
    off
    .byte 0
    pulse P1_DUTY, P1_VOLUME, 189
    off
    .byte 0
    pulse P1_DUTY, P1_VOLUME, 169
    off
    .byte 0
    pulse P1_DUTY, P1_VOLUME, 159
    off
    .byte 0
    pulse P1_DUTY, P1_VOLUME, 142
    off
    .byte 0
    pulse P1_DUTY, P1_VOLUME, 126
    off
    .byte 0
    pulse P1_DUTY, P1_VOLUME, 112
    off
    .byte 0
    pulse P1_DUTY, P1_VOLUME, 106
    off
    .byte 0
    ; Pulse 2: G4 A4 B4 C5 D5 E5 F#5 G5.
    off
    pulse P2_DUTY, P2_VOLUME, 284
    .byte 0
    off
    pulse P2_DUTY, P2_VOLUME, 253
    .byte 0
    off
    pulse P2_DUTY, P2_VOLUME, 225
    .byte 0
    off
    pulse P2_DUTY, P2_VOLUME, 213
    .byte 0
    off
    pulse P2_DUTY, P2_VOLUME, 189
    .byte 0
    off
    pulse P2_DUTY, P2_VOLUME, 169
    .byte 0
    off
    pulse P2_DUTY, P2_VOLUME, 150
    .byte 0
    off
    pulse P2_DUTY, P2_VOLUME, 142
    .byte 0
    ; PCM: delays 250 down to 40 (700 Hz to 4 kHz).
    .repeat 8, I
    off
    off
    .byte 250 - 30 * I
    .endrepeat
    ; Chords, two steps each: C E / G, F A / C, G B / D, C E / G.
    .repeat 2
    pulse P1_DUTY, P1_VOLUME, 213
    pulse P2_DUTY, P2_VOLUME, 169
    .byte 100
    .endrepeat
    .repeat 2
    pulse P1_DUTY, P1_VOLUME, 159
    pulse P2_DUTY, P2_VOLUME, 126
    .byte 75
    .endrepeat
    .repeat 2
    pulse P1_DUTY, P1_VOLUME, 142
    pulse P2_DUTY, P2_VOLUME, 112
    .byte 67
    .endrepeat
    .repeat 2
    pulse P1_DUTY, P1_VOLUME, 213
    pulse P2_DUTY, P2_VOLUME, 169
    .byte 100
    .endrepeat
last_step:
    off
    off
    .byte 0

.segment "VECTORS"
    .word nmi, reset, irq
