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

.macro set_ptr address
    lda #<(address)
    sta ptr
    lda #>(address)
    sta ptr + 1
.endmacro

.macro set_src address
    lda #<(address)
    sta src
    lda #>(address)
    sta src + 1
.endmacro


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

; ------------------------------------------------------------------ screens

.proc load_palettes
    bit PPUSTATUS
    lda #$3F
    sta PPUADDR
    lda #0
    sta PPUADDR
    ldx #0
:   lda palettes, x
    sta PPUDATA
    inx
    cpx #32
    bne :-
    rts
.endproc

; Copies the 1 KB page at src to the nametable at X * 256.
.proc load_page
    bit PPUSTATUS
    stx PPUADDR
    lda #0
    sta PPUADDR
    ldx #4
    ldy #0
:   lda (src), y
    sta PPUDATA
    iny
    bne :-
    inc src + 1
    dex
    bne :-
    rts
.endproc

; Writes the queued updates (during vertical blank or with rendering off).
.proc flush_vbuf
    ldx #0
entry:
    cpx vbuf_len
    beq done
    lda vbuf, x
    sta PPUADDR
    lda vbuf + 1, x
    sta PPUADDR
    ldy vbuf + 2, x
    inx
    inx
    inx
:   lda vbuf, x
    sta PPUDATA
    inx
    dey
    bne :-
    beq entry
done:
    lda #0
    sta vbuf_len
    rts
.endproc

; Starts a queue entry of `count` bytes at the address in ptr. X = where its
; bytes go in vbuf.
.proc queue_header
    ldx vbuf_len
    lda ptr + 1
    sta vbuf, x
    lda ptr
    sta vbuf + 1, x
    lda count
    sta vbuf + 2, x
    inx
    inx
    inx
    rts
.endproc

; Queues A digits from (src) for the address in ptr.
.proc queue_digits
    sta count
    jsr queue_header
    ldy #0
:   lda (src), y
    ora #'0'
    sta vbuf, x
    inx
    iny
    cpy count
    bne :-
    stx vbuf_len
    rts
.endproc

; Queues A copies of the tile in Y for the address in ptr.
.proc queue_fill
    sta count
    jsr queue_header
    tya
    ldy count
:   sta vbuf, x
    inx
    dey
    bne :-
    stx vbuf_len
    rts
.endproc

; The title page's high-score table and game count, from the save RAM.
.proc queue_table
    set_ptr TITLE_TABLE
    set_src save_scores
    ldx #SCORE_COUNT
entry:
    txa
    pha
    ldy #SCORE_DIGITS - 1       ; an empty entry (0) shows as dashes
    lda #0
:   ora (src), y
    dey
    bpl :-
    tax
    bne number
    lda #SCORE_DIGITS
    ldy #'-'
    jsr queue_fill
    jmp next
number:
    lda #SCORE_DIGITS
    jsr queue_digits
next:
    lda src
    clc
    adc #SCORE_DIGITS
    sta src
    lda ptr
    clc
    adc #32
    sta ptr
    bcc :+
    inc ptr + 1
:   pla
    tax
    dex
    bne entry
    set_ptr TITLE_GAMES
    set_src save_games
    lda #GAMES_DIGITS
    jmp queue_digits
.endproc

.proc queue_hud
    set_ptr HUD_SCORE
    set_src score
    lda #SCORE_DIGITS
    jsr queue_digits
    lda time_left               ; two digits
    ldx #0
:   cmp #10
    bcc :+
    sbc #10
    inx
    bne :-
:   sta digits + 1
    stx digits
    set_ptr HUD_TIME
    set_src digits
    lda #2
    jsr queue_digits
    set_ptr HUD_LIVES           ; a heart for each life
    lda #3
    sta count
    jsr queue_header
    ldy #0
:   lda #TILE_HEART
    cpy lives
    bcc :+
    lda #' '
:   sta vbuf, x
    inx
    iny
    cpy #3
    bne :--
    stx vbuf_len
    rts
.endproc

; ------------------------------------------------------------------ sprites

.proc clear_sprites
    lda #$FF
    ldx #0
:   sta oam, x
    inx
    inx
    inx
    inx
    bne :-
    stx oam_next
    rts
.endproc

; A 2 x 2 tile sprite at draw_x, draw_y: tiles draw_tile to draw_tile + 3,
; attributes draw_attr. Its right half is left out at the screen's right
; edge rather than wrapping round to the left.
.proc draw_big
    ldx oam_next
    ldy #0
