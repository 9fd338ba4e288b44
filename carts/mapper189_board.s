; Mapper 189 board test: the MMC3 with its PRG from a latch at $4120-$7FFF
; (a 32 KB bank, the two nibbles ORed). Every byte of 32 KB PRG bank n
; (n = 1-3) holds n, bank 0 holds the program; every byte of CHR bank n
; (1 KB) holds n. The board has no RAM: the result is shown on screen only.
;
; Checks, in order (the failure code is on screen), run from RAM where they
; switch the program's bank away:
;   1  the 32 KB bank from $4120, $5FFF and $6000 writes (nibbles ORed); a
;      write below $4120 and the MMC3's R6 change nothing
;   2  the MMC3's CHR banks
;
; Afterwards the picture scrolls and its CHR banks change with the frame.

BOARD_STATUS = 0

.include "cartridge.inc"

ines_header 8, 16, 189, 0 ; 128 KB PRG, 128 KB CHR

.segment "MARKER"
    .byte 0

.segment "BANKS"
.repeat 3, I
    .res $8000, I + 1
.endrepeat

.segment "CHARS"
bank_numbers 128, $400

.include "board_check.inc"
.include "board_script.inc"

.segment "CODE"
checks:
    s_check 1, "PRG"
    s_call check_prg
    s_check 2, "CHR"
    s_write $8000, 0
    s_write $8001, 10
    s_write $8000, 2
    s_write $8001, 30
    s_chr 0, 10
    s_chr 1, 11
    s_chr 4, 30
    s_end

reset:
    run_board_checks "MAPPER 189 BOARD", checks

; Each latch write from RAM (ram_code); the bank is read back at both ends.
.proc check_prg
    jsr copy_ram_code
    ldx #0
one:
    lda prg_writes, x
    sta cell
    lda prg_writes + 1, x
    sta cell + 1
    lda prg_writes + 2, x
    sta $0401
    lda prg_writes + 3, x
    sta want
    stx index
    jsr $0300
    ldx index
    lda got
    cmp want
    bne failed
    lda $0402
    cmp want
    bne failed
    txa
    clc
    adc #4
    tax
    cpx #prg_writes_end - prg_writes
    bne one
    rts
failed:
    sta got
    fail_byte 1, "32 KB bank"
.endproc

; Copied to $0300: the write of $0401 to (cell), the reads, then
; the latch back to 0 at $4120.
ram_code:
    lda $0401
    ldy #0
    sta (cell), y
    lda $8000
    sta got
    lda $FFF0
    sta $0402
    lda #0
    sta $4120
    rts
ram_code_end:

copy_ram_code:
    copy_to_ram ram_code, ram_code_end, $0300
    rts

; Address, value, bank expected.
prg_writes:
    .word $4120
    .byte $21, 3
    .word $5FFF
    .byte $02, 2
    .word $6000
    .byte $10, 1
    .word $411F
    .byte $03, 0
prg_writes_end:

board_picture:
    jmp two_pages_picture

board_frame:
    frame_step8
    tay
    chr_r2_to_r5
    scroll_and_show

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
