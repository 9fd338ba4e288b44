; Mapper 89 (Sunsoft-2 on the Sunsoft-3 board) board test: 128 KB PRG,
; 128 KB CHR ROM. The latch: bit 7 the CHR bank's bit 3, bits 4-6 the 16 KB
; PRG bank at $8000 (the last 16 KB fixed), bit 3 the one-screen page, bits
; 0-2 the CHR bank's low bits. See latch_bits.inc for the rows.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 89 BOARD"
MAPPER = 89
FLAGS = 0
PRG_16K = 8
CHR_8K = 16
REG = $8000
PRG_WINDOW = 14
PRG_SHIFT = 4
PRG_BITS = 3
CHR_BIT0 = 0
CHR_BIT1 = 1
CHR_BIT2 = 2
CHR_BIT3 = 7
NT_BIT = 3
NT_CLEAR = NT_0
NT_SET = NT_1
MIXED1 = $F5
MIXED2 = $BA

.include "latch_bits.inc"
