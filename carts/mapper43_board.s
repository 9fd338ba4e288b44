; Mapper 43 (TONY-I / YS-612, the Super Mario Bros. 2 conversion) board
; test, for the unlicensed boards: 80 KB PRG, 8 KB CHR ROM, horizontal
; mirroring wired. Fixed 8 KB banks: 1 at $8000, 0 at $A000, the last (9) at
; $E000, where the program lives, 2 at $6000, and the second 4 KB of bank 8
; at $5000. $4022 (mirrored where address bits 15-12 and 8-0 say so) picks
; the bank at $C000 through the board's table 4, 3, 4, 4, 4, 7, 5, 6. $4122
; and $8122 bit 0: count 4096 CPU clocks, then hold the IRQ until the bit is
; cleared. See latch_board.inc for the rows; the low windows and the IRQ
; are checked after them.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 43 BOARD"
EXTRA_CHECKS = 1
BOARD_IRQ = 1

.include "latch_board.inc"
.include "board_script.inc"

board_roms 5, 1, 43, 0, 9

.segment "RODATA"

home:
none:   writes_end
one_write s0, $4022, 0
one_write s1, $4022, 1
one_write s2, $4022, 2
one_write s3, $4022, 3
one_write s4, $4022, 4
one_write s5, $4022, 5
one_write s6, $4022, 6
one_write s7, $4022, 7
one_write high, $4022, $FD
one_write mirror, $4E22, 6
one_write other, $5022, 1

rows:
    run_row none, ROW_TAG, 1, 0, 4, 9, ANY, NT_H
    run_row none, ROW_CHECK, 1, 0, 4, 9, 0, NT_H
    run_row s1, ROW_CHECK, 1, 0, 3, 9, 0, NT_H
    run_row s0, ROW_CHECK, 1, 0, 4, 9, 0, NT_H
    run_row s5, ROW_CHECK, 1, 0, 7, 9, 0, NT_H
    run_row s2, ROW_CHECK, 1, 0, 4, 9, 0, NT_H
    run_row s6, ROW_CHECK, 1, 0, 5, 9, 0, NT_H
    run_row s3, ROW_CHECK, 1, 0, 4, 9, 0, NT_H
    run_row s7, ROW_CHECK, 1, 0, 6, 9, 0, NT_H
    run_row s4, ROW_CHECK, 1, 0, 4, 9, 0, NT_H
    run_row high, ROW_CHECK, 1, 0, 7, 9, 0, NT_H
    run_row mirror, ROW_CHECK, 1, 0, 5, 9, 0, NT_H
    run_row other, ROW_CHECK, 1, 0, 5, 9, 0, NT_H
rows_end:

frames:
    .word s1, s5, s6, s7, s5, s1, s7, s6, s1, s6, s5, s7, s6, s1, s7, s5
page_lists:
chr_fills:
    .word 0

.segment "CODE"

windows:
    s_check $40, "$6000 bank 2"
    s_read $6000, 2
    s_read $7FFF, 2
    s_check $41, "$5000 bank 8"
    s_read $5000, 8
    s_read $5FFF, 8
    s_check $42, "IRQ"
    s_call irq_timing
    s_end

extra_checks:
    run windows
    rts

; After the next NMI: the counter enabled through the register at `reg`,
; then the loop counts until the following NMI.
.macro measure_at reg
    measure_start
    lda #1
    sta reg
    jmp count_until_nmi
.endmacro
measure_4122:
    measure_at $4122
measure_8122:
    measure_at $8122
; Enabled and at once disabled: no IRQ.
measure_off:
    measure_start
    lda #1
    sta $4122
    lda #0
    sta $4122
    jmp count_until_nmi

.proc irq_timing
    lda #$80
    sta $2000
    cli
    jsr measure_4122
    lda #1
    sta want
    expect_irq_hits $43, "IRQs at $4122"
    set_irq_window 4096
    expect_range $43, "count at $4122", irq_count
    jsr measure_8122
    expect_irq_hits $44, "IRQs at $8122"
    expect_range $44, "count at $8122", irq_count
    jsr measure_off
    lda #0
    sta want
    expect_irq_hits $45, "IRQs after disabling"
    sei
    lda #0
    sta $2000
    rts
.endproc

; Counts the IRQ and clears the enable bit, which also takes the IRQ back.
irq:
    pha
    record_irq
    lda #0
    sta $4122
    pla
    rti
