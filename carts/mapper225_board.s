; Mapper 225 (52 Games / 64-in-1) board test, for the multicarts that latch
; the address of every write to $8000-$FFFF: 2 MB PRG, 1 MB CHR ROM. The
; address: A0-A5 the 8 KB CHR bank, A6-A11 the 16 KB PRG bank, A12 NROM-128,
; A13 horizontal mirroring, A14 bit 6 of both banks. Four 4-bit RAM cells at
; $5800-$5FFF by address bits 0-1. The program lives in 8 KB bank 3, where
; the power-on latch (0: 32 KB bank 0) shows it. Every 1 KB of CHR bank n
; holds n. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 225 BOARD"
EXTRA_CHECKS = 1

.include "latch_board.inc"
.include "board_script.inc"

; The ROMs as board_roms lays them out, but CHR numbered by 8 KB bank (1 KB
; numbers would not fit a byte).
ines_header 128, 128, 225, 0
.segment "BEFORE"
prg_banks 0, 3
.segment "MARKER"
.byte 3
.segment "AFTER"
prg_banks 4, 252
.segment "CHARS"
bank_numbers 128, $2000

; A latch row: address addr written, PRG banks p0-p3, CHR bank chr, and the
; layout.
.macro latch225 addr, p0, p1, p2, p3, chr, layout
    .local list
    .pushseg
    .segment "CODE"
list:
    wr $8000 + (addr), 0
    writes_end
    .popseg
    row list, ROW_CHECK
    .byte p0, p1, p2, p3
    .res 8, chr
.if (layout) = NT_V
    nt_vertical
.else
    nt_horizontal
.endif
.endmacro

; The 16 KB bank bank shown twice (NROM-128, A12), CHR bank chr.
.macro nrom128 bank, chr, layout
    latch225 $1000 | (((bank) & $3F) << 6) | (((bank) & $40) << 8) | ((chr) & $3F) | (((layout) = NT_H) << 13), (bank) * 2, (bank) * 2 + 1, (bank) * 2, (bank) * 2 + 1, chr, layout
.endmacro

.segment "RODATA"

home:
none:   wr $8000, 0
        writes_end

rows:
    run_row none, ROW_TAG, 0, 1, 2, 3, ANY, NT_V
    latch225 $0000, 0, 1, 2, 3, 0, NT_V
.repeat 6, I
    nrom128 1 << I, 0, NT_V
.endrepeat
    latch225 $5000, 128, 129, 128, 129, 64, NT_V ; A14: bit 6 of both
.repeat 6, I
    latch225 1 << I, 0, 1, 2, 3, 1 << I, NT_V
.endrepeat
    latch225 $2000, 0, 1, 2, 3, 0, NT_H
    latch225 $0080, 4, 5, 6, 7, 0, NT_V            ; NROM-256: 32 KB bank 1
    latch225 $0FC0, 124, 125, 126, 127, 0, NT_V    ; 16 KB bank 63: 32 KB bank 31
    nrom128 $3F, $3F, NT_H
    nrom128 $7F, $7F, NT_H
    nrom128 $55, $6A, NT_V                          ; A14 reaches CHR too
rows_end:

; The kept lists leave 32 KB bank 0 in place: CHR banks and mirroring only.
.pushseg
.segment "CODE"
one_write s0, $9040, 0
one_write s1, $9081, 0
one_write s2, $D0C2, 0
one_write s3, $B103, 0
one_write k0, $8005, 0
one_write k1, $A00A, 0
one_write k2, $A014, 0
one_write k3, $8028, 0
.popseg
frames:
    .word s0, k0, s1, k1, s2, k2, s3, k3, s0, k1, s1, k2, s2, k3, s3, k0
page_lists:
chr_fills:
    .word 0

.segment "CODE"

extra:
    s_check $40, "RAM cells"
    s_write $5800, $AB
    s_write $5801, $C7
    s_read $5800, $5B
    s_read $5801, $57
    s_read $5FFD, $57
    s_read $5802, $50
    s_write $5FFE, $0F
    s_read $5802, $5F
    s_read $5800, $5B
    s_end

extra_checks:
    run extra
    rts
