; MMC3 board test (mapper 4). Every byte of PRG bank n (8 KB) and of CHR
; bank n (1 KB) holds n; the program lives in the last PRG bank at $E000.
;
; Checks, in order (the failure code is the status byte):
;   1  PRG mode 0: R6 at $8000, R7 at $A000, the second-last bank at $C000,
;      wrapping
;   2  PRG mode 1: R6 at $C000, the second-last bank at $8000
;   3  CHR mode 0: 2 KB banks R0, R1 at $0000, $0800 (bit 0 ignored), 1 KB
;      banks R2-R5 at $1000-$1C00, through the PPU data port
;   4  CHR mode 1: the same banks with the halves swapped
;   5  mirroring: vertical and horizontal, through all four slots
;   6  save RAM write protection ($A001 = $C0), then writable again
;   7  scanline IRQ: taken once, 100 lines apart for latches 20 and 120, near
;      the expected time for latch 20
;   8  scanline IRQ: none after $E000, none with background display off
;
; Results through the status protocol at $6000 ($A001 = $80 gives the RAM):
; $80 while running, DE B0 61 at $6001, text at $6004, then 0 (passed) or
; the failure code; the text is also on row 2 of nametable page 0.
; Afterwards the picture scrolls, its CHR banks and mirroring change with the
; frame, and the scanline IRQ splits off an unscrolled bottom part at a line
; that moves.

BOARD_STATUS = 1

.include "cartridge.inc"

ines_header 8, 4, 4, 0  ; 128 KB PRG, 32 KB CHR, mapper 4, horizontal

.segment "BANKS"
bank_numbers 15, $2000

.segment "CHARS"
bank_numbers 32, $400

.segment "MARKER"
    .byte 15            ; bank 15's own number, at $E000

.macro set_bank register, value
    lda #register
    sta $8000
    lda #value
    sta $8001
.endmacro

.include "board_check.inc"

.segment "CODE"

reset:
    lda #$80
    sta $A001           ; save RAM on for the status protocol
    board_start
    print "MMC3 BOARD"
    jsr check_prg_mode0
    jsr check_prg_mode1
    jsr check_chr_mode0
    jsr check_chr_mode1
    jsr check_mirroring
    jsr check_write_protect
    jsr check_irq_latches
    jsr check_irq_none
    print " PASSED"
    lda #0
    sta code
    jmp finish

; Fails unless the byte at addr is value.
.macro expect_at failure, text, addr, value
    lda #value
    sta want
    lda addr
    sta got
    expect_byte failure, text
.endmacro

; 1: R6 and R7 through every bank; R6 = 16 + 3 is bank 3.
.proc check_prg_mode0
    lda #0
    sta $8000
    ldx #0
bank:
    stx want
    lda #6
    sta $8000
    stx $8001
    txa
    eor #$0F
    ldy #7
    sty $8000
    sta $8001
    lda $8000
    sta got
    expect_byte 1, "PRG R6 at $8000"
    lda want
    eor #$0F
    sta want
    lda $A000
    sta got
    expect_byte 1, "PRG R7 at $A000"
    expect_at 1, "PRG $C000", $C000, 14
    inx
    cpx #16
    jne bank
    set_bank 6, 16 + 3
    expect_at 1, "PRG R6 wrap", $8000, 3
    rts
.endproc

; 2: with bank_select bit 6, R6 is at $C000 and the second-last bank at $8000.
.proc check_prg_mode1
    set_bank $46, 5
    expect_at 2, "PRG R6 at $C000", $C000, 5
    expect_at 2, "PRG $8000", $8000, 14
    set_bank $47, 9
    expect_at 2, "PRG R7 at $A000", $A000, 9
    lda #$06
    sta $8000           ; back to mode 0
    expect_at 2, "PRG $C000 mode 0", $C000, 14
    rts
.endproc

; R0-R5 for both CHR checks: R0 = 7 and R1 = 20 are 2 KB banks 3 and 10.
chr_values:
    .byte 7, 20, 5, 31, 0, 17 + 32
; The 1 KB bank each slot shows in mode 0; mode 1 swaps the halves.
chr_mode0:
    .byte 6, 7, 20, 21, 5, 31, 0, 17

; Sets R0-R5 with the CHR mode bit in A.
set_chr_banks:
    sta first
    ldx #0
:   txa
    ora first
    sta $8000
    lda chr_values, x
    sta $8001
    inx
    cpx #6
    bne :-
    rts

; Compares slot i with chr_mode0[i XOR A] (A = 0 or 4).
.proc compare_chr
    sta first + 1
    lda #0
    sta index
slot:
    lda index
    eor first + 1
    tax
    lda chr_mode0, x
    sta want
    lda index
    asl a
    asl a
    ldx #$21
    jsr ppu_read
    sta got
    expect_byte 3, "CHR slot"
    inc index
    lda index
    cmp #8
    bne slot
    rts
.endproc

check_chr_mode0:
    lda #$00
    jsr set_chr_banks
    lda #0
    jmp compare_chr

