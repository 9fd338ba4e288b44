; Mapper 18 (Jaleco SS88006) board test: 256 KB PRG, 256 KB CHR ROM. Every
; bank register is written a nibble at a time (low nibble first): PRG at
; $8000/$8001, $8002/$8003, $9000/$9001 for $8000, $A000, $C000 ($E000 fixed
; on the last bank, where the program lives); CHR 0-7 at $A000-$D003, two
; registers each; $F002 mirroring (0 horizontal, 1 vertical, 2 and 3 one
; page). The rows step every nibble of every register; then the RAM's
; enable and write-protect bits, and the counter: reload value in $E000-$E003,
; $F000 reload, $F001 bit 0 counting and bits 1-3 the width, IRQ when the
; counted bits wrap from 0, timed for each width. See latch_board.inc for
; the rows and the report. Afterwards the counter keeps running and its
; IRQs are counted, so that snapshots carry it.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 18 BOARD"
EXTRA_CHECKS = 1
BOARD_IRQ = 1

.include "latch_board.inc"
.include "board_script.inc"

board_roms 16, 32, 18, 0, 31

.segment "ZEROPAGE"
width:  .res 1          ; $F001 value of the next measure

.segment "RODATA"

home:
none:   writes_end

; PRG register i (0-2) = value v, both nibbles.
.macro prg18 i, v
.if (i) = 2
    wr $9000, (v) & $0F
    wr $9001, (v) >> 4
.else
    wr $8000 + 2 * (i), (v) & $0F
    wr $8001 + 2 * (i), (v) >> 4
.endif
.endmacro
; CHR register i (0-7): its low nibble, its high nibble, both.
.macro chr18_low i, n
    wr $A000 + ((i) >> 1) * $1000 + ((i) & 1) * 2, n
.endmacro
.macro chr18_high i, n
    wr $A001 + ((i) >> 1) * $1000 + ((i) & 1) * 2, n
.endmacro
.macro chr18 i, v
    chr18_low i, (v) & $0F
    chr18_high i, (v) >> 4
.endmacro

p0:     prg18 0, $05
        writes_end
p1:     prg18 0, $1A
        writes_end
p2:     prg18 1, $13
        writes_end
p3:     prg18 2, $0C
        writes_end
mirror: wr $8FFC, 2     ; address & $F003 decodes
        wr $8FFD, 1
        writes_end
top:    prg18 0, $3F    ; the high nibble's bits above the ROM wrap
        writes_end
chr_lo: .repeat 8, I
        chr18_low I, 15 - I
        .endrepeat
        writes_end
chr_hi: .repeat 8, I
        chr18_high I, 8 + I
        .endrepeat
        writes_end
one_write nv, $F002, 1
one_write n0, $F002, 2
one_write n1, $FFFE, 3
one_write nh, $F002, 0

rows:
    run_row none, ROW_TAG, 0, 0, 0, 31, ANY, NT_H
    row none, ROW_CHECK
    .byte 0, 0, 0, 31
    .res 8, 0
    nt_horizontal
    run_row p0, ROW_CHECK, 5, 0, 0, 31, ANY, NT_H
    run_row p1, ROW_CHECK, 26, 0, 0, 31, ANY, NT_H
    run_row p2, ROW_CHECK, 26, 19, 0, 31, ANY, NT_H
    run_row p3, ROW_CHECK, 26, 19, 12, 31, ANY, NT_H
    run_row mirror, ROW_CHECK, 18, 19, 12, 31, ANY, NT_H
    run_row top, ROW_CHECK, 31, 19, 12, 31, ANY, NT_H
    row chr_lo, ROW_CHECK
    .byte 31, 19, 12, 31, 15, 14, 13, 12, 11, 10, 9, 8
    nt_horizontal
    row chr_hi, ROW_CHECK
    .byte 31, 19, 12, 31, $8F, $9E, $AD, $BC, $CB, $DA, $E9, $F8
    nt_horizontal
    row nv, ROW_CHECK
    .byte 31, 19, 12, 31, $8F, $9E, $AD, $BC, $CB, $DA, $E9, $F8
    nt_vertical
    row n0, ROW_CHECK
    .byte 31, 19, 12, 31, $8F, $9E, $AD, $BC, $CB, $DA, $E9, $F8
    nt_page 0
    row n1, ROW_CHECK
    .byte 31, 19, 12, 31, $8F, $9E, $AD, $BC, $CB, $DA, $E9, $F8
    nt_page 1
    row nh, ROW_CHECK
    .byte 31, 19, 12, 31, $8F, $9E, $AD, $BC, $CB, $DA, $E9, $F8
    nt_horizontal
