; The VRC2/VRC4 board test for mapper 22.
VRC_MAPPER = 22
.include "vrc4_board.inc"
