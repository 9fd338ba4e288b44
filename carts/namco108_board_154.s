; The Namco 108 family board test for mapper 154.
N108_MAPPER = 154
.include "namco108_board.inc"
