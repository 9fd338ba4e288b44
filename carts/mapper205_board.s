; Mapper 205 (JC-016-2) board test, for the boards around an MMC3 clone:
; 512 KB PRG, 256 KB CHR ROM. $6000-$7FFF bits 0-1 pick the block: block 0 the
; first 256 KB of PRG and CHR, blocks 1-3 the 128 KB at 128 KB x the block;
; every MMC3 bank, the fixed ones too, stays inside it. The program lives in
; 8 KB bank 31, the last of block 0. With 256 KB of CHR, blocks 2 and 3 show
; the CHR of blocks 0 and 1 (the unit tests tell them apart). The MMC3's IRQ
; is the MMC3 board's. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 205 BOARD"

.include "latch_board.inc"

board_roms 32, 32, 205, 1, 31

; MMC3 register r = v.
.macro mmc3 r, v
    wr $8000, r
    wr $8001, v
.endmacro

.segment "RODATA"

home:   wr $6000, 0
        writes_end
none:   writes_end
.repeat 5, I
.ident(.sprintf("r6_%d", I)):
    mmc3 6, 1 << I
    writes_end
.endrepeat
r6_all: mmc3 6, $3F
        writes_end
r7:     mmc3 7, $0A
        writes_end
mode:   mmc3 $46, 5
        writes_end
block1: wr $8000, 0     ; PRG mode 0 again
        mmc3 6, 3
        mmc3 7, $25
        wr $6000, 1
        writes_end
one_write block2, $7000, 2
one_write block3, $7FFF, 3
chr:    mmc3 0, $86
        mmc3 1, $40
        mmc3 2, $81
        mmc3 3, $22
        mmc3 4, $13
        mmc3 5, $FF
        writes_end
one_write chr1, $6000, 1
one_write chr2, $6000, 2
swap:   wr $8000, $80
        writes_end
one_write hor, $A000, 1
vert:   wr $8000, 0
        wr $A000, 0
        writes_end

rows:
    run_row none, ROW_TAG, 0, 1, 30, 31, ANY, NT_V
    run_row none, ROW_CHECK, 0, 1, 30, 31, 0, NT_V
    run_row r6_0, ROW_CHECK, 1, 1, 30, 31, 0, NT_V
    run_row r6_1, ROW_CHECK, 2, 1, 30, 31, 0, NT_V
    run_row r6_2, ROW_CHECK, 4, 1, 30, 31, 0, NT_V
    run_row r6_3, ROW_CHECK, 8, 1, 30, 31, 0, NT_V
    run_row r6_4, ROW_CHECK, 16, 1, 30, 31, 0, NT_V
    run_row r6_all, ROW_CHECK, 31, 1, 30, 31, 0, NT_V
    run_row r7, ROW_CHECK, 31, 10, 30, 31, 0, NT_V
    run_row mode, ROW_CHECK, 30, 10, 5, 31, 0, NT_V
    run_row block1, ROW_CHECK, 19, 21, 30, 31, ANY, NT_V
    run_row block2, ROW_CHECK, 35, 37, 46, 47, ANY, NT_V
    run_row block3, ROW_CHECK, 51, 53, 62, 63, ANY, NT_V
    row chr, ROW_CHECK
    .byte 3, 5, 30, 31, 134, 135, 64, 65, 129, 34, 19, 255
    nt_vertical
    row chr1, ROW_CHECK
    .byte 19, 21, 30, 31, 134, 135, 192, 193, 129, 162, 147, 255
    nt_vertical
    row chr2, ROW_CHECK
    .byte 35, 37, 46, 47, 6, 7, 64, 65, 1, 34, 19, 127
    nt_vertical
    row swap, ROW_CHECK
    .byte 3, 5, 30, 31, 129, 34, 19, 255, 134, 135, 64, 65
    nt_vertical
    row hor, ROW_CHECK
    .byte 3, 5, 30, 31, 129, 34, 19, 255, 134, 135, 64, 65
    nt_horizontal
    row vert, ROW_CHECK
    .byte 3, 5, 30, 31, 134, 135, 64, 65, 129, 34, 19, 255
    nt_vertical
rows_end:

; The kept lists stay in block 0: CHR banks and mirroring.
k0:     mmc3 2, 8
        writes_end
k1:     mmc3 3, $90
        writes_end
one_write k2, $A000, 1
one_write k3, $A000, 0
frames:
    .word block1, k0, block2, k1, block3, k2, chr1, k3, block3, k0, block1, k1, chr2, k2, block2, k3
page_lists:
chr_fills:
    .word 0