; 4: the failure code of compare_chr is 3 for both modes.
check_chr_mode1:
    lda #$80
    jsr set_chr_banks
    lda #4
    jsr compare_chr
    lda #$00
    sta $8000
    rts

; 5: page 0 holds $B0 and page 1 $B1 at offset $15.
.proc check_mirroring
    lda #0
    sta $A000           ; vertical
    lda #$20
    ldx #$15
    ldy #$B0
    jsr ppu_write
    lda #$24
    ldx #$15
    ldy #$B1
    jsr ppu_write
    lda #$B0
    sta want
    lda #$28
    ldx #$15
    jsr ppu_read
    sta got
    expect_byte 5, "vertical $2800"
    lda #$B1
    sta want
    lda #$2C
    ldx #$15
    jsr ppu_read
    sta got
    expect_byte 5, "vertical $2C00"
    lda #1
    sta $A000           ; horizontal
    lda #$B0
    sta want
    lda #$24
    ldx #$15
    jsr ppu_read
    sta got
    expect_byte 5, "horizontal $2400"
    lda #$B1
    sta want
    lda #$28
    ldx #$15
    jsr ppu_read
    sta got
    expect_byte 5, "horizontal $2800"
    lda #$2C
    ldx #$15
    jsr ppu_read
    sta got
    expect_byte 5, "horizontal $2C00"
    rts
.endproc

; 6: $C0 keeps the RAM readable but not writable.
.proc check_write_protect
    lda #$5A
    sta $7000
    lda #$C0
    sta $A001
    lda #$A5
    sta $7000
    expect_at 6, "write-protected RAM", $7000, $5A
    lda #$80
    sta $A001
    lda #$A5
    sta $7000
    expect_at 6, "writable RAM", $7000, $A5
    rts
.endproc

; Measures one frame: after the next NMI the counter gets latch A and is
; reloaded, the IRQ enabled, and the loop counts up to the following NMI.
; The IRQ handler acknowledges and disables the IRQ.
measure_latch:
    measure_start
    sta $C000
    sta $C001
    sta $E001
    jmp count_until_nmi

; 7: the counter is reloaded by the pre-render line's clock at dot 268 and
; reaches 0 after latch more lines; the loop starts about 140 CPU clocks
; after the NMI.
set_passes latch20_passes, 20 * 341 + 7088 + 3 - 420
set_passes lines100_passes, 100 * 341

.proc check_irq_latches
    lda #$80
    sta $2000           ; NMI on
    lda #$08
    sta $2001           ; background display on: the counter runs
    cli
    lda #20
    jsr measure_latch
    lda #1
    sta want
    expect_irq_hits 7, "IRQs for latch 20"
    keep_first_count
    set_window latch20_passes - 24, latch20_passes + 24
    expect_range 7, "latch 20 count", first
    lda #120
    jsr measure_latch
    expect_irq_hits 7, "IRQs for latch 120"
    count_since_first
    set_window lines100_passes - 12, lines100_passes + 12
    expect_range 7, "latches 20-120 count", second
    rts
.endproc

; 8: $E000 right after arming; then background display off for a frame.
.proc check_irq_none
    lda #0
    sta want
    jsr wait_nmi
    lda #0
    sta irq_hits
    lda #30
    sta $C000
    sta $C001
    sta $E001
    sta $E000
    jsr count_until_nmi
    expect_irq_hits 8, "IRQs after $E000"
    lda #0
    sta $2001
    lda #30
    jsr measure_latch
    expect_irq_hits 8, "IRQs with display off"
    sei
    sta $E000
    rts
.endproc

; The moving picture: pages 0 and 1 filled with counting tiles, BG patterns
; at $1000 (R2-R5). Rendering is off.
board_picture:
    lda #0
    sta $A000           ; vertical
    lda #$20
    ldx #0
    ldy #$00
    jsr fill_page
    lda #$24
    ldx #$80
    ldy #$AA
    jsr fill_page
    jmp load_palette

; Once per frame in vertical blank: banks, mirroring, scroll and the split.
board_frame:
    lda frame
    lsr a
    lsr a
    lsr a
    and #7
    tay
    chr_r2_to_r5
    lda frame
    and #$20            ; horizontal mirroring every other 32 frames
    lsr a
    lsr a
    lsr a
    lsr a
    lsr a
    sta $A000
    prg_r6_by_frame
    scroll_by_frame
    lda frame
    and #63
    clc
    adc #64
    sta $C000
    sta $C001
    sta $E001
    show_picture
    rts

; The split: the lines below show other CHR banks and no horizontal scroll.
.proc irq
    pha
    txa
    pha
    sta $E000           ; acknowledge, and no more this frame
    lda display
    beq check
    ldx #2
bank:
    stx $8000
    txa
    clc
    adc #22
    sta $8001
    inx
    cpx #6
    bne bank
    scroll_home
check:
    record_irq
    pla
    tax
    pla
    rti
.endproc

.segment "VECTORS"
    .word nmi, reset, irq
