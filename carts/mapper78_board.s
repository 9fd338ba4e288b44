; Mapper 78 board test: 128 KB PRG, 128 KB CHR ROM. The latch: 16 KB PRG at
; $8000 in bits 0-2 (the last 16 KB fixed), 8 KB CHR in bits 4-7, bit 3 the
; nametables: Jaleco's JF-16 wiring (one-screen page 0 or 1) here, Irem's
; (horizontal or vertical) in mapper78_irem_board.s, which the header's
; four-screen bit asks for. See latch_bits.inc for the rows.
; linker config: latch_board.cfg

.ifndef IREM_WIRING
IREM_WIRING = 0
.define BOARD_NAME "MAPPER 78 BOARD"
.endif

MAPPER = 78
FLAGS = IREM_WIRING * 8
PRG_16K = 8
CHR_8K = 16
REG = $8000
PRG_WINDOW = 14
PRG_SHIFT = 0
PRG_BITS = 3
CHR_BIT0 = 4
CHR_BIT1 = 5
CHR_BIT2 = 6
CHR_BIT3 = 7
NT_BIT = 3
.if IREM_WIRING
NT_CLEAR = NT_H
NT_SET = NT_V
.else
NT_CLEAR = NT_0
NT_SET = NT_1
.endif
MIXED1 = $DD
MIXED2 = $62

.include "latch_bits.inc"
