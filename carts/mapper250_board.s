; Mapper 250 (Nitra) board test: 256 KB PRG, 256 KB CHR ROM, an MMC3 whose
; registers are written through the address alone: A10 is the register's
; A0 and A0-A7 the value, whatever is written. The rows set every bank
; register and the modes that way (and show that the written value does
; nothing); then the counter's latch, reload and enable, and a scanline IRQ
; timed. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 250 BOARD"
EXTRA_CHECKS = 1
BOARD_IRQ = 1

.include "latch_board.inc"
.include "board_script.inc"

board_roms 16, 32, 250, 1, 31

; MMC3 register address reg_at (A0 picks its even or odd one) = v, through
; the address.
.macro mw reg_at, v
    wr ((reg_at) & $E000) | (((reg_at) & 1) << 10) | (v), $5A
.endmacro
.macro r reg, v
    mw $8000, reg
    mw $8001, v
.endmacro

.segment "RODATA"

home:
none:   writes_end
prg:    r 6, 5
        r 7, 9
        writes_end
prg_mode: mw $8000, $40
        writes_end
chr:    r 0, 20
        r 1, 40
        r 2, 7
        r 3, 100
        r 4, 200
        r 5, 255
        writes_end
chr_mode: mw $8000, $80
        writes_end
vert:   mw $A000, 0
        writes_end
hor:    mw $A000, 1
        writes_end

rows:
    run_row none, ROW_TAG, 0, 1, 30, 31, ANY, NT_V
    row none, ROW_CHECK
    .byte 0, 1, 30, 31, 0, 1, 2, 3, 4, 5, 6, 7
    nt_vertical
    row prg, ROW_CHECK
    .byte 5, 9, 30, 31, 0, 1, 2, 3, 4, 5, 6, 7
    nt_vertical
    row prg_mode, ROW_CHECK
    .byte 30, 9, 5, 31, 0, 1, 2, 3, 4, 5, 6, 7
    nt_vertical
    row chr, ROW_CHECK
    .byte 5, 9, 30, 31, 20, 21, 40, 41, 7, 100, 200, 255
    nt_vertical
    row chr_mode, ROW_CHECK
    .byte 5, 9, 30, 31, 7, 100, 200, 255, 20, 21, 40, 41
    nt_vertical
    row hor, ROW_CHECK
    .byte 5, 9, 30, 31, 7, 100, 200, 255, 20, 21, 40, 41
    nt_horizontal
    row vert, ROW_CHECK
    .byte 5, 9, 30, 31, 7, 100, 200, 255, 20, 21, 40, 41
    nt_vertical
rows_end:

k0:     r 2, 50
        writes_end
k1:     r 2, 60
        writes_end
frames:
    .word prg, k0, chr, k1, hor, k0, chr_mode, k1, vert, k0, prg_mode, k1, chr, k0, prg, k1
page_lists:
chr_fills:
    .word 0

.segment "CODE"

irq_checks:
    s_check $40, "scanline IRQ, latch 20"
    s_call irq_20
    s_check $41, "scanline IRQ, latch 120"
    s_call irq_120
    s_end

extra_checks:
    run irq_checks
    rts

; After the next NMI: the latch X through $C000 + X, the reload ($C001
; through $C400), the IRQ on ($E001 through $E400).
measure:
    measure_start
    sta $C000, x
    sta $C400
    sta $E400
    jmp count_until_nmi

.macro line_check failure, n
    lda #$80
    sta $2000
    lda #$08
    sta $2001           ; background shown: the counter runs
    cli
    ldx #n
    jsr measure
    lda #0
    sta $2001
    sei
    lda #1
    sta want
    expect_irq_hits failure, "IRQs"
    set_line_window n
    expect_range failure, "count", irq_count
    rts
.endmacro
.proc irq_20
    line_check $40, 20
.endproc
.proc irq_120
    line_check $41, 120
.endproc

; Counts the IRQ and acknowledges it ($E000 through $E000).
irq:
    pha
    sta $E000
    record_irq
    pla
    rti
