; Starling: the emulator's own demo game. A bird flies through a scrolling
; landscape, picks up stars and dodges thorn balls until its three lives or
; the minute run out; the best scores stay in the battery-backed RAM.
; See README.md for the controls, the memory map and how it is built.

.include "hardware.inc"

.segment "HEADER"
    .byte "NES", $1A
    .byte 2                     ; 32 KB PRG
    .byte 1                     ; 8 KB CHR
    .byte $42                   ; mapper 4 (MMC3), battery-backed RAM
    .byte $00
    .res 8, 0

; ---------------------------------------------------------------- variables
; These first ones have fixed addresses, for tests and tools (README.md).
.segment "PUBLIC" : zeropage
state:          .res 1          ; $00: 0 title, 1 playing, 2 game over
player_x:       .res 1          ; $01: the bird's left edge, 8-232
player_y:       .res 1          ; $02: its top edge, 36-168
lives:          .res 1          ; $03
score:          .res 6          ; $04-$09: decimal digits, most significant first
time_left:      .res 1          ; $0A: seconds
new_rank:       .res 1          ; $0B: the last game's place in the table, $FF none

STATE_TITLE = 0
STATE_PLAY  = 1
STATE_OVER  = 2

.segment "ZEROPAGE"
nmi_count:      .res 1
frame_ready:    .res 1          ; the sprites and the updates are complete
ctrl_shadow:    .res 1          ; what the NMI writes to PPUCTRL
split_x:        .res 3          ; scroll below lines 31, 95 and 143
split_now:      .res 3          ; the same for the frame being shown
irq_band:       .res 1
pad:            .res 1
pad_pressed:    .res 1          ; buttons down now and not in the last frame
seed:           .res 2
camera:         .res 2          ; pixels scrolled
anim:           .res 1          ; counts frames
tmp:            .res 2
ptr:            .res 2
src:            .res 2
count:          .res 1
check_b:        .res 1
oam_next:       .res 1
timer_frames:   .res 1
invulnerable:   .res 1          ; frames left of blinking after a hit
spawn_timer:    .res 1
star_timer:     .res 1
over_timer:     .res 1
over_text:      .res 2
digits:         .res 2
draw_x:         .res 1
draw_y:         .res 1
draw_tile:      .res 1
draw_attr:      .res 1

.segment "OAM"
oam:            .res 256

ENEMY_COUNT = 6
STAR_COUNT  = 3
VBUF_SIZE   = 96

.segment "BSS"
enemy_kind:     .res ENEMY_COUNT    ; 0 none, 1 straight, 2 wave
enemy_x:        .res ENEMY_COUNT
enemy_y:        .res ENEMY_COUNT
enemy_base:     .res ENEMY_COUNT
enemy_phase:    .res ENEMY_COUNT
enemy_speed:    .res ENEMY_COUNT
star_on:        .res STAR_COUNT
star_x:         .res STAR_COUNT
star_y:         .res STAR_COUNT
; Picture memory updates for the next vertical blank: entries of address
; (high, low), count and the bytes.
vbuf_len:       .res 1
vbuf:           .res VBUF_SIZE

.include "art.inc"
.include "screens.inc"
.include "song.inc"
.include "sound.inc"
.include "scores.inc"
.include "video.inc"
.include "game.inc"

.segment "SAMPLES"
kick_sample:
    .include "kick.inc"

; ----------------------------------------------------------------- start-up
.segment "STARTUP"

.proc reset
    sei
    cld
    ldx #$40
    stx JOY2_FRAME              ; no frame interrupt
    ldx #$FF
    txs
    inx
    stx PPUCTRL
    stx PPUMASK
    stx DMC_FREQ
    stx MMC3_IRQ_OFF
    ldx #7                      ; CHR 0-7 straight, PRG 0 and 1 at $8000
:   stx MMC3_BANK_SELECT
    lda bank_numbers, x
    sta MMC3_BANK_DATA
    dex
    bpl :-
    lda #1
    sta MMC3_MIRRORING          ; horizontal
    lda #MMC3_RAM_READ_ONLY
    sta MMC3_RAM_CONTROL
    bit PPUSTATUS
:   bit PPUSTATUS
    bpl :-
    lda #0                      ; nothing is left to chance: all RAM is 0
    tax
:   sta $0000, x
    sta $0100, x
    sta $0200, x
    sta $0300, x
    sta $0400, x
    sta $0500, x
    sta $0600, x
    sta $0700, x
    inx
    bne :-
:   bit PPUSTATUS
    bpl :-
    jmp start
.endproc

bank_numbers:
    .byte 0, 2, 4, 5, 6, 7, 0, 1

