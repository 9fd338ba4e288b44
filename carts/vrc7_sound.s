; VRC7 FM sound: built-in instruments and a user instrument on several voices,
; one after another and then all six together, for pitch checks of the
; recorded sound. A voice sounds at fnum x 2^(block - 1) x 49716 / 2^18 Hz
; times its carrier's multiplier (1 for every instrument used here).
;
; Frames (the NMI counts them):
;    10  voice 0: instrument 3, fnum 288, block 4      437.0 Hz, key off at 45
;    50  voice 1: instrument 1, fnum 362, block 3      274.6 Hz, key off at 85
;    90  voice 2: instrument 5, fnum 340, block 4      515.9 Hz, key off at 125
;   130  voice 3: the user instrument, fnum 400, block 3 303.4 Hz, key off at 165
;   170  all six voices, held to the end:
;        0 instrument 1, fnum 288 block 3     218.5 Hz
;        1 instrument 5, fnum 362 block 3     274.6 Hz
;        2 instrument 8, fnum 429 block 3     325.4 Hz
;        3 user,         fnum 343 block 4     520.4 Hz
;        4 instrument 4, fnum 448 block 4     679.7 Hz (with vibrato)
;        5 instrument 7, fnum 384 block 5     1165.2 Hz (with vibrato)
; RAM: $00 frames counted.

.include "cartridge.inc"
.include "frame_timeline.inc"

; 16 KB PRG: with the power-on banks it lies at $C000-$FFFF. 8 KB CHR.
ines_header 1, 1, 85, 0

.macro FM reg, value
    lda #reg
    sta $9010
    lda #value
    sta $9030
.endmacro

; fnum, block, instrument and attenuation (0 loudest, 3 dB steps), keyed on.
.macro NOTE voice, fnum, block, instrument, attenuation
    FM $10 + voice, <(fnum)
    FM $30 + voice, (instrument << 4) | attenuation
    FM $20 + voice, $10 | (block << 1) | ((fnum) >> 8)
.endmacro

.macro KEY_OFF voice, fnum, block
    FM $20 + voice, (block << 1) | ((fnum) >> 8)
.endmacro

.segment "CODE"
reset:
    timeline_start
    lda #$80
    sta $2000           ; NMI on

    ; The user instrument: both operators at the base frequency, sustained,
    ; instant attack, no decay; a moderate modulation depth.
    ldx #0
@user:
    stx $9010
    lda user_instrument, x
    sta $9030
    inx
    cpx #8
    bne @user

    WAIT_FRAME 10
    NOTE 0, 288, 4, 3, 0
    WAIT_FRAME 45
    KEY_OFF 0, 288, 4

    WAIT_FRAME 50
    NOTE 1, 362, 3, 1, 0
    WAIT_FRAME 85
    KEY_OFF 1, 362, 3

    WAIT_FRAME 90
    NOTE 2, 340, 4, 5, 0
    WAIT_FRAME 125
    KEY_OFF 2, 340, 4

    WAIT_FRAME 130
    NOTE 3, 400, 3, 0, 0
    WAIT_FRAME 165
    KEY_OFF 3, 400, 3

    WAIT_FRAME 170
    ; 12 dB down, so that the six together stay below full scale.
    NOTE 0, 288, 3, 1, 4
    NOTE 1, 362, 3, 5, 4
    NOTE 2, 429, 3, 8, 4
    NOTE 3, 343, 4, 0, 4
    NOTE 4, 448, 4, 4, 4
    NOTE 5, 384, 5, 7, 4
done:
    jmp done

frame_count_handlers

.segment "RODATA"
user_instrument:
    .byte $21, $21, $1A, $00, $F0, $F0, $0F, $0F

.segment "VECTORS"
    .word nmi, reset, irq
