; The VRC6 board test for mapper 26, whose board exchanges address lines A0
; and A1: registers 1 and 2 of every block trade places.
VRC6_MAPPER = 26
.include "vrc6_board.s"
