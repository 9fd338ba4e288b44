; The board test of the MMC3 boards with CHR RAM beside the ROM for mapper
; 74: see mmc3_chr_ram_board.inc.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 74 BOARD"
MAPPER = 74
PAGES = 2
RAM0 = 8
RAM1 = 9
RAM2 = 0
RAM3 = 0
ALIAS = 9
ROM_NEAR = 10

.include "mmc3_chr_ram_board.inc"
