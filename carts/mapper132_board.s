; Mapper 132 (TXC 22211A) board test, for the boards around TXC's register
; chip: 64 KB PRG, 32 KB CHR ROM, vertical mirroring wired. $4102 the staging
; value (bits 0-3, and bits 4-5 kept beside it), $4101 bit 0 invert, $4103
; bit 0 counting, $4100 copies the staging value (inverted if so) into the
; accumulator or in counting mode adds 1; a write to $8000-$FFFF moves the
; accumulator to the output: bits 0-1 the 8 KB CHR bank, bit 2 the 32 KB PRG
; bank. $4100 reads the accumulator back (bits 4-5 the kept bits, inverted
; with the invert bit; bits 6-7 open bus). The program lives in 8 KB bank 3
; (32 KB bank 0). See latch_board.inc for the rows and the report; the
; read-back is checked after them.
; linker config: latch_board.cfg

.define BOARD_NAME "MAPPER 132 BOARD"
EXTRA_CHECKS = 1

.include "latch_board.inc"
.include "board_script.inc"

board_roms 4, 4, 132, 1, 3

; A list that copies staging value v to the output.
.macro copy_list name, v
name:
    wr $4102, v
    wr $4100, 0
    wr $8000, 0
    writes_end
.endmacro

.segment "RODATA"

home:   wr $4101, 0
        wr $4103, 0
        wr $4102, 0
        wr $4100, 0
        wr $8000, 0
        writes_end
none:   writes_end
copy_list c1, 1
copy_list c2, 2
copy_list c4, 4
copy_list c7, $37
invert: wr $4101, 1
        wr $4102, $0B
        wr $4100, 0
        wr $FFFF, 0
        writes_end
counts: wr $4102, 0
        wr $4100, 0
        wr $4103, 1
        wr $4100, 0
        wr $4100, 0
        wr $4100, 0
        wr $8000, 0
        writes_end
wraps:  wr $4102, $0F
        wr $4100, 0
        wr $4103, 1
        wr $4100, 0
        wr $4100, 0
        wr $A000, 0
        writes_end
waits:  wr $4102, 5
        wr $4100, 0
        writes_end
mirror: wr $5DFE, 6
        wr $5DFC, 0
        wr $C000, 0
        writes_end

rows:
    run_row none, ROW_TAG, 0, 1, 2, 3, ANY, NT_V
    run_row none, ROW_CHECK, 0, 1, 2, 3, 0, NT_V
    run_row c1, ROW_CHECK, 0, 1, 2, 3, 8, NT_V
    run_row c2, ROW_CHECK, 0, 1, 2, 3, 16, NT_V
    run_row c4, ROW_CHECK, 4, 5, 6, 7, 0, NT_V
    run_row c7, ROW_CHECK, 4, 5, 6, 7, 24, NT_V
    run_row invert, ROW_CHECK, 4, 5, 6, 7, 0, NT_V
    run_row counts, ROW_CHECK, 0, 1, 2, 3, 24, NT_V
    run_row wraps, ROW_CHECK, 0, 1, 2, 3, 8, NT_V
    run_row waits, ROW_CHECK, 0, 1, 2, 3, 0, NT_V
    run_row mirror, ROW_CHECK, 4, 5, 6, 7, 16, NT_V
rows_end:

; The kept lists leave PRG bank 0: CHR banks only.
copy_list k0, 1
copy_list k1, 2
copy_list k2, 3
copy_list k3, 0
frames:
    .word c4, k0, c7, k1, mirror, k2, invert, k3, c4, k2, c7, k0, mirror, k1, invert, k3
page_lists:
chr_fills:
    .word 0

.segment "CODE"

readback:
    s_check $40, "read-back"
    s_write $4102, $35
    s_write $4100, 0
    s_read $4100, $75
    s_check $41, "read-back inverted"
    s_write $4101, 1
    s_read $4100, $45
    s_write $4100, 0
    s_read $4100, $4A
    s_check $42, "read-back counting"
    s_write $4103, 1
    s_write $4100, 0
    s_read $4100, $4B
    s_read $5FFC, $4B
    s_check $43, "read-back count wraps"
    s_write $4101, 0
    s_write $4103, 0
    s_write $4102, $0F
    s_write $4100, 0
    s_write $4103, 1
    s_write $4100, 0
    s_read $4100, $40
    s_write $4103, 0
    s_end

extra_checks:
    run readback
    rts
