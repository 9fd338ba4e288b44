; TQROM board test (mapper 119): the MMC3 with 8 KB of CHR RAM beside its
; CHR ROM. Every byte of PRG bank n (8 KB) and of CHR ROM bank n (1 KB) holds
; n; the program lives in the last PRG bank at $E000.
;
; Checks, in order (the failure code is the status byte):
;   1  CHR bank values without bit 6 map ROM (six bits, wrapping)
;   2  with bit 6, the 1 KB RAM banks: written and read back through the
;      PPU data port, each bank its own, the same bank through two slots; the
;      ROM slots ignore writes
;   3  the 2 KB registers R0 and R1 reach the RAM too
;
; Results through the status protocol at $6000 ($A001 = $80 gives the RAM)
; and on row 2 of nametable page 0. Afterwards the picture scrolls and its
; background switches between ROM and RAM banks with the frame.

BOARD_STATUS = 1

.include "cartridge.inc"

ines_header 8, 8, 119, 0 ; 128 KB PRG, 64 KB CHR ROM

.segment "BANKS"
bank_numbers 15, $2000

.segment "CHARS"
bank_numbers 64, $400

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
    s_check 1, "CHR ROM"
    set_reg 2, 5
    set_reg 3, 128 + 9  ; bit 7 does nothing
    s_chr 4, 5
    s_chr 5, 9
    s_check 2, "CHR RAM"
    set_reg 2, $40
    set_reg 3, $41
    s_pwrite $1000, $AB
    s_pwrite $1400, $CD
    s_pread $1000, $AB
    s_pread $1400, $CD
    set_reg 2, $41      ; RAM bank 1 in both slots
    s_pread $1000, $CD
    set_reg 4, 7        ; ROM: writes go nowhere
    s_pwrite $1800, $EE
    s_pread $1800, 7
    set_reg 2, $40
    s_pread $1000, $AB
    set_reg 2, $48      ; only three bits: bank 0
    s_pread $1000, $AB
    s_check 3, "CHR RAM through 2 KB banks"
    set_reg 0, $42      ; RAM banks 2 and 3 at $0000 and $0400
    s_pwrite $0000, $12
    s_pwrite $0400, $34
    set_reg 2, $42
    set_reg 3, $43
    s_pread $1000, $12
    s_pread $1400, $34
    s_end

reset:
    run_board_checks "TQROM BOARD", checks

; The whole pattern space on the RAM for a fill, then pages of counting tiles.
board_picture:
    ldx #0
:   stx $8000
    lda ram_banks, x
    sta $8001
    inx
    cpx #6
    bne :-
    jsr fill_chr_ram
    lda #0
    sta $A000           ; vertical
    jmp two_pages_picture

ram_banks:
    .byte $40, $42, $44, $45, $46, $47

; Once per frame in vertical blank: the background's banks from ROM or RAM
; by turns, the scroll.
board_frame:
    lda frame
    lsr a
    lsr a
    lsr a
    and #7
    tay
    lda frame
    and #$10
    asl a
    asl a               ; $40: the RAM
    sta first
    ldx #2
:   stx $8000
    tya
    ora first
    sta $8001
    iny
    inx
    cpx #6
    bne :-
    scroll_and_show

irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
