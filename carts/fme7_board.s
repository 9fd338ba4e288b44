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
STATUS    = $6000
RESULTS   = $6100

.segment "HEADER"
    .byte "NES", $1A
    .byte 16            ; 256 KB PRG
    .byte 32            ; 256 KB CHR
    .byte $51           ; mapper 69 (low nibble 5), vertical
    .byte $40           ; mapper 69 (high nibble 4)
    .res 8, 0

.segment "BANKS"
.repeat 31, I
    .res $2000, I
.endrepeat

.segment "CHARS"
.repeat 256, I
    .res $400, I
.endrepeat

.segment "ZEROPAGE"
src:        .res 2      ; message being printed
out:        .res 2      ; where the next text byte goes
got:        .res 2
want:       .res 2
code:       .res 1
count:      .res 2      ; loop passes while waiting for the IRQ
irq_seen:   .res 1
target:     .res 1      ; IRQs to wait for
ack:        .res 1      ; control value the IRQ handler writes before $81
times:      .res 8      ; count at each IRQ, 16-bit
index:      .res 1
slot:       .res 1
lo:         .res 2      ; window of the expected count
hi:         .res 2

.macro set_param number, value
    lda #number
    sta COMMAND
    lda #value
    sta PARAMETER
.endmacro

.segment "CODE"

; Prints the zero-terminated text at src.
print_src:
    ldy #0
@next:
    lda (src), y
    beq @done
    jsr print_char
    iny
    bne @next
@done:
    rts

print_char:
    sty index
    ldy #0
    sta (out), y
    inc out
    bne :+
    inc out + 1
:   ldy index
    rts

print_hex:
    pha
    lsr a
    lsr a
    lsr a
    lsr a
    jsr print_digit
    pla
    and #$0F
print_digit:
    cmp #10
    bcc :+
    adc #6              ; 'A' - '0' - 10 - carry
:   adc #'0'
    jmp print_char

.macro print text
    .local s
    .pushseg
    .segment "RODATA"
s:  .byte text, 0
    .popseg
    lda #<s
    sta src
    lda #>s
    sta src + 1
    jsr print_src
.endmacro

; Fails with the code after printing "<message> want W got G".
.macro fail_byte failure, text
    set_param 8, $C0    ; the report goes to RAM
    print text
    print " want $"
    lda want
    jsr print_hex
    print " got $"
    lda got
    jsr print_hex
    lda #failure
    jmp finish
.endmacro

; Reports the result in A and stops.
finish:
    sta code
    lda #0
    tay
    sta (out), y
    lda code
    sta STATUS
@forever:
    jmp @forever

reset:
    sei
    cld
    ldx #$FF
    txs
    inx
    stx $2000
    stx $2001
    bit $2002
@vbl1:
    bit $2002
    bpl @vbl1
@vbl2:
    bit $2002
    bpl @vbl2

    set_param 8, $C0    ; RAM at $6000 for the report
    lda #$80
    sta STATUS
    lda #$DE
    sta STATUS + 1
    lda #$B0
    sta STATUS + 2
    lda #$61
    sta STATUS + 3
    lda #<(STATUS + 4)
    sta out
    lda #>(STATUS + 4)
    sta out + 1
    lda #0
    sta STATUS + 4
    lda #$40
    sta $4017           ; no frame-counter IRQ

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

fixed_marker:
    .byte 31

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
    lda $8000
    sta got
    cmp want
    bne @fail
    lda $BFFF
    sta got
    cmp want
    bne @fail
    lda $C000
    sta got
    cmp want
    bne @fail
    lda $DFFF
    sta got
    cmp want
    bne @fail
    inx
    cpx #31
    bne @bank
    set_param 10, 32 + 7
    lda #7
    sta want
    lda $A000
    sta got
    cmp want
    bne @fail
    lda #31
    sta want
    lda fixed_marker
    sta got
    cmp want
    bne @fail
    ; The registers answer across their 8 KB: command at $9FFF, parameter at $BFFF.
    lda #9
    sta $9FFF
    lda #12
    sta $BFFF
    sta want
    lda $8000
    sta got
    cmp want
    bne @fail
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
    lda $6000
    sta got
    cmp want
    bne @fail
    lda $7FFF
    sta got
    cmp want
    bne @fail
    inx
    cpx #31
    bne @rom
    set_param 8, $20 + 5       ; bank 37 of 32 is bank 5
    lda #5
    sta want
    lda $6000
    sta got
    cmp want
    bne @fail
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
    lda $7E00, x
    sta got
    cmp want
    bne @fail
    inx
    bne @check
    rts
@fail:
    fail_byte 2, "$6000 bank"

; Reads the PPU byte at $hi00 (A = hi) into A.
ppu_read:
    bit $2002
    sta $2006
    lda #0
    sta $2006
    lda $2007           ; the read buffer's old contents
    lda $2007
    rts

; 3: every bank number through slot 0, then slot i gets bank 37 * i + 11.
check_chr:
    ldx #0
@all:
    lda #0
    sta COMMAND
    stx PARAMETER
    stx want
    lda #$00
    jsr ppu_read
    sta got
    cmp want
    bne @fail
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
    ldx #0
    lda #11
    sta want
