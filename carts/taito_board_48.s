; The Taito board test for mapper 48.
TAITO_MAPPER = 48
.include "taito_board.inc"
