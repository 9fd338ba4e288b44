; Mapper 79 (NINA-03/06) board test: 64 KB PRG, 64 KB CHR ROM, vertical
; mirroring wired. The register at $4100-$5FFF where address bit 8 is set:
; 32 KB PRG in bit 3, 8 KB CHR in bits 0-2. The program lives in the first
; 32 KB. See latch_bits.inc for the rows; two more here try the register's
; mirrors and the addresses that are not it.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 79 BOARD"
MAPPER = 79
FLAGS = 1
PRG_16K = 4
CHR_8K = 8
REG = $4100
PRG_WINDOW = 15
PRG_SHIFT = 3
PRG_BITS = 1
CHR_BIT0 = 0
CHR_BIT1 = 1
CHR_BIT2 = 2
CHR_BIT3 = -1
NT_BIT = -1
NT_FIXED = NT_V
MIXED1 = $0D
MIXED2 = $0A

.macro extra_lists
mirror: wr $5F00, $0F
        writes_end
; Addresses without bit 8, and the ROM area, are not the register.
others: wr $4200, $0F
        wr $6100, $0F
        wr $8000, $0F
        wr $FFFF, $0F
        writes_end
.endmacro

.macro extra_rows
    run_row mirror, ROW_CHECK, 4, 5, 6, 7, 56, NT_V
    run_row others, ROW_CHECK, 0, 1, 2, 3, 0, NT_V
.endmacro

.include "latch_bits.inc"
