; Mapper 209 (J.Y. Company ASIC with ROM nametables) board test: see
; jy_board.inc; it also checks the nametables from CHR ROM.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 209 BOARD"
MAPPER = 209

.include "jy_board.inc"
