; The board test of the MMC3 boards with CHR RAM beside the ROM for mapper
; 191: see mmc3_chr_ram_board.inc.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 191 BOARD"
MAPPER = 191
PAGES = 2
RAM0 = $80
RAM1 = $81
RAM2 = 0
RAM3 = 0
ALIAS = $FF
ROM_NEAR = $7E

.include "mmc3_chr_ram_board.inc"
