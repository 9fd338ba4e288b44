; The board test of the MMC3 boards with CHR RAM beside the ROM for mapper
; 194: see mmc3_chr_ram_board.inc.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 194 BOARD"
MAPPER = 194
PAGES = 2
RAM0 = 0
RAM1 = 1
RAM2 = 0
RAM3 = 0
ALIAS = 1
ROM_NEAR = 2

.include "mmc3_chr_ram_board.inc"
