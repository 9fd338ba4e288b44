; The mapper 78 board test for Irem's wiring (Holy Diver), which the
; header's four-screen bit selects: bit 3 switches horizontal and vertical.
; linker config: latch_board.cfg
IREM_WIRING = 1
.define BOARD_NAME "MAPPER 78 IREM BOARD"
.include "mapper78_board.s"
