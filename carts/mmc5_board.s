; MMC5 board test (mapper 5) for the board as this emulator builds it: a
; 16 KB bank at $8000 ($5115), 8 KB banks at $C000 ($5116) and $E000
; ($5117), eight 1 KB CHR banks ($5120-$5123, $5128-$512B), any nametable
; RAM page in any slot ($5105) and the line IRQ ($5203/$5204). Every byte of
; PRG bank n (8 KB) and of CHR bank n (1 KB) holds n; the program lives in the
; last PRG bank, where the power-on registers put $C000 and $E000.
;
; Checks, in order (the failure code):
;   1  16 KB banks at $8000, bit 0 of $5115 ignored, wrapping
;   2  8 KB banks at $C000
;   3  8 KB banks at $E000, switched from RAM
;   4  the eight 1 KB CHR banks, through the PPU data port
;   5  four nametable pages: written through one layout, read through others
;   6  line IRQ: taken once, 100 lines apart for lines 20 and 120, near the
;      expected time for line 20, and on the same line next frame when only
;      $5204 is written again
;   7  line IRQ: none for line 0, line 240, or with $5204 bit 7 clear
;
; The board has no RAM at $6000, so the result is only on screen: row 2 of
; nametable page 0 reads "MMC5 BOARD PASSED" or "MMC5 BOARD FAILED #n ...".
; Afterwards the picture scrolls, its CHR banks and nametable layout change
; with the frame, and the line IRQ splits it at a line that moves every 8
; frames ($5203 is written only then; the handler turns the IRQ off and the
; NMI turns it on again).

BOARD_STATUS = 0

.include "cartridge.inc"

ines_header 8, 4, 5, 0  ; 128 KB PRG, 32 KB CHR, mapper 5

.segment "BANKS"
bank_numbers 15, $2000

.segment "CHARS"
bank_numbers 32, $400

.segment "MARKER"
    .byte 15            ; bank 15's own number, at $E000

.include "board_check.inc"

.segment "BSS"
ram_code:   .res 32

.segment "CODE"

reset:
    board_start
    lda #2
    sta $5100           ; PRG mode 2 and CHR mode 3: the layout this board has
    lda #3
    sta $5101
    print "MMC5 BOARD"
    jsr check_prg_8000
    jsr check_prg_c000
    jsr check_prg_e000
    jsr check_chr
    jsr check_nametables
    jsr check_irq_lines
    jsr check_irq_none
    print " PASSED"
    lda #0
    sta code
    jmp finish

; 1: $5115 = 2k and 2k + 1 both show 8 KB banks 2k, 2k + 1; 16 KB bank 9 of 8
; is bank 1.
.proc check_prg_8000
    ldx #0
bank:
    txa
    asl a
    sta want
    ora #$80            ; ROM, as the console wants it
    sta $5115
    lda $8000
    sta got
    expect_byte 1, "PRG $8000"
    lda want
    ora #$81
    sta $5115
    inc want
    lda $A000
    sta got
    expect_byte 1, "PRG $A000"
    inx
    cpx #8
    jne bank
    lda #$80 | (9 * 2)
    sta $5115
    lda #2
    sta want
    lda $8000
    sta got
    expect_byte 1, "PRG $8000 wrap"
    rts
.endproc

; 2: every bank at $C000; the program's bank goes back there.
.proc check_prg_c000
    ldx #0
bank:
    stx want
    txa
    ora #$80
    sta $5116
    lda $C000
    sta got
    expect_byte 2, "PRG $C000"
    inx
    cpx #16
    bne bank
    rts
.endproc

; 3: the switch of $E000 runs from RAM; X = bank, result in A.
e000_probe:
    stx $5117
    lda $E000
    ldy #$8F
    sty $5117
    rts
e000_probe_end:

.proc check_prg_e000
    copy_to_ram e000_probe, e000_probe_end, ram_code
    ldx #0
bank:
    stx want
    txa
    ora #$80
    tax
    jsr ram_code
    sta got
    expect_byte 3, "PRG $E000"
    ldx want
    inx
    cpx #15
    bne bank
    rts
.endproc

; 4: slot i gets bank chr_values[i]; then all are read back.
chr_registers:
    .byte $20, $21, $22, $23, $28, $29, $2A, $2B
chr_values:
    .byte 5, 17, 31, 2, 9, 30, 0, 23 + 32  ; the last wraps to 23

.proc check_chr
    ldx #0
set:
    ldy chr_registers, x
    lda chr_values, x
    sta $5100, y
    inx
    cpx #8
    bne set
    lda #0
    sta index
check:
    ldx index
    lda chr_values, x
    and #31
    sta want
    txa
    asl a
    asl a               ; slot i is at PPU $0400 * i
    ldx #$10
    jsr ppu_read
    sta got
    expect_byte 4, "CHR slot"
    inc index
    lda index
    cmp #8
    bne check
    rts
.endproc

; 5: with slots on pages 0-3 ($E4), page p gets $A0 + p at offset $15; each
; layout below must show in slot s the page its bits name.
layouts:
    .byte $1B, $4E, $AA, $FF, $00, $E4, $39

