; The Bandai FCG board test for mapper 16.
FCG_MAPPER = 16
.include "bandai_board.inc"
