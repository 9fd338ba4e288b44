; Namco 106 wavetable sound: waveforms of different lengths on several voices,
; one after another and then together, for pitch checks of the recorded sound.
;
; The waveforms (4-bit samples, two per byte, low nibble first):
;   samples   0-31   sine, 32 samples (bytes $00-$0F)
;   samples  32-47   triangle, 16 samples
;   samples  48-55   rising ramp, 8 samples
;   samples  64-95   sine with its second harmonic, 32 samples
;   samples  96-127  sine again
; A note lasts frequency x 1789773 / (15 x voices x 65536 x length) Hz.
;
; Frames (the NMI counts them):
;    10  voice 7: sine, f 30934, 4 voices active          440.0 Hz
;    40  voice 6: triangle, f 11600                       330.0 Hz
;    70  voice 5: ramp, f 9000                            512.1 Hz
;   100  voice 4: sine+2nd, f 20000                       284.5 Hz
;   130  voice 4's waveform shortened to 8 samples while   1137.9 Hz
;        it plays: the position must wrap to the new length
;   160  chord on voices 4-7: C4 E4 G4 C5
;   220  chord on all eight voices, held to the end
; RAM: $00 frames counted.

.include "cartridge.inc"
.include "frame_timeline.inc"

; 16 KB PRG: with the power-on banks it lies at $C000-$FFFF. 8 KB CHR.
ines_header 1, 1, 19, 0

; Sound register write without auto-increment.
.macro SND reg, value
    lda #reg
    sta $F800
    lda #value
    sta $4800
.endmacro

; A voice: frequency (18 bits), length code L (32 - 4L samples), start
; sample, volume; the active-voice count goes with voice 7's volume.
.macro VOICE voice, freq, lcode, start, volume
    SND $40 + voice * 8, <(freq)
    SND $42 + voice * 8, >(freq)
    SND $44 + voice * 8, $E0 | (lcode << 2) | ((freq) >> 16)
    SND $46 + voice * 8, start
    SND $47 + voice * 8, volume
.endmacro

.segment "CODE"
reset:
    timeline_start

    ; Clear the sound memory, then load the waveforms, auto-incrementing.
    lda #$80
    sta $F800
    ldx #$80
    lda #0
@clear:
    sta $4800
    dex
    bne @clear
    lda #$80
    sta $F800
    ldx #0
@load:
    lda waves, x
    sta $4800
    inx
    cpx #waves_end - waves
    bne @load

    lda #$80
    sta $2000           ; NMI on

    WAIT_FRAME 10
    VOICE 7, 30934, 0, 0, $3F           ; 4 voices active, volume 15

    WAIT_FRAME 40
    SND $7F, $30                        ; voice 7 silent
    VOICE 6, 11600, 4, 32, $0F

    WAIT_FRAME 70
    SND $77, $00
    VOICE 5, 9000, 6, 48, $0F

    WAIT_FRAME 100
    SND $6F, $00
    VOICE 4, 20000, 0, 64, $0F

    WAIT_FRAME 130
    SND $64, $E0 | (6 << 2)             ; the same voice, 8 samples long

    WAIT_FRAME 160
    VOICE 4, 18393, 0, 0, $08           ; C4
    VOICE 5, 23174, 0, 64, $08          ; E4
    VOICE 6, 27559, 0, 96, $08          ; G4
    VOICE 7, 36787, 0, 0, $38           ; C5

    WAIT_FRAME 220
    VOICE 0, 36787, 0, 0, $05           ; C4
    VOICE 1, 41292, 0, 96, $05          ; D4
    VOICE 2, 23174, 4, 32, $05          ; E4
    VOICE 3, 49105, 0, 64, $05          ; F4
    VOICE 4, 55118, 0, 0, $05           ; G4
    VOICE 5, 61868, 0, 96, $05          ; A4
    VOICE 6, 34722, 4, 32, $05          ; B4
    VOICE 7, 73574, 0, 64, $75          ; C5, 8 voices active
done:
    jmp done

frame_count_handlers

.segment "RODATA"
waves:
    .byte $98, $CA, $ED, $FE, $FF, $EE, $CD, $9A, $68, $35, $12, $01, $00, $11, $32, $65
    .byte $20, $64, $A8, $EC, $DF, $9B, $57, $13
    .byte $20, $64, $B9, $FD
    .byte $00, $00, $00, $00
    .byte $98, $DB, $EE, $DE, $BC, $9A, $89, $88, $78, $77, $66, $45, $23, $11, $21, $64
    .byte $98, $CA, $ED, $FE, $FF, $EE, $CD, $9A, $68, $35, $12, $01, $00, $11, $32, $65
waves_end:

.segment "VECTORS"
    .word nmi, reset, irq