; Each frame: the sprites and the queued updates when the main loop has
; finished them, the scroll, the interrupts that split the scroll, then the
; sound with interrupts allowed again.
.proc nmi
    pha
    txa
    pha
    tya
    pha
    lda frame_ready
    beq scroll
    lda #0
    sta OAMADDR
    lda #>oam
    sta OAMDMA
    jsr flush_vbuf
    ldx #2
:   lda split_x, x
    sta split_now, x
    dex
    bpl :-
    lda #0
    sta frame_ready
scroll:
    bit PPUSTATUS
    lda #0
    sta PPUSCROLL
    sta PPUSCROLL
    lda ctrl_shadow
    sta PPUCTRL
    lda #$1E                    ; background and sprites, left edge too
    sta PPUMASK
    sta MMC3_IRQ_OFF
    lda #32                     ; the first interrupt at the end of line 31
    sta MMC3_IRQ_LATCH
    sta MMC3_IRQ_RELOAD
    sta MMC3_IRQ_ON
    lda #0
    sta irq_band
    inc nmi_count
    cli
    jsr sound_frame
    pla
    tay
    pla
    tax
    pla
    rti
.endproc

; The scanline counter's interrupts: each sets the horizontal scroll of the
; band below it and arms the next. The lines at the splits are one colour
; across, so the scroll can change anywhere on them.
.proc irq
    pha
    txa
    pha
    sta MMC3_IRQ_OFF
    ldx irq_band
    lda split_now, x
    bit PPUSTATUS
    sta PPUSCROLL
    sta PPUSCROLL               ; vertical: only takes effect in vertical blank
    lda split_lines, x
    beq :+
    sta MMC3_IRQ_LATCH
    sta MMC3_IRQ_ON
:   inc irq_band
    pla
    tax
    pla
    rti
.endproc

; Lines from one split to the next, less one (the counter reloads on the
; line after it reaches 0): 31 -> 95 -> 143.
split_lines:
    .byte 63, 47, 0

; ---------------------------------------------------------------- main loop
.segment "CODE"

.proc start
    jsr clear_sprites
    jsr load_palettes
    set_src play_page
    ldx #$20
    jsr load_page
    set_src title_page
    ldx #$28
    jsr load_page
    jsr scores_load
    jsr sound_init
    lda #$E1
    sta seed
    lda #$AC
    sta seed + 1
    lda #$FF
    sta new_rank
    jsr enter_title
    jsr flush_vbuf              ; rendering is still off
    lda ctrl_shadow
    sta PPUCTRL                 ; NMI on
    cli
loop:
    jsr wait_frame
    jsr read_pad
    jsr next_random
    inc anim
    jsr scroll_scenery
    jsr clear_sprites
    lda state
    cmp #STATE_PLAY
    bne :+
    jsr play_frame
    jmp done
:   cmp #STATE_OVER
    bne :+
    jsr over_frame
    jmp done
:   jsr title_frame
done:
    lda #1
    sta frame_ready
    jmp loop
.endproc

.proc wait_frame
    lda nmi_count
:   cmp nmi_count
    beq :-
    rts
.endproc

; Reads joypad 1 until two reads agree (a DMC fetch during a read can lose
; a bit).
.proc read_pad
:   jsr read_once
    sta tmp + 1
    jsr read_once
    cmp tmp + 1
    bne :-
    tax
    eor pad
    and tmp + 1
    sta pad_pressed
    stx pad
    rts
read_once:
    lda #1
    sta JOY1
    lda #0
    sta JOY1
    ldx #8
:   lda JOY1
    lsr a
    ror tmp
    dex
    bne :-
    lda tmp
    rts
.endproc

; A = the next byte of a 16-bit linear feedback shift register.
.proc next_random
    ldy #8
    lda seed
:   asl a
    rol seed + 1
    bcc :+
    eor #$39
:   dey
    bne :--
    sta seed
    rts
.endproc

; The landscape moves a pixel a frame: the near wood at full speed, the
; mountains at half and the clouds at a quarter. The title keeps all but
; the wood still.
.proc scroll_scenery
    inc camera
    bne :+
    inc camera + 1
:   lda camera
    sta split_x + 2
    lda state
    cmp #STATE_TITLE
    bne :+
    lda #0
    sta split_x
    sta split_x + 1
    rts
:   lda camera + 1
    lsr a
    lda camera
    ror a
    sta split_x + 1
    lda camera + 1
    lsr a
    sta tmp
    lda camera
    ror a
    lsr tmp
    ror a
    sta split_x
    rts
.endproc

.segment "VECTORS"
    .word nmi, reset, irq
