; The Subor board test for mapper 166: see subor_board.inc.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 166 BOARD"
MAPPER = 166

.include "subor_board.inc"