:   lda draw_y
    clc
    adc offset_y, y
    sta oam, x
    lda draw_tile
    clc
    adc offset_tile, y
    sta oam + 1, x
    lda draw_attr
    sta oam + 2, x
    lda draw_x
    clc
    adc offset_x, y
    bcs :+                      ; past the right edge: not drawn
    sta oam + 3, x
    inx
    inx
    inx
    inx
:   lda #$FF
    sta oam, x                  ; the next slot stays hidden until used
    iny
    cpy #4
    bne :--
    stx oam_next
    rts
offset_x:    .byte 0, 8, 0, 8
offset_y:    .byte 0, 0, 8, 8
offset_tile: .byte 0, 1, 2, 3
.endproc

; One 8 x 8 sprite at draw_x, draw_y.
.proc draw_small
    ldx oam_next
    lda draw_y
    sta oam, x
    lda draw_tile
    sta oam + 1, x
    lda draw_attr
    sta oam + 2, x
    lda draw_x
    sta oam + 3, x
    txa
    clc
    adc #4
    sta oam_next
    rts
.endproc

; The zero-terminated text at (over_text) in sprites, from draw_x on.
.proc draw_text
    ldy #0
:   lda (over_text), y
    beq done
    cmp #' '
    beq :+
    sta draw_tile
    tya
    pha
    jsr draw_small
    pla
    tay
:   lda draw_x
    clc
    adc #8
    sta draw_x
    iny
    bne :--
done:
    rts
.endproc

BIRD_PALETTE  = 0
THORN_PALETTE = 1
STAR_PALETTE  = 2
TEXT_PALETTE  = 3

.proc draw_bird
    lda player_x
    sta draw_x
    lda player_y
    sta draw_y
    lda #BIRD_PALETTE
    sta draw_attr
    lda anim                    ; flaps every 8 frames
    and #8
    beq :+
    lda #TILE_BIRD_DOWN - TILE_BIRD_UP
:   clc
    adc #TILE_BIRD_UP
    sta draw_tile
    jmp draw_big
.endproc

.proc draw_enemies
    ldx #ENEMY_COUNT - 1
:   lda enemy_kind, x
    beq next
    lda enemy_x, x
    sta draw_x
    lda enemy_y, x
    sta draw_y
    lda #THORN_PALETTE
    sta draw_attr
    lda anim                    ; turns every 16 frames
    and #16
    beq :+
    lda #TILE_THORN_B - TILE_THORN_A
:   clc
    adc #TILE_THORN_A
    sta draw_tile
    txa
    pha
    jsr draw_big
    pla
    tax
next:
    dex
    bpl :--
    rts
.endproc

.proc draw_stars
    ldx #STAR_COUNT - 1
loop:
    lda star_on, x
    beq next
    lda star_x, x
    sta draw_x
    lda star_y, x
    sta draw_y
    jsr draw_spinning_star
next:
    dex
    bpl loop
    rts
.endproc

; A star at draw_x, draw_y, at its step of the turn. Keeps X.
.proc draw_spinning_star
    txa
    pha
    lda #STAR_PALETTE
    sta draw_attr
    lda anim
    lsr a
    lsr a
    lsr a
    and #3
    clc
    adc #TILE_STAR
    sta draw_tile
    jsr draw_small
    pla
    tax
    rts
.endproc

; ------------------------------------------------------------------- title

PAGE_PLAY  = $00
PAGE_TITLE = $02
CTRL_BASE  = $88                ; NMI on, sprite tiles at $1000

.proc enter_title
    lda #STATE_TITLE
    sta state
    lda #CTRL_BASE | PAGE_TITLE
    sta ctrl_shadow
    jsr clear_things
    jmp queue_table
.endproc

.proc title_frame
    lda pad_pressed
    and #BUTTON_START
    beq :+
    jmp start_game
:   set_ptr TITLE_PRESS         ; "PRESS START" blinks: 48 frames on, 16 off
    lda anim
    and #63
    beq show
    cmp #48
    bne bird
    lda #11
    ldy #' '
    jsr queue_fill
    jmp bird
show:
    lda #11
    sta count
    jsr queue_header
    ldy #0
:   lda press_start, y
    sta vbuf, x
    inx
    iny
    cpy #11
    bne :-
    stx vbuf_len
bird:
    ; The bird crosses the empty rows under the table, bobbing.
    lda anim
    sta player_x
    lsr a
    and #63
    tay
    lda sine, y
    cmp #$80
    ror a
    clc
    adc #128
    sta player_y
    jsr draw_bird
    lda #60                     ; stars beside the name
    sta draw_x
    lda #15
    sta draw_y
    jsr draw_spinning_star
    lda #188
    sta draw_x
    jsr draw_spinning_star
    lda new_rank                ; a star blinks beside the last game's entry
    bmi done
    lda anim
    and #16
    beq done
    lda #52
    sta draw_x
    lda new_rank
    asl a
    asl a
    asl a
    adc #TITLE_TABLE_Y - 1
    sta draw_y
    jsr draw_spinning_star
