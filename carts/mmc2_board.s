; The MMC2 board test (mapper 9).
MMC_MAPPER = 9
.include "mmc2_board.inc"
