; Mapper 156 board test. Every byte of PRG bank n (16 KB) and of CHR bank n
; (1 KB) holds n; the program lives in the last 16 KB, fixed at $C000.
;
; Checks, in order (the failure code is the status byte):
;   1  16 KB banks at $8000 through $C010, wrapping; $C000 stays the last bank
;   2  the eight 1 KB CHR banks: $C000-$C003 for $0000-$0C00, $C008-$C00B for
;      $1000-$1C00, through the PPU data port
;   3  writes of 0 to the addresses between and after the registers
;      ($C004-$C007, $C00C-$C00F, $C011-$C013, $C018, $8000) change no bank
;   4  one nametable: a byte written through any slot reads back through all
;   5  save RAM at $6000-$7FFF keeps what is written
;
; Results through the status protocol at $6000: $80 while running, DE B0 61
; at $6001, text at $6004, then 0 (passed) or the failure code; the text is
; also on row 2 of the nametable. Afterwards the picture scrolls and its CHR
; and PRG banks change with the frame.

BOARD_STATUS = 1

.include "cartridge.inc"

ines_header 8, 4, 156, 0 ; 128 KB PRG, 32 KB CHR, mapper 156

.segment "BANKS"
bank_numbers 7, $4000

.segment "CHARS"
bank_numbers 32, $400

.segment "MARKER"
    .byte 7             ; bank 7's own number, at $C000

.include "board_check.inc"

.segment "CODE"

reset:
    board_start
    print "MAPPER 156 BOARD"
    jsr check_prg
    jsr check_chr
    jsr check_mirrors
    jsr check_nametable
    jsr check_save_ram
    print " PASSED"
    lda #0
    sta code
    jmp finish

; 1: every bank at $8000 (first and last byte of the data banks); bank
; 8 + 5 is bank 5.
.proc check_prg
    ldx #0
bank:
    stx want
    stx $C010
    lda $8000
    sta got
    expect_byte 1, "PRG $8000"
    lda $BFFF
    sta got
    expect_byte 1, "PRG $BFFF"
    ldx want
    inx
    cpx #7
    jne bank
    lda #7
    sta want
    sta $C010
    lda $8000
    sta got
    expect_byte 1, "PRG $8000 last bank"
    lda #8 + 5
    sta $C010
    lda #5
    sta want
    lda $8000
    sta got
    expect_byte 1, "PRG $8000 wrap"
    lda #7
    sta want
    lda $C000
    sta got
    expect_byte 1, "PRG $C000"
    rts
.endproc

.segment "RODATA"
chr_registers:
    .byte $00, $01, $02, $03, $08, $09, $0A, $0B
chr_values:
    .byte 9, 30, 1, 22, 14, 5, 27, 16 + 32  ; the last wraps to 16

.segment "CODE"

; Sets the eight slots from chr_values.
set_chr:
    ldx #0
:   ldy chr_registers, x
    lda chr_values, x
    sta $C000, y
    inx
    cpx #8
    bne :-
    rts

; Compares slot i with chr_values[i], failure code (2 or 3) in A.
.proc compare_chr
    sta first
    lda #0
    sta index
slot:
    ldx index
    lda chr_values, x
    and #31
    sta want
    txa
    asl a
    asl a
    ldx #$33
    jsr ppu_read
    sta got
    cmp want
    bne failed
    inc index
    lda index
    cmp #8
    bne slot
    rts
failed:
    lda first
    cmp #3
    beq mirror
    fail_byte 2, "CHR slot"
mirror:
    fail_byte 3, "CHR slot after a mirror write"
.endproc

check_chr:
    jsr set_chr
    lda #2
    jmp compare_chr

; 3: PRG bank 5 and the CHR banks above, then the writes between and after
; the registers.
mirror_addresses:
    .byte $04, $05, $06, $07, $0C, $0D, $0E, $0F, $11, $12, $13, $18

.proc check_mirrors
    lda #5
    sta $C010
    ldx #0
    lda #0
write:
    ldy mirror_addresses, x
    sta $C000, y
    inx
    cpx #12
    bne write
    sta $8000
    lda #5
    sta want
    lda $8000
    sta got
    expect_byte 3, "PRG after a mirror write"
    lda #3
    jmp compare_chr
.endproc

; 4: $C5 at offset $15 through slot 0, $C6 at $16 through slot 3.
.proc check_nametable
    lda #$20
    ldx #$15
    ldy #$C5
    jsr ppu_write
    lda #$2C
    ldx #$16
    ldy #$C6
    jsr ppu_write
    lda #0
    sta index
slot:
    lda #$C5
    sta want
    lda index
    asl a
    asl a
    ora #$20
    pha
    ldx #$15
    jsr ppu_read
    sta got
    expect_byte 4, "nametable slot offset $15"
    lda #$C6
    sta want
    pla
    ldx #$16
    jsr ppu_read
    sta got
    expect_byte 4, "nametable slot offset $16"
    inc index
    lda index
    cmp #4
    jne slot
    rts
.endproc

; 5: a pattern through $7000-$70FF and the last byte of the RAM.
.proc check_save_ram
    ldx #0
fill:
    txa
    eor #$3C
    sta $7000, x
    inx
    bne fill
    lda #$A7
    sta $7FFF
check:
    txa
    eor #$3C
    sta want
    lda $7000, x
    sta got
    expect_byte 5, "save RAM"
    inx
    bne check
    lda #$A7
    sta want
    lda $7FFF
    sta got
    expect_byte 5, "save RAM at $7FFF"
    rts
.endproc

; The moving picture: one nametable of counting tiles, BG patterns at
; $1000. Rendering is off.
board_picture:
    lda #$20
    ldx #0
    ldy #$E4
    jsr fill_page
    jmp load_palette

; Once per frame in vertical blank: CHR banks for the background, the PRG
; bank at $8000 and the scroll.
board_frame:
    lda frame
    lsr a
    lsr a
    and #15
    tax
    .repeat 4, I
    stx $C008 + I
    inx
    .endrepeat
    lda frame
    and #7
    sta $C010
    lda $8000
    sta prg_seen
    bit $2002
    lda frame
    sta $2005
    lsr a
    sta $2005
    show_picture
    rts

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
