; The MMC4 board test (mapper 10).
MMC_MAPPER = 10
.include "mmc2_board.inc"
