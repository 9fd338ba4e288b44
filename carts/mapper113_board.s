; Mapper 113 (NINA-03/06 multicart) board test: 256 KB PRG, 128 KB CHR ROM.
; The register at $4100-$5FFF where address bit 8 is set: bit 7 vertical
; (1) or horizontal mirroring, bit 6 the CHR bank's bit 3, bits 3-5 the
; 32 KB PRG bank, bits 0-2 the CHR bank's low bits. The program lives in the
; first 32 KB. See latch_bits.inc for the rows; one more here writes a
; mirror of the register.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 113 BOARD"
MAPPER = 113
FLAGS = 0
PRG_16K = 16
CHR_8K = 16
REG = $4100
PRG_WINDOW = 15
PRG_SHIFT = 3
PRG_BITS = 3
CHR_BIT0 = 0
CHR_BIT1 = 1
CHR_BIT2 = 2
CHR_BIT3 = 6
NT_BIT = 7
NT_CLEAR = NT_H
NT_SET = NT_V
MIXED1 = $FF
MIXED2 = $2A

.macro extra_lists
mirror: wr $5F00, $41
        writes_end
.endmacro

.macro extra_rows
    run_row mirror, ROW_CHECK, 0, 1, 2, 3, 72, NT_H
.endmacro

.include "latch_bits.inc"