@check:
    txa
    asl a
    asl a
    jsr ppu_read
    sta got
    cmp want
    bne @fail
    lda want
    clc
    adc #37
    sta want
    inx
    cpx #8
    bne @check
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
    bit $2002
    lda #$20
    sta $2006
    lda #$00
    sta $2006
    lda #$A0
    sta $2007
    lda #$24
    sta $2006
    lda #$00
    sta $2006
    lda #$A1
    sta $2007
    lda #0
    sta index
@mode:
    lda #12
    sta COMMAND
    lda index
    sta PARAMETER
    lda #0
    sta slot
@slot:
    lda index
    asl a
    asl a
    ora slot
    tax
    lda mirror_pages, x
    ora #$A0
    sta want
    lda slot
    asl a
    asl a
    ora #$20
    jsr ppu_read
    sta got
    cmp want
    bne @fail
    inc slot
    lda slot
    cmp #4
    bne @slot
    inc index
    lda index
    cmp #4
    bne @mode
    set_param 12, 0
    rts
@fail:
    fail_byte 4, "mirroring"

; Starts the counter (control $81) and counts 16-clock loop passes until
; target IRQs have been taken. The counter value is set by the caller. The
; IRQ handler records count at each IRQ and acknowledges.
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
@loop:
    lda irq_seen            ; 3
    cmp target              ; 3
    bcs @done               ; 2
    inc count               ; 5
    bne @loop               ; 3; 7 more on the pass that carries
    inc count + 1
    jmp @loop
@done:
    sei
    set_param 13, 0
    rts

; Acknowledges by writing ack to control (clearing the IRQ; $01 keeps the
; counter running, $00 stops it) and then $81 again.
irq:                        ; 7 clocks to get here
    pha                     ; 3
    txa                     ; 2
    pha                     ; 3
    lda irq_seen            ; 3
    cmp #4                  ; 2
    bcs @skip               ; 2; only the first four are kept
    asl a                   ; 2
    tax                     ; 2
    lda count               ; 3
    sta times, x            ; 4
    lda count + 1           ; 3
    sta times + 1, x        ; 4
@skip:
    inc irq_seen            ; 5
    lda ack                 ; 3
    sta PARAMETER           ; 4
    lda #$81                ; 2
    sta PARAMETER           ; 4
    pla                     ; 4
    tax                     ; 2
    pla                     ; 4
    rti                     ; 6
IRQ_CLOCKS = 7 + 3 + 2 + 3 + 3 + 2 + 2 + 2 + 2 + 3 + 4 + 3 + 4 + 5 + 3 + 4 + 2 + 4 + 4 + 2 + 4 + 6

nmi:
    rti

; Compares the 16-bit value at times + X with the window lo..hi, stores it
; at RESULTS + Y, and fails with code A when it lies outside.
check_count:
    pha
    lda times, x
    sta RESULTS, y
    sta got
    lda times + 1, x
    sta RESULTS + 1, y
    sta got + 1
    pla
    sta code
    lda got + 1
    cmp lo + 1
    bcc @fail
    bne @above_lo
    lda got
    cmp lo
    bcc @fail
@above_lo:
    lda hi + 1
    cmp got + 1
    bcc @fail
    bne @ok
    lda hi
    cmp got
    bcc @fail
@ok:
    rts
@fail:
    print "IRQ loop count $"
    lda got + 1
    jsr print_hex
    lda got
    jsr print_hex
    print " outside $"
    lda lo + 1
    jsr print_hex
    lda lo
    jsr print_hex
    print "-$"
    lda hi + 1
    jsr print_hex
    lda hi
    jsr print_hex
    lda code
    jmp finish

PASS_X256 = 16 * 256 + 7    ; clocks of 256 loop passes

.macro set_window low, high
    lda #<(low)
    sta lo
    lda #>(low)
    sta lo + 1
    lda #<(high)
    sta hi
    lda #>(high)
    sta hi + 1
.endmacro

.macro set_counter value
    set_param 14, <(value)
    set_param 15, >(value)
.endmacro

; The IRQ comes value + 1 clocks after the counter starts, when it passes 0.
; From the starting write, pass k of the loop completes its count at
; 16k + 14, and the IRQ waits up to 6 clocks for the instruction in progress.
.macro expect_first value, at
    set_counter value
    jsr measure
    set_window (value + 1 - 13) * 256 / PASS_X256, (value + 1 - 13 + 6) * 256 / PASS_X256 + 2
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
    ldx #0
@diff:
    sec
    lda times + 2, x
    sbc times, x
    sta times, x
    lda times + 3, x
    sbc times + 1, x
    sta times + 1, x
    inx
    inx
    cpx #4
    bne @diff
    set_window (65536 - IRQ_CLOCKS - 6) * 256 / PASS_X256, (65536 - IRQ_CLOCKS + 6) * 256 / PASS_X256 + 1
    ldx #0
    ldy #6
    lda #6
    jsr check_count
    ldx #2
    ldy #8
    lda #6
    jsr check_count
    rts

; Runs A x 256 passes of 8 clocks with IRQs allowed.
idle:
    sta count + 1
    lda #0
    sta count
    cli
@loop:
    dec count
    bne @loop
    dec count + 1
    bne @loop
    sei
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
    lda irq_seen
    sta got
    cmp want
    bne @fail
    jsr measure
    set_window (3000 + 1 - 13) * 256 / PASS_X256, (3000 + 1 - 13 + 6) * 256 / PASS_X256 + 2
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
    lda irq_seen
    sta got
    cmp want
    bne @fail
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
