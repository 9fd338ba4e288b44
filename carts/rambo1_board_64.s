; The RAMBO-1 board test for mapper 64.
RAMBO_MAPPER = 64
.include "rambo1_board.inc"
