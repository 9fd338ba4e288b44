; The Taito X1-005 board test for mapper 80.
X1005_MAPPER = 80
.include "x1005_board.inc"
