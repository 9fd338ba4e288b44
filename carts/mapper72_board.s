; Mapper 72 (Jaleco JF-17) board test, for the licensed latch boards: 256 KB
; PRG, 128 KB CHR ROM, vertical mirroring wired. A write to $8000-$FFFF
; takes its low four bits as the 16 KB PRG bank at $8000 when bit 7 is set
; and as the 8 KB CHR bank when bit 6 is set; without either it changes
; nothing. The last 16 KB are fixed at $C000, where the program lives. The
; rows run in order and each keeps what the one before set. See
; latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 72 BOARD"

.include "latch_board.inc"

board_roms 16, 16, 72, 1, 31

.segment "RODATA"

home:
none:   writes_end
one_write p1, $8000, $81
one_write p2, $9000, $82
one_write p4, $A000, $84
one_write p8, $FFFF, $88
one_write c1, $8000, $41
one_write c2, $C000, $42
one_write c4, $8000, $44
one_write c8, $E000, $48
one_write neither, $8000, $0F
one_write both, $8000, $C5
pair:   wr $8000, $83
        wr $8000, $46
        writes_end
one_write prg15, $8000, $9F

rows:
    run_row none, ROW_TAG, 0, 1, 30, 31, ANY, NT_V
    run_row none, ROW_CHECK, 0, 1, 30, 31, 0, NT_V
    run_row p1, ROW_CHECK, 2, 3, 30, 31, 0, NT_V
    run_row p2, ROW_CHECK, 4, 5, 30, 31, 0, NT_V
    run_row p4, ROW_CHECK, 8, 9, 30, 31, 0, NT_V
    run_row p8, ROW_CHECK, 16, 17, 30, 31, 0, NT_V
    run_row c1, ROW_CHECK, 16, 17, 30, 31, 8, NT_V
    run_row c2, ROW_CHECK, 16, 17, 30, 31, 16, NT_V
    run_row c4, ROW_CHECK, 16, 17, 30, 31, 32, NT_V
    run_row c8, ROW_CHECK, 16, 17, 30, 31, 64, NT_V
    run_row neither, ROW_CHECK, 16, 17, 30, 31, 64, NT_V
    run_row both, ROW_CHECK, 10, 11, 30, 31, 40, NT_V
    run_row pair, ROW_CHECK, 6, 7, 30, 31, 48, NT_V
    run_row prg15, ROW_CHECK, 30, 31, 30, 31, 48, NT_V
rows_end:

one_write k0, $8000, $43
one_write k1, $8000, $45
one_write k2, $8000, $4A
one_write k3, $8000, $4C
frames:
    .word p1, k0, p2, k1, p4, k2, both, k3, p8, k0, pair, k1, p2, k3, prg15, k2
page_lists:
chr_fills:
    .word 0