done:
    rts
.endproc

press_start: .byte "PRESS START"

; ---------------------------------------------------------------- the game

START_X = 40
START_Y = 100
BIRD_SPEED = 2
MIN_X = 8
MAX_X = 232
MIN_Y = 36
MAX_Y = 168
GAME_SECONDS = 60

.proc start_game
    lda #STATE_PLAY
    sta state
    lda #CTRL_BASE | PAGE_PLAY
    sta ctrl_shadow
    lda #START_X
    sta player_x
    lda #START_Y
    sta player_y
    lda #3
    sta lives
    lda #GAME_SECONDS
    sta time_left
    lda #60
    sta timer_frames
    sta invulnerable
    lda #90
    sta spawn_timer
    lda #30
    sta star_timer
    lda #$FF
    sta new_rank
    ldx #SCORE_DIGITS - 1
    lda #0
:   sta score, x
    dex
    bpl :-
    jsr clear_things
    set_ptr HUD_BEST
    set_src save_scores
    lda #SCORE_DIGITS
    jsr queue_digits
    jmp queue_hud
.endproc

.proc clear_things
    lda #0
    ldx #ENEMY_COUNT - 1
:   sta enemy_kind, x
    dex
    bpl :-
    ldx #STAR_COUNT - 1
:   sta star_on, x
    dex
    bpl :-
    rts
.endproc

.proc play_frame
    jsr move_bird
    jsr count_time
    jsr spawn_things
    jsr move_enemies
    jsr move_stars
    lda invulnerable            ; blinks while it cannot be hit
    beq :+
    dec invulnerable
    and #4
    bne :++
:   jsr draw_bird
:   jsr draw_enemies
    jsr draw_stars
    jmp queue_hud
.endproc

.proc move_bird
    lda pad
    and #BUTTON_LEFT
    beq :+
    lda player_x
    sec
    sbc #BIRD_SPEED
    cmp #MIN_X
    bcs store_x
    lda #MIN_X
    bne store_x
:   lda pad
    and #BUTTON_RIGHT
    beq vertical
    lda player_x
    clc
    adc #BIRD_SPEED
    cmp #MAX_X + 1
    bcc store_x
    lda #MAX_X
store_x:
    sta player_x
vertical:
    lda pad
    and #BUTTON_UP
    beq :+
    lda player_y
    sec
    sbc #BIRD_SPEED
    cmp #MIN_Y
    bcs store_y
    lda #MIN_Y
    bne store_y
:   lda pad
    and #BUTTON_DOWN
    beq done
    lda player_y
    clc
    adc #BIRD_SPEED
    cmp #MAX_Y + 1
    bcc store_y
    lda #MAX_Y
store_y:
    sta player_y
done:
    rts
.endproc

; Ten points a second; the game ends when the minute is up.
.proc count_time
    dec timer_frames
    bne done
    lda #60
    sta timer_frames
    lda #1
    jsr add_tens
    dec time_left
    bne done
    set_src time_up_text
    jmp game_over
done:
    rts
.endproc

; Adds A x 10 points (A = 1-9); the score stops at 999999.
.proc add_tens
    ldx #SCORE_DIGITS - 2
digit:
    clc
    adc score, x
    cmp #10
    bcc store
    sbc #10
    sta score, x
    lda #1
    dex
    bpl digit
    ldx #SCORE_DIGITS - 1
    lda #9
:   sta score, x
    dex
    bpl :-
    rts
store:
    sta score, x
    rts
.endproc

; The game ends with the text at src shown over the scene.
.proc game_over
    lda src
    sta over_text
    lda src + 1
    sta over_text + 1
    lda #STATE_OVER
    sta state
    lda #180
    sta over_timer
    jmp scores_add_game
.endproc

time_up_text:   .byte "TIME UP", 0
game_over_text: .byte "GAME OVER", 0

; A thorn ball comes sooner the less time is left; a star every 45 frames.
.proc spawn_things
    dec spawn_timer
    bne stars
    lda time_left
    clc
    adc #20
    sta spawn_timer
    ldx #ENEMY_COUNT - 1
:   lda enemy_kind, x
    beq found
    dex
    bpl :-
    bmi stars
