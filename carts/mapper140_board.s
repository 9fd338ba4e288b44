; Mapper 140 (Jaleco JF-11/JF-14) board test: 128 KB PRG, 128 KB CHR ROM,
; horizontal mirroring wired. The register at $6000-$7FFF: 32 KB PRG in
; bits 4-5, 8 KB CHR in bits 0-3. The program lives in the first 32 KB. See
; latch_bits.inc for the rows; two more here write the register's last
; address and the ROM area, which is not it.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 140 BOARD"
MAPPER = 140
FLAGS = 0
PRG_16K = 8
CHR_8K = 16
REG = $6000
PRG_WINDOW = 15
PRG_SHIFT = 4
PRG_BITS = 2
CHR_BIT0 = 0
CHR_BIT1 = 1
CHR_BIT2 = 2
CHR_BIT3 = 3
NT_BIT = -1
NT_FIXED = NT_H
MIXED1 = $3C
MIXED2 = $29

.macro extra_lists
last:   wr $7FFF, $3C
        writes_end
rom:    wr $8000, $33
        wr $FFFF, $33
        writes_end
.endmacro

.macro extra_rows
    run_row last, ROW_CHECK, 12, 13, 14, 15, 96, NT_H
    run_row rom, ROW_CHECK, 0, 1, 2, 3, 0, NT_H
.endmacro

.include "latch_bits.inc"
