; The VRC2/VRC4 board test for mapper 25.
VRC_MAPPER = 25
.include "vrc4_board.inc"
