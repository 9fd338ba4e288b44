; What a cheat device changes, made visible: an MMC3 board (mapper 4) whose
; 8 KB PRG banks 0-6 hold their own number in every byte, and a program in
; the fixed last bank. Every frame the NMI handler
;   - takes one life ($40) and one unit of energy ($6100, in cartridge RAM),
;     the life with the instruction at $F000 (DEC $40: C6 40), which the
;     classic "infinite lives" code turns into LDA $40 (A5 40);
;   - maps banks 0-3 at $8000 in turn and reads $8123 from each into
;     $0300-$0303, so a code with a compare value shows in one bank only;
;   - reads $C456 (bank 6, fixed at $C000) into $0304 and $E000 (the
;     program's own first byte, $A9) into $0305;
;   - counts the frame in $41.
; Lives start at 99 and energy at 50; $42 is $A5 once start-up is done.

.include "cartridge.inc"

ines_header 4, 1, 4, 0  ; 64 KB PRG, 8 KB CHR, mapper 4, horizontal

lives   = $40
frames  = $41
ready   = $42
energy  = $6100
reads   = $0300

.segment "BANKS"
bank_numbers 7, $2000

.segment "CODE"
reset:
    lda #$80
    sta $A001           ; cartridge RAM on
    console_start
    wait_warm_up
    lda #99
    sta lives
    lda #50
    sta energy
    lda #0
    sta frames
    lda #$A5
    sta ready
    lda #$80
    sta $2000           ; NMI on
@idle:
    jmp @idle

.segment "NMI"
nmi:
    dec lives           ; at $F000
    dec energy
    ldx #0
@banks:
    lda #6
    sta $8000
    stx $8001           ; bank X at $8000
    lda $8123
    sta reads, x
    inx
    cpx #4
    bne @banks
    lda $C456
    sta reads + 4
    lda $E000
    sta reads + 5
    inc frames
    rti

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