.proc check_nametables
    lda #$E4
    sta $5105
    ldx #0
write:
    stx index
    txa
    ora #$A0
    tay
    txa
    asl a
    asl a
    ora #$20
    ldx #$15
    jsr ppu_write
    ldx index
    inx
    cpx #4
    bne write
    lda #0
    sta index
layout:
    ldx index
    lda layouts, x
    sta $5105
    sta second          ; two bits per slot, slot 0 lowest
    lda #0
    sta first           ; slot
slot:
    lda second
    and #3
    ora #$A0
    sta want
    lda first
    asl a
    asl a
    ora #$20
    ldx #$15
    jsr ppu_read
    sta got
    expect_byte 5, "nametable page"
    lsr second
    lsr second
    inc first
    lda first
    cmp #4
    bne slot
    inc index
    lda index
    cmp #7
    jne layout
    lda #$E4
    sta $5105
    rts
.endproc

; Measures one frame: after the next NMI the line IRQ is armed for line A
; (or, with the carry set, only re-enabled), then the loop counts up to the
; following NMI. The IRQ handler turns the IRQ off again.
measure_line:
    pha
    php
    jsr wait_nmi
    lda #0
    sta irq_hits
    plp
    pla
    bcs :+
    sta $5203
:   lda #$80
    sta $5204
    jmp count_until_nmi

; 6: lines 20 and 120, then 120 again without writing $5203. From the NMI at
; the start of vertical blank to dot 128 of line 20, less about 140 CPU clocks
; before the loop starts; then 100 lines.
set_passes line20_passes, 20 * 341 + 7289 - 420
set_passes lines100_passes, 100 * 341

.proc check_irq_lines
    lda #$80
    sta $2000           ; NMI on
    lda #$08
    sta $2001           ; background display on, as the console needs
    cli
    lda #20
    clc
    jsr measure_line
    lda #1
    sta want
    expect_irq_hits 6, "IRQs at line 20"
    keep_first_count
    set_window line20_passes - 24, line20_passes + 24
    expect_range 6, "line 20 count", first
    lda #120
    clc
    jsr measure_line
    expect_irq_hits 6, "IRQs at line 120"
    count_since_first
    set_window lines100_passes - 12, lines100_passes + 12
    expect_range 6, "lines 20-120 count", second
    keep_first_count
    sec
    jsr measure_line    ; $5203 stays 120
    expect_irq_hits 6, "IRQs at line 120 again"
    count_since_first
    ; the same count within a few passes either way
    lda second
    clc
    adc #4
    sta second
    lda second + 1
    adc #0
    sta second + 1
    set_window 0, 8
    expect_range 6, "line 120 next frame", second
    rts
.endproc

; 7: no IRQ for line 0, for line 240, or with the enable bit clear.
.proc check_irq_none
    lda #0
    sta want
    lda #0
    clc
    jsr measure_line
    expect_irq_hits 7, "IRQs for line 0"
    lda #240
    clc
    jsr measure_line
    expect_irq_hits 7, "IRQs for line 240"
    jsr wait_nmi
    lda #100
    sta $5203
    lda #$00
    sta $5204
    jsr count_until_nmi
    expect_irq_hits 7, "IRQs with $5204 = 0"
    sei
    lda #0
    sta $2001
    rts
.endproc

; The moving picture: pages 0-3 filled with counting tiles, BG patterns at
; $1000. Rendering is off.
board_picture:
    lda #$E4
    sta $5105
    lda #$20
    ldx #0
    ldy #$00
    jsr fill_page
    lda #$24
    ldx #$40
    ldy #$55
    jsr fill_page
    lda #$28
    ldx #$80
    ldy #$AA
    jsr fill_page
    lda #$2C
    ldx #$C0
    ldy #$FF
    jsr fill_page
    jmp load_palette

; Once per frame in vertical blank: banks, layout, scroll and the split.
board_frame:
    lda frame
    lsr a
    lsr a
    lsr a
    and #7
    tax
    .repeat 4, I
    stx $5128 + I
    inx
    .endrepeat
    lda frame
    and #$20            ; pages 2 and 3 on top every other 32 frames
    beq :+
    lda #$4E
    bne :++
:   lda #$E4
:   sta $5105
    lda frame
    and #$0E
    ora #$80
    sta $5115
    lda $8000
    sta prg_seen
    scroll_by_frame
    lda frame
    and #7
    bne :+              ; the line stays from frame to frame
    lda frame
    and #63
    clc
    adc #64
    sta $5203
:   lda #$80
    sta $5204
    show_picture
    rts

; The split: the lines below show other CHR banks and no horizontal scroll.
.proc irq
    pha
    txa
    pha
    lda display
    beq check
    ldx #24
    .repeat 4, I
    stx $5128 + I
    inx
    .endrepeat
    scroll_home
check:
    record_irq
    lda #0
    sta $5204           ; the line stays asserted until the IRQ is disabled
    pla
    tax
    pla
    rti
.endproc

.segment "VECTORS"
    .word nmi, reset, irq
