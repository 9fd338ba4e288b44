; FME-7 sound cartridge (mapper 69): a C major scale on voice A, a G major
; scale on voice B, a C major scale an octave up on voice C (all at volume
; 15), four chords on all three, then voice A in envelope mode, which this
; system keeps silent.
;
; The song is a list of steps of 15 frames; each step writes sound registers
; 0-5 (periods), 7 (tone enables) and 8-10 (volumes) in the NMI handler. The
; first step starts 20 frames after NMI is enabled; after the last step the
; voices are off. A voice sounds at 1789773 / (32 x period) Hz.
; tests/boards/fme7_test.cpp keeps a copy of the table.

.include "cartridge.inc"
.include "song_steps.inc"

ines_header 2, 1, 69, 1 ; 32 KB PRG, 8 KB CHR, mapper 69, vertical

STEP_FRAMES = 15
LEAD_FRAMES = 20
STEP_BYTES = 10

SOUND_LATCH = $C000
SOUND_DATA = $E000

.segment "CODE"

reset:
    console_start
    wait_warm_up
    lda #$40
    sta $4017
    lda #7
    sta SOUND_LATCH
    lda #$3F            ; tones and noise off
    sta SOUND_DATA
    song_start

; Sound registers in the order of a step's bytes.
step_registers:
    .byte 0, 1, 2, 3, 4, 5, 7, 8, 9, 10

nmi:
    pha
    txa
    pha
    tya
    pha
    song_wait @done
@write:
    lda step_registers, y
    sta SOUND_LATCH
    lda (song), y
    sta SOUND_DATA
    iny
    cpy #STEP_BYTES
    bne @write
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

; Periods of voices A, B and C (0 for a silent voice), tone enable bits
; (bit 0 A, 1 B, 2 C) and the three volume registers.
.macro step pa, pb, pc, tones, va, vb, vc
    .byte <(pa), >(pa), <(pb), >(pb), <(pc), >(pc)
    .byte $3F ^ (tones), va, vb, vc
.endmacro

.segment "RODATA"
song_steps:
    ; Voice A: C4 D4 E4 F4 G4 A4 B4 C5.
    step 214, 0, 0, 1, 15, 0, 0
    step 190, 0, 0, 1, 15, 0, 0
    step 170, 0, 0, 1, 15, 0, 0
    step 160, 0, 0, 1, 15, 0, 0
    step 143, 0, 0, 1, 15, 0, 0
    step 127, 0, 0, 1, 15, 0, 0
    step 113, 0, 0, 1, 15, 0, 0
    step 107, 0, 0, 1, 15, 0, 0
    ; Voice B: G4 A4 B4 C5 D5 E5 F#5 G5.
    step 0, 143, 0, 2, 0, 15, 0
    step 0, 127, 0, 2, 0, 15, 0
    step 0, 113, 0, 2, 0, 15, 0
    step 0, 107, 0, 2, 0, 15, 0
    step 0, 95, 0, 2, 0, 15, 0
    step 0, 85, 0, 2, 0, 15, 0
    step 0, 76, 0, 2, 0, 15, 0
    step 0, 71, 0, 2, 0, 15, 0
    ; Voice C: C5 D5 E5 F5 G5 A5 B5 C6.
    step 0, 0, 107, 4, 0, 0, 15
    step 0, 0, 95, 4, 0, 0, 15
    step 0, 0, 85, 4, 0, 0, 15
    step 0, 0, 80, 4, 0, 0, 15
    step 0, 0, 71, 4, 0, 0, 15
    step 0, 0, 64, 4, 0, 0, 15
    step 0, 0, 57, 4, 0, 0, 15
    step 0, 0, 53, 4, 0, 0, 15
    ; Chords, two steps each: C E G, F A C, G B D, C E G.
    step 214, 170, 143, 7, 13, 12, 12
    step 214, 170, 143, 7, 13, 12, 12
    step 160, 127, 107, 7, 13, 12, 12
    step 160, 127, 107, 7, 13, 12, 12
    step 143, 113, 95, 7, 13, 12, 12
    step 143, 113, 95, 7, 13, 12, 12
    step 214, 170, 143, 7, 13, 12, 12
    step 214, 170, 143, 7, 13, 12, 12
    ; Voice A in envelope mode: silent.
    step 214, 0, 0, 1, $1F, 0, 0
last_step:
    step 0, 0, 0, 0, 0, 0, 0

.segment "VECTORS"
    .word nmi, reset, irq
