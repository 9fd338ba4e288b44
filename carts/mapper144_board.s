; Mapper 144 (AGCI 50282) board test: 128 KB PRG, 128 KB CHR ROM, vertical
; mirroring wired. The latch of Color Dreams (32 KB PRG in bits 0-3, 8 KB
; CHR in bits 4-7) with a bus conflict of its own: bit 0 comes from the ROM
; byte at the written address alone, the other bits are the AND of the
; CPU's and the ROM's. Writes go to a table of bytes that hold their own
; value (see latch_bits.inc for the rows); two more rows here show where
; the board differs from a plain AND. The program lives in the first 32 KB.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 144 BOARD"
MAPPER = 144
FLAGS = 1
PRG_16K = 8
CHR_8K = 16
CONFLICT_TABLE = 1
; $8000 holds an even bank number in every bank, so latch 0 is reachable
; from anywhere.
HOME_ADDR = $8000
PRG_WINDOW = 15
PRG_SHIFT = 0
PRG_BITS = 2
CHR_BIT0 = 4
CHR_BIT1 = 5
CHR_BIT2 = 6
CHR_BIT3 = 7
NT_BIT = -1
NT_FIXED = NT_V
MIXED1 = $B3
MIXED2 = $62

.macro extra_lists
; The CPU's bit 0 clear, the ROM's set: 1 (a plain AND gives 0).
rom_bit: wr values + $01, $FE
        writes_end
; The CPU's bit 0 set, the ROM's clear: 0 (no conflict at all gives $FF).
cpu_bit: wr values + $F0, $FF
        writes_end
.endmacro

.macro extra_rows
    run_row rom_bit, ROW_CHECK, 4, 5, 6, 7, 0, NT_V
    run_row cpu_bit, ROW_CHECK, 0, 1, 2, 3, 120, NT_V
.endmacro

.include "latch_bits.inc"
