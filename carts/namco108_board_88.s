; The Namco 108 family board test for mapper 88.
N108_MAPPER = 88
.include "namco108_board.inc"
