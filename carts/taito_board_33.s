; The Taito board test for mapper 33.
TAITO_MAPPER = 33
.include "taito_board.inc"
