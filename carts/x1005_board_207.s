; The Taito X1-005 board test for mapper 207.
X1005_MAPPER = 207
.include "x1005_board.inc"