rows_end:

k0:     chr18 0, $20
        chr18 1, $21
        writes_end
k1:     chr18 2, $40
        chr18 3, $41
        writes_end
k2:     prg18 1, 7
        writes_end
k3:     prg18 2, 9
        writes_end
frames:
    .word p0, k0, p2, k1, nv, k2, p3, k3, nh, k0, p1, k1, p2, k2, mirror, k3
page_lists:
chr_fills:
    .word 0

.segment "CODE"

ram_checks:
    s_check $40, "RAM on"
    s_write $9002, 3
    s_write $6000, $5A
    s_write $7FFF, $A5
    s_read $6000, $5A
    s_read $7FFF, $A5
    s_check $41, "RAM write-protected"
    s_write $9002, 1
    s_write $6000, $33
    s_read $6000, $5A
    s_check $42, "RAM off"
    s_write $9002, 0
    s_read $6000, $60
    s_write $9002, 3
    s_read $6000, $5A
    s_check $43, "IRQ, 16 bits"
    s_call irq_16
    s_check $44, "IRQ, 12 bits"
    s_call irq_12
    s_check $45, "IRQ, 8 bits"
    s_call irq_8
    s_check $46, "IRQ, 4 bits"
    s_call irq_4
    s_check $47, "IRQ stopped"
    s_call irq_stopped
    s_end

extra_checks:
    run ram_checks
    ; The counter runs on for the moving picture: 16 bits from $FFFF.
    lda #$01
    sta width
    sta $F001
    rts

; After the next NMI: the reload value A (low) X (high) in its four
; nibbles, reloaded, then counting with the width (the arming write).
measure:
    measure_start
    pha
    and #$0F
    sta $E000
    pla
    lsr a
    lsr a
    lsr a
    lsr a
    sta $E001
    txa
    and #$0F
    sta $E002
    txa
    lsr a
    lsr a
    lsr a
    lsr a
    sta $E003
    sta $F000
    lda width
    sta $F001
    jmp count_until_nmi

.proc irq_16
    lda #$01
    sta width
    check_timer_irqs $43, 1
.endproc

; One measure with the reload value lo/hi and width w; the IRQ comes clocks
; + 1 after the arming write.
.macro width_check failure, w, lo, hi, clocks
    lda #$80
    sta $2000
    cli
    lda #w
    sta width
    lda #lo
    ldx #hi
    jsr measure
    lda #1
    sta want
    expect_irq_hits failure, "IRQs"
    set_irq_window (clocks) + 1
    expect_range failure, "count", irq_count
    rts
.endmacro

.proc irq_12
    width_check $44, $03, $E8, $FB, $BE8 ; the upper nibble does not count
.endproc
.proc irq_8
    width_check $45, $05, $C8, $12, $C8
.endproc
.proc irq_4
    width_check $46, $09, $FF, $FF, $F
.endproc

.proc irq_stopped
    lda #$80
    sta $2000
    cli
    lda #$00
    sta width
    lda #$10
    ldx #$00
    jsr measure
    lda #0
    sta want
    expect_irq_hits $47, "IRQs"
    rts
.endproc

; Counts the IRQ and acknowledges it: while checking, $F001 = 0 also stops
; the counter; afterwards the counter goes on.
irq:
    pha
    lda display
    beq stop
    lda #$01
    sta $F001
    jmp counted
stop:
    lda #0
    sta $F001
counted:
    record_irq
    pla
    rti
