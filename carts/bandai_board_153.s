; The Bandai FCG board test for mapper 153.
FCG_MAPPER = 153
.include "bandai_board.inc"
