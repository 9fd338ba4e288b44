; FME-7 board test (mapper 69). Every byte of PRG bank n (8 KB) and of CHR
; bank n (1 KB) holds n, so a read shows which bank is mapped.
;
; Checks, in order (the failure code is the status byte):
;   1  8 KB banks at $8000, $A000 and $C000 (parameters 9-11), wrapping, the
;      fixed bank at $E000, and the register mirrors at $9FFF and $BFFF
;   2  parameter 8: PRG ROM at $6000, RAM at $6000 that keeps its contents
;      while ROM or nothing is mapped over it
;   3  the eight 1 KB CHR banks, through the PPU data port
;   4  the four mirroring settings of parameter 12
;   5  IRQ counter: clocks from arming to the IRQ for three counter values,
;      one of them longer than two frames
;   6  IRQ counter: 65536 clocks between IRQs while it keeps counting
;   7  IRQ counter: stopped (control $80) it holds its value; counting with
;      the IRQ disabled (control $01) it runs on without an IRQ
;
; Results through the status protocol at $6000: $80 while running,
; DE B0 61 at $6001, text at $6004, then 0 (passed) or the failure code.
; The IRQ loop counts are also left at $6100 (16-bit each): three first
; IRQs, two intervals, then the runs of check 7.

COMMAND   = $8000
PARAMETER = $A000

.macro set_param number, value
    lda #number
    sta COMMAND
    lda #value
    sta PARAMETER
.endmacro

; Check 2 maps ROM and nothing over the RAM at $6000: the report needs it back.
.macro status_ram_on
    set_param 8, $C0
.endmacro

.include "timer_board.inc"

ines_header 16, 32, 69, 1 ; 256 KB PRG, 256 KB CHR, mapper 69, vertical

.segment "ZEROPAGE"
ack:        .res 1      ; control value the IRQ handler writes before $81

.segment "CODE"

reset:
    timer_board_start

    jsr check_prg
    jsr check_6000
    jsr check_chr
    jsr check_mirroring
    jsr check_irq_times
    jsr check_irq_repeats
    jsr check_irq_control

    print "FME-7 board passed"
    lda #0
    jmp finish

; 1: each bank in each of the three windows; bank 32 + n is bank n.
check_prg:
    ldx #0
@bank:
    stx want
    lda #9
    sta COMMAND
    stx PARAMETER
    lda #10
    sta COMMAND
    stx PARAMETER
    lda #11
    sta COMMAND
    stx PARAMETER
    expect_want $8000, @fail
    expect_want $BFFF, @fail
    expect_want $C000, @fail
    expect_want $DFFF, @fail
    inx
    cpx #31
    bne @bank
    set_param 10, 32 + 7
    lda #7
    sta want
    expect_want $A000, @fail
    lda #31
    sta want
    expect_want fixed_marker, @fail
    ; The registers answer across their 8 KB: command at $9FFF, parameter at $BFFF.
    lda #9
    sta $9FFF
    lda #12
    sta $BFFF
    sta want
    expect_want $8000, @fail
    rts
@fail:
    fail_byte 1, "PRG bank"

; 2: ROM banks at $6000 (bits 7-6 clear, bank in bits 5-0); RAM with both
; bits set; $40 and $80 map nothing, and the RAM underneath is kept.
check_6000:
    ldx #0
@fill:
    txa
    eor #$A5
    sta $7E00, x
    inx
    bne @fill
    ldx #0
@rom:
    stx want
    lda #8
    sta COMMAND
    stx PARAMETER
    expect_want $6000, @fail
    expect_want $7FFF, @fail
    inx
    cpx #31
    bne @rom
    set_param 8, $20 + 5       ; bank 37 of 32 is bank 5
    lda #5
    sta want
    expect_want $6000, @fail
    set_param 8, $40
    lda #$11
    sta $7E00                  ; goes nowhere
    set_param 8, $80
    lda #$22
    sta $7E01
    set_param 8, $C0
    ldx #0
@check:
    txa
    eor #$A5
    sta want
    expect_want {$7E00, x}, @fail
    inx
    bne @check
    rts
@fail:
    fail_byte 2, "$6000 bank"

; 3: every bank number through slot 0, then slot i gets bank 37 * i + 11.
check_chr:
    ldx #0
@all:
    lda #0
    sta COMMAND
    stx PARAMETER
    expect_chr_slot0 @fail
    inx
    bne @all
    ldx #0
    lda #11
