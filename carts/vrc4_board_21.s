; The VRC2/VRC4 board test for mapper 21.
VRC_MAPPER = 21
.include "vrc4_board.inc"
