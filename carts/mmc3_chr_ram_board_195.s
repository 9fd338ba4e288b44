; The board test of the MMC3 boards with CHR RAM beside the ROM for mapper
; 195: see mmc3_chr_ram_board.inc.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 195 BOARD"
MAPPER = 195
PAGES = 4
RAM0 = 0
RAM1 = 1
RAM2 = 2
RAM3 = 3
ALIAS = 1
ROM_NEAR = 4

.include "mmc3_chr_ram_board.inc"
