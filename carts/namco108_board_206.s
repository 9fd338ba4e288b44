; The Namco 108 family board test for mapper 206.
N108_MAPPER = 206
.include "namco108_board.inc"