found:
    lda #248
    sta enemy_x, x
    jsr next_random
    sta enemy_phase, x
    and #$7F
    clc
    adc #44                     ; 44-171
    sta enemy_base, x
    sta enemy_y, x
    lda seed + 1
    and #1
    clc
    adc #1
    sta enemy_kind, x
    cmp #2                      ; waves stay clear of the display and the
    bne speed                   ; meadow
    lda enemy_base, x
    cmp #64
    bcs :+
    lda #64
:   cmp #148
    bcc :+
    lda #148
:   sta enemy_base, x
speed:
    lda seed + 1                ; 1 or 2 pixels a frame, one more at the end
    lsr a
    and #1
    clc
    adc #1
    ldy time_left
    cpy #20
    bcs :+
    adc #1
:   sta enemy_speed, x
stars:
    dec star_timer
    bne done
    lda #45
    sta star_timer
    ldx #STAR_COUNT - 1
:   lda star_on, x
    beq :+
    dex
    bpl :-
    rts
:   lda #1
    sta star_on, x
    lda #248
    sta star_x, x
    jsr next_random
    and #$7F
    clc
    adc #44
    sta star_y, x
done:
    rts
.endproc

; Moves the thorn balls (waves follow a sine), and while playing, a touch
; costs a life.
.proc move_enemies
    ldx #ENEMY_COUNT - 1
loop:
    lda enemy_kind, x
    beq next
    lda enemy_x, x
    sec
    sbc enemy_speed, x
    bcc remove                  ; off the left edge
    sta enemy_x, x
    lda enemy_kind, x
    cmp #2
    bne touch
    inc enemy_phase, x
    lda enemy_phase, x
    lsr a
    and #63
    tay
    lda enemy_base, x
    clc
    adc sine, y
    sta enemy_y, x
touch:
    lda state
    cmp #STATE_PLAY
    bne next
    lda invulnerable
    bne next
    lda enemy_x, x              ; closer than 8 pixels both ways
    clc
    adc #8
    sec
    sbc player_x
    cmp #16
    bcs next
    lda enemy_y, x
    clc
    adc #8
    sec
    sbc player_y
    cmp #16
    bcs next
    jsr bird_hit
remove:
    lda #0
    sta enemy_kind, x
next:
    dex
    bpl loop
    rts
.endproc

; Keeps X.
.proc bird_hit
    txa
    pha
    jsr start_crash
    lda #120
    sta invulnerable
    dec lives
    bne :+
    set_src game_over_text
    jsr game_over
:   pla
    tax
    rts
.endproc

.proc move_stars
    ldx #STAR_COUNT - 1
loop:
    lda star_on, x
    beq next
    dec star_x, x
    beq remove
    lda state
    cmp #STATE_PLAY
    bne next
    lda star_x, x               ; the star's centre near the bird's
    clc
    adc #6
    sec
    sbc player_x
    cmp #20
    bcs next
    lda star_y, x
    clc
    adc #6
    sec
    sbc player_y
    cmp #20
    bcs next
    txa
    pha
    lda #5                      ; 50 points
    jsr add_tens
    jsr start_chime
    pla
    tax
remove:
    lda #0
    sta star_on, x
next:
    dex
    bpl loop
    rts
.endproc

; The scene goes on without the bird being hit; then the title. The text
; takes the first sprites, so that all of it shows when the bird or a thorn
; ball shares its lines.
.proc over_frame
    lda #TEXT_PALETTE
    sta draw_attr
    lda #100
    sta draw_y
    ldy #0                      ; centred: 4 pixels a character to the left
    lda #128
:   sec
    sbc #4
    iny
    pha
    lda (over_text), y
    tax
    pla
    cpx #0
    bne :-
    sta draw_x
    jsr draw_text
    jsr move_enemies
    jsr move_stars
    jsr draw_bird
    jsr draw_enemies
    jsr draw_stars
    jsr queue_hud
    dec over_timer
    bne :+
    jmp enter_title
:   rts
.endproc

; 64 steps of a sine, 20 pixels high.
sine:
    .byte 0, 2, 4, 6, 8, 10, 11, 13, 14, 16, 17, 18, 19, 19, 20, 20
    .byte 20, 20, 20, 19, 19, 18, 17, 16, 14, 13, 11, 10, 8, 6, 4, 2
    .byte 0, <-2, <-4, <-6, <-8, <-10, <-11, <-13, <-14, <-16, <-17, <-18, <-19, <-19, <-20, <-20
    .byte <-20, <-20, <-20, <-19, <-19, <-18, <-17, <-16, <-14, <-13, <-11, <-10, <-8, <-6, <-4, <-2

.segment "VECTORS"
    .word nmi, reset, irq
