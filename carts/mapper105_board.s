; Mapper 105 (NES-EVENT) board test: 256 KB PRG, 8 KB CHR RAM, an MMC1 whose
; CHR register 0 drives the board: bit 4 holds the competition timer at 0,
; bit 3 picks the second 128 KB chip (banked by the MMC1's PRG register in
; its layouts) over the first (32 KB bank from bits 1-2). From power-on the
; first 32 KB stays mapped until bit 4 has been set and cleared once. The
; program lives in 8 KB bank 3, the end of the first 32 KB. Then the RAM at
; $6000, and that the timer, held or counting, raises no IRQ within a frame
; (it runs for minutes: the unit tests time it). See latch_board.inc for the
; rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 105 BOARD"
EXTRA_CHECKS = 1
BOARD_IRQ = 1

.include "latch_board.inc"
.include "board_script.inc"

board_roms 16, 0, 105, 0, 3

; The five serial writes of an MMC1 register.
.macro sw address, value
    .repeat 5, I
    wr address, ((value) >> I) & 1
    .endrepeat
.endmacro

.segment "RODATA"

home:   sw $A000, 0
        writes_end
none:   writes_end
locked: sw $A000, $04
        writes_end
held:   sw $A000, $14   ; bit 4 set is only half of the unlock
        writes_end
unlock: sw $A000, $10
        sw $A000, $04
        writes_end
chip1:  sw $A000, $06
        writes_end
chip2:  sw $A000, $08
        sw $E000, 3
        writes_end
chip2_c000: sw $A000, $08
        sw $8000, $0A
        sw $E000, 5
        writes_end
chip2_32k: sw $8000, $01
        sw $A000, $0E   ; bits 1-2 do nothing on the second chip
        sw $E000, 5
        writes_end
control: sw $8000, $0F
        writes_end

rows:
    run_row none, ROW_TAG, 0, 1, 2, 3, ANY, NT_H
    run_row none, ROW_CHECK, 0, 1, 2, 3, ANY, NT_H
    run_row locked, ROW_CHECK, 0, 1, 2, 3, ANY, NT_H
    run_row held, ROW_CHECK, 0, 1, 2, 3, ANY, NT_H
    run_row unlock, ROW_CHECK, 8, 9, 10, 11, ANY, NT_H
    run_row chip1, ROW_CHECK, 12, 13, 14, 15, ANY, NT_H
    run_row chip2, ROW_CHECK, 22, 23, 30, 31, ANY, NT_H
    run_row chip2_c000, ROW_CHECK, 16, 17, 26, 27, ANY, NT_V
    run_row chip2_32k, ROW_CHECK, 24, 25, 26, 27, ANY, NT_1
    run_row control, ROW_CHECK, 0, 1, 2, 3, ANY, NT_H
rows_end:

k0:     sw $8000, $0E
        writes_end
k1:     sw $8000, $0F
        writes_end
frames:
    .word chip1, k0, chip2, k1, chip2_c000, k0, unlock, k1, chip2_32k, k0, control, k1, chip1, k0, chip2, k1
page_lists:
chr_fills:
    .word 0

.segment "CODE"

event_checks:
    s_check $40, "RAM"
    s_write $6000, $5A
    s_write $7FFF, $A5
    s_read $6000, $5A
    s_read $7FFF, $A5
    s_check $41, "no IRQ from the held timer"
    s_call timer_held
    s_check $42, "no IRQ from the counting timer"
    s_call timer_counting
    s_end

extra_checks:
    run event_checks
    rts

; CHR register 0 = A through the serial port.
.proc set_chr0
    ldx #5
:   sta $A000
    lsr a
    dex
    bne :-
    rts
.endproc

measure_held:
    lda #$10
    jsr set_chr0
    measure_start
    jmp count_until_nmi
measure_counting:
    lda #$00
    jsr set_chr0
    measure_start
    jmp count_until_nmi

.macro no_irqs failure, routine
    lda #$80
    sta $2000
    cli
    jsr routine
    sei
    lda #0
    sta want
    expect_irq_hits failure, "IRQs"
    rts
.endmacro
.proc timer_held
    no_irqs $41, measure_held
.endproc
.proc timer_counting
    no_irqs $42, measure_counting
.endproc

irq:
    pha
    record_irq
    pla
    rti
