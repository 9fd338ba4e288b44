; VRC6 sound cartridge (mapper 24): a C major scale on pulse 1 (duty 8/16,
; volume 15), a G major scale on pulse 2 (duty 4/16, volume 12), a rising
; sawtooth sweep in whole tones (rate 42), then four chords on all three.
;
; The song is a list of steps of 15 frames; each step writes all nine sound
; registers in the NMI handler. The first step starts 20 frames after NMI is
; enabled; after the last step the voices are off. Pulse notes sound at
; 1789773 / (16 x (period + 1)) Hz, the sawtooth at 1789773 / (14 x (period
; + 1)) Hz. tests/boards/vrc6_test.cpp keeps a copy of the table.

.include "cartridge.inc"
.include "song_steps.inc"

ines_header 2, 1, 24, 1 ; 32 KB PRG, 8 KB CHR, mapper 24, vertical

STEP_FRAMES = 15
LEAD_FRAMES = 20

.segment "CODE"

reset:
    console_start
    wait_warm_up
    lda #$40
    sta $4017
    lda #0
    sta $9002           ; all three voices off
    sta $A002
    sta $B002
    song_start

nmi:
    pha
    tya
    pha
    song_wait @done
    lda (song), y
    sta $9000
    iny
    lda (song), y
    sta $9001
    iny
    lda (song), y
    sta $9002
    iny
    lda (song), y
    sta $A000
    iny
    lda (song), y
    sta $A001
    iny
    lda (song), y
    sta $A002
    iny
    lda (song), y
    sta $B000
    iny
    lda (song), y
    sta $B001
    iny
    lda (song), y
    sta $B002
    song_next 9, @done
@done:
    pla
    tay
    pla
    rti

irq:
    rti

.macro pulse duty, volume, period
    .byte ((duty) << 4) | (volume), <(period), $80 | >(period)
.endmacro
.macro saw rate, period
    .byte rate, <(period), $80 | >(period)
.endmacro
.macro off
    .byte 0, 0, 0
.endmacro

P1_DUTY = 7
P1_VOLUME = 15
P2_DUTY = 3
P2_VOLUME = 12
SAW_RATE = 42

.segment "RODATA"
song_steps:
    ; Pulse 1: C5 D5 E5 F5 G5 A5 B5 C6.
    pulse P1_DUTY, P1_VOLUME, 213
    off
    off
    pulse P1_DUTY, P1_VOLUME, 189
    off
    off
    pulse P1_DUTY, P1_VOLUME, 169
    off
    off
    pulse P1_DUTY, P1_VOLUME, 159
    off
    off
    pulse P1_DUTY, P1_VOLUME, 142
    off
    off
    pulse P1_DUTY, P1_VOLUME, 126
    off
    off
    pulse P1_DUTY, P1_VOLUME, 112
    off
    off
    pulse P1_DUTY, P1_VOLUME, 106
    off
    off
    ; Pulse 2: G4 A4 B4 C5 D5 E5 F#5 G5.
    off
    pulse P2_DUTY, P2_VOLUME, 284
    off
    off
    pulse P2_DUTY, P2_VOLUME, 253
    off
    off
    pulse P2_DUTY, P2_VOLUME, 225
    off
    off
    pulse P2_DUTY, P2_VOLUME, 213
    off
    off
    pulse P2_DUTY, P2_VOLUME, 189
    off
    off
    pulse P2_DUTY, P2_VOLUME, 169
    off
    off
    pulse P2_DUTY, P2_VOLUME, 150
    off
    off
    pulse P2_DUTY, P2_VOLUME, 142
    off
    ; Sawtooth: A3 B3 C#4 D#4 F4 G4 A4 B4.
    off
    off
    saw SAW_RATE, 580
    off
    off
    saw SAW_RATE, 517
    off
    off
    saw SAW_RATE, 460
    off
    off
    saw SAW_RATE, 410
    off
    off
    saw SAW_RATE, 365
    off
    off
    saw SAW_RATE, 325
    off
    off
    saw SAW_RATE, 290
    off
    off
    saw SAW_RATE, 258
    ; Chords, two steps each: C E / A, F A / D, G B / E, C E / A.
    pulse P1_DUTY, P1_VOLUME, 213
    pulse P2_DUTY, P2_VOLUME, 169
    saw SAW_RATE, 580
    pulse P1_DUTY, P1_VOLUME, 213
    pulse P2_DUTY, P2_VOLUME, 169
    saw SAW_RATE, 580
    pulse P1_DUTY, P1_VOLUME, 159
    pulse P2_DUTY, P2_VOLUME, 126
    saw SAW_RATE, 435
    pulse P1_DUTY, P1_VOLUME, 159
    pulse P2_DUTY, P2_VOLUME, 126
    saw SAW_RATE, 435
    pulse P1_DUTY, P1_VOLUME, 142
    pulse P2_DUTY, P2_VOLUME, 112
    saw SAW_RATE, 387
    pulse P1_DUTY, P1_VOLUME, 142
    pulse P2_DUTY, P2_VOLUME, 112
    saw SAW_RATE, 387
    pulse P1_DUTY, P1_VOLUME, 213
    pulse P2_DUTY, P2_VOLUME, 169
    saw SAW_RATE, 580
    pulse P1_DUTY, P1_VOLUME, 213
    pulse P2_DUTY, P2_VOLUME, 169
    saw SAW_RATE, 580
last_step:
    off
    off
    off

.segment "VECTORS"
    .word nmi, reset, irq