@set:
    stx COMMAND
    sta PARAMETER
    clc
    adc #37
    inx
    cpx #8
    bne @set
    expect_chr_slots @fail
    rts
@fail:
    fail_byte 3, "CHR bank"

; 4: with page 0 holding $A0 and page 1 $A1 at offset 0, each setting shows
; its pages in the four slots.
mirror_pages:
    .byte 0, 1, 0, 1    ; 0: vertical
    .byte 0, 0, 1, 1    ; 1: horizontal
    .byte 0, 0, 0, 0    ; 2: page 0
    .byte 1, 1, 1, 1    ; 3: page 1

check_mirroring:
    set_param 12, 0
    mark_pages
    lda #0
    sta mode
@mode:
    lda #12
    sta COMMAND
    lda mode
    sta PARAMETER
    expect_mirror_pages @fail
    inc mode
    lda mode
    cmp #4
    bne @mode
    set_param 12, 0
    rts
@fail:
    fail_byte 4, "mirroring"

; Starts the counter (control $81) and counts loop passes until target IRQs
; have been taken. The counter value is set by the caller. The IRQ handler
; records count at each IRQ and acknowledges.
measure:
    lda #0
    sta count
    sta count + 1
    sta irq_seen
    lda #13
    sta COMMAND
    lda #$81
    cli
    sta PARAMETER           ; the counter starts here
    count_until_irqs
    sei
    set_param 13, 0
    rts

; Acknowledges by writing ack to control (clearing the IRQ; $01 keeps the
; counter running, $00 stops it) and then $81 again.
irq:
    irq_keep_count
    lda ack                 ; 3
    sta PARAMETER           ; 4
    lda #$81                ; 2
    sta PARAMETER           ; 4
    irq_return
IRQ_CLOCKS = IRQ_KEEP_CLOCKS + 3 + 4 + 2 + 4 + IRQ_RETURN_CLOCKS

nmi:
    rti

.macro set_counter value
    set_param 14, <(value)
    set_param 15, >(value)
.endmacro

; The IRQ comes value + 1 clocks after the counter starts, when it passes 0.
.macro expect_first value, at
    set_counter value
    jsr measure
    set_first_window value + 1
    ldx #0
    ldy #at * 2
    lda #5
    jsr check_count
.endmacro

; 5: first IRQ for counters of 1000, 20000 and 60000 clocks.
check_irq_times:
    lda #1
    sta target
    lda #0
    sta ack
    expect_first 1000, 0
    expect_first 20000, 1
    expect_first 60000, 2
    rts

; 6: acknowledged with $01, the counter runs on from $FFFF: IRQs 65536 clocks
; apart, less the handler's clocks, which the loop does not count.
check_irq_repeats:
    lda #3
    sta target
    lda #$01
    sta ack
    set_counter 100
    jsr measure
    jsr intervals
    set_interval_window 65536, IRQ_CLOCKS
    ldx #0
    ldy #6
    lda #6
    jsr check_count
    ldx #2
    ldy #8
    lda #6
    jsr check_count
    rts

IDLE_CLOCKS = 4 * 256 * 8 + 100   ; idle with A = 4, with the calls and checks around it

; 7: control $80 holds the counter: no IRQ while stopped, and the IRQ comes
; its full count after starting. Control $01 counts without an IRQ: started
; after the idle stretch, the IRQ comes that much sooner.
check_irq_control:
    lda #1
    sta target
    lda #0
    sta ack
    sta irq_seen
    set_counter 3000
    set_param 13, $80
    lda #4
    jsr idle
    lda #0
    sta want
    expect_want irq_seen, @fail
    jsr measure
    set_first_window 3000 + 1
    ldx #0
    ldy #10
    lda #7
    jsr check_count

    lda #0
    sta irq_seen
    set_counter 20000
    set_param 13, $01
    lda #4
    jsr idle
    lda #0
    sta want
    expect_want irq_seen, @fail
    jsr measure
    ; The idle stretch and the code around it are known to within 50 clocks.
    set_window (20000 - IDLE_CLOCKS - 50) * 256 / PASS_X256, (20000 - IDLE_CLOCKS + 50) * 256 / PASS_X256
    ldx #0
    ldy #12
    lda #7
    jsr check_count
    rts
@fail:
    fail_byte 7, "IRQs while quiet"

.segment "VECTORS"
    .word nmi, reset, irq
