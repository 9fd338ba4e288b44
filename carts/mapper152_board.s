; Mapper 152 (Bandai 74161 with a one-screen select) board test: 128 KB PRG,
; 128 KB CHR ROM. The latch: bit 7 the nametable page, 16 KB PRG at $8000
; in bits 4-6 (the last 16 KB fixed), 8 KB CHR in bits 0-3. See
; latch_bits.inc for the rows.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 152 BOARD"
MAPPER = 152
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
CHR_BIT3 = 3
NT_BIT = 7
NT_CLEAR = NT_0
NT_SET = NT_1
MIXED1 = $D3
MIXED2 = $2C

.include "latch_bits.inc"
