; The VRC2/VRC4 board test for mapper 23.
VRC_MAPPER = 23
.include "vrc4_board.inc"
