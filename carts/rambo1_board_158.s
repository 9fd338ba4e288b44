; The RAMBO-1 board test for mapper 158.
RAMBO_MAPPER = 158
.include "rambo1_board.inc"
