; The Namco 108 family board test for mapper 95 (Namco 3425).
N108_MAPPER = 95
.include "namco108_board.inc"
