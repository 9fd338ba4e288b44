; The board test of the MMC3 boards with CHR RAM beside the ROM for mapper
; 192: see mmc3_chr_ram_board.inc.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 192 BOARD"
MAPPER = 192
PAGES = 4
RAM0 = 8
RAM1 = 9
RAM2 = 10
RAM3 = 11
ALIAS = 9
ROM_NEAR = 12

.include "mmc3_chr_ram_board.inc"
