; Mapper 178 (Waixing educational cartridges) board test, for the unlicensed
; register boards: 1 MB PRG, CHR RAM. $4800 bit 0 mirroring (set
; horizontal) and bits 1-2 the PRG layout; $4801 the inner 16 KB bank (bits
; 0-2), $4802 the outer (8 banks each). Layouts: 0 the 32 KB pair, 1 and 3
; the bank at $8000 and the outer block's last at $C000, 2 the bank at both.
; The program lives in 8 KB bank 3, the end of the power-on 32 KB; the home
; writes bring the registers back. See latch_board.inc for the rows and the
; report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 178 BOARD"

.include "latch_board.inc"

board_roms 64, 0, 178, 0, 3

.segment "RODATA"

home:   wr $4800, 0
        wr $4801, 0
        wr $4802, 0
        writes_end
none:   writes_end
nrom256: wr $4801, 5
        wr $4802, 2
        writes_end
unrom:  wr $4800, $02
        wr $4801, 1
        wr $4802, 2
        writes_end
unrom3: wr $4800, $06
        wr $4801, $0D   ; three bits
        wr $4802, 7
        writes_end
nrom128: wr $4800, $04
        wr $4801, 5
        wr $4802, 2
        writes_end
hor:    wr $4FFC, $01   ; $4800-$4FFF, by A0-A1
        writes_end

rows:
    run_row none, ROW_TAG, 0, 1, 2, 3, ANY, NT_V
    run_row none, ROW_CHECK, 0, 1, 2, 3, ANY, NT_V
    run_row nrom256, ROW_CHECK, 40, 41, 42, 43, ANY, NT_V
    run_row unrom, ROW_CHECK, 34, 35, 46, 47, ANY, NT_V
    run_row unrom3, ROW_CHECK, 122, 123, 126, 127, ANY, NT_V
    run_row nrom128, ROW_CHECK, 42, 43, 42, 43, ANY, NT_V
    run_row hor, ROW_CHECK, 0, 1, 2, 3, ANY, NT_H
rows_end:

one_write k0, $4803, 0
frames:
    .word nrom256, k0, unrom, k0, hor, k0, unrom3, k0, nrom128, k0, hor, k0, unrom, k0, none, k0
page_lists:
chr_fills:
    .word 0
