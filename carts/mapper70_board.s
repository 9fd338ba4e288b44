; Mapper 70 (Bandai 74161) board test: 256 KB PRG, 128 KB CHR ROM, vertical
; mirroring wired. The latch: 16 KB PRG at $8000 in bits 4-7 (the last
; 16 KB fixed), 8 KB CHR in bits 0-3. See latch_bits.inc for the rows.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 70 BOARD"
MAPPER = 70
FLAGS = 1
PRG_16K = 16
CHR_8K = 16
REG = $8000
PRG_WINDOW = 14
PRG_SHIFT = 4
PRG_BITS = 4
CHR_BIT0 = 0
CHR_BIT1 = 1
CHR_BIT2 = 2
CHR_BIT3 = 3
NT_BIT = -1
NT_FIXED = NT_V
MIXED1 = $A5
MIXED2 = $5A

.include "latch_bits.inc"
