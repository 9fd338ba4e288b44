; Mapper 90 (J.Y. Company ASIC without ROM nametables) board test: see
; jy_board.inc.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 90 BOARD"
MAPPER = 90

.include "jy_board.inc"
