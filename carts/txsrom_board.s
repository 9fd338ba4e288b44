; TxSROM board test (mapper 118): the MMC3 with its CHR bank bit 7 choosing
; the nametable page of each slot. Every byte of PRG bank n (8 KB) and of
; CHR bank n (1 KB) holds n; the program lives in the last PRG bank at $E000.
;
; Checks, in order (the failure code is the status byte):
;   1  R6 and R7 at $8000 and $A000; the last two banks fixed
;   2  CHR banks with bit 7 set still map their low seven bits
;   3  CHR mode 1: R2-R5 choose the pages of the four slots; mode 0: R0 the
;      upper two, R1 the lower two; $A000 does nothing
;   4  RAM at $6000 from $A001
;
; Results through the status protocol at $6000 and on row 2 of nametable
; page 0. Afterwards the picture scrolls and its banks and pages change with
; the frame.

BOARD_STATUS = 1

.include "cartridge.inc"

ines_header 8, 16, 118, 0 ; 128 KB PRG, 128 KB CHR

.segment "BANKS"
bank_numbers 15, $2000

.segment "CHARS"
bank_numbers 128, $400

.segment "MARKER"
    .byte 15

.macro status_ram_on
    lda #$80
    sta $A001
.endmacro

.include "board_check.inc"
.include "board_script.inc"

.segment "CODE"
checks:
    s_check 1, "PRG"
    set_reg 6, 5
    set_reg 7, 9
    s_read $8000, 5
    s_read $A000, 9
    s_read $C000, 14
    s_read $E000, 15
    s_check 2, "CHR"
    set_reg 0, $80 | 10
    set_reg 1, 20
    set_reg 2, $80 | 30
    set_reg 3, 31
    set_reg 4, $80 | 32
    set_reg 5, 33
    s_chr 0, 10
    s_chr 1, 11
    s_chr 2, 20
    s_chr 3, 21
    s_chr 4, 30
    s_chr 5, 31
    s_chr 6, 32
    s_chr 7, 33
    s_check 3, "nametable pages"
    s_write $8000, $80  ; mode 1: R2-R5 serve $0000-$0FFF
    s_vertical
    s_write $A000, 1
    s_vertical
    s_write $8000, $00  ; mode 0: R0 page 1, R1 page 0
    s_pread $2000, $55
    s_pread $2400, $55
    s_pread $2800, $AA
    s_pread $2C00, $AA
    set_reg 0, 10
    set_reg 1, $80 | 20
    s_horizontal
    set_reg 0, $80 | 10
    s_page1
    set_reg 1, 20
    set_reg 0, 10
    s_page0
    s_check 4, "RAM"
    s_write $7000, $A5
    s_read $7000, $A5
    s_write $A001, $00
    s_read $7000, $70
    s_write $A001, $80
    s_read $7000, $A5
    s_end

reset:
    run_board_checks "TXSROM BOARD", checks

board_picture:
    lda #$00            ; R0 page 0, R1 page 1: horizontal
    sta $8000
    sta $8001
    lda #$01
    sta $8000
    lda #$80
    sta $8001
    lda #$20
    ldx #0
    ldy #$00
    jsr fill_page
    lda #$28
    ldx #$80
    ldy #$AA
    jsr fill_page
    jmp load_palette

; Once per frame in vertical blank: the background's banks, the PRG bank,
; the lower slots' page every other 32 frames, the scroll.
board_frame:
    frame_step8
    tay
    chr_r2_to_r5
    lda #1
    sta $8000
    lda frame
    and #$20
    asl a
    asl a
    sta $8001
    prg_r6_by_frame
    bit $2002
    lda #0
    sta $2005
    lda frame
    sta $2005
    show_picture
    rts

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
