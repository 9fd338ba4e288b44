; The Bandai FCG board test for mapper 159.
FCG_MAPPER = 159
.include "bandai_board.inc"
