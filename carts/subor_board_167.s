; The Subor board test for mapper 167: see subor_board.inc.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 167 BOARD"
MAPPER = 167

.include "subor_board.inc"
