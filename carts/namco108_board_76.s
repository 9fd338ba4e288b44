; The Namco 108 family board test for mapper 76.
N108_MAPPER = 76
.include "namco108_board.inc"
