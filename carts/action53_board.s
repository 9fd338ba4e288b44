; Action 53 (mapper 28) board test: 512 KB PRG, 32 KB CHR RAM. $5000 picks
; a register by bits 7 and 0, $8000-$FFFF writes it: $00 CHR bank, $01
; inner PRG bank, $80 mode (mirroring, PRG mode, game size), $81 outer PRG
; bank. The program lives in the last 32 KB, where the outer bank starts.
; Rows cover each PRG mode and size, the four mirroring modes, the page that
; CHR and inner writes carry in the one-screen modes, and each CHR RAM bank.
; See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "ACTION 53 BOARD"

.include "latch_board.inc"

board_roms 32, 0, 28, 0, 63

.segment "RODATA"

; Register r = v.
.macro reg r, v
    wr $5000, r
    wr $8000, v
.endmacro

; 32 KB mode, one game, one-screen page 0, the last 32 KB, CHR bank 0.
home:   reg $80, $00
        reg $81, $FF
        reg $01, $00
        reg $00, $00
none:   writes_end
c1:     reg $00, $01
        writes_end
c2:     reg $00, $02
        writes_end
c3:     reg $00, $03
        writes_end
page1:  reg $00, $10
        writes_end
page0:  reg $00, $00
        writes_end
c2p1:   reg $00, $12
        writes_end
outer5: reg $81, $05
        writes_end
vert:   reg $80, $02
        writes_end
horiz:  reg $80, $03
        writes_end
one1:   reg $80, $01
        writes_end
inner1: reg $80, $01        ; one-screen page 1, then an inner write's page 0
        reg $01, $00
        writes_end
size64: reg $80, $10
        reg $81, $04
        reg $01, $03
        writes_end
size256: reg $80, $30
        reg $81, $08
        reg $01, $0D
        writes_end
unrom128: reg $80, $2F
        reg $81, $06
        reg $01, $02
        writes_end
unrom32: reg $80, $0E
        reg $81, $06
        reg $01, $0F
        writes_end
fixed64: reg $80, $1A
        reg $81, $09
        reg $01, $01
        writes_end
fixed256: reg $80, $3A
        reg $81, $09
        reg $01, $0B
        writes_end
select: wr $5FFF, $7E
        wr $FFFF, $01
        wr $5000, $FF
        wr $8000, $01
        writes_end

rows:
    run_row none, ROW_TAG, 60, 61, 62, 63, 0, NT_0
    run_row c1, ROW_TAG, 60, 61, 62, 63, 8, ANY
    run_row c2, ROW_TAG, 60, 61, 62, 63, 16, ANY
    run_row c3, ROW_TAG, 60, 61, 62, 63, 24, ANY
    run_row page1, ROW_TAG, 60, 61, 62, 63, ANY, NT_1
    run_row none, ROW_CHECK, 60, 61, 62, 63, 0, NT_0
    run_row c2, ROW_CHECK, 60, 61, 62, 63, 16, NT_0
    run_row c2p1, ROW_CHECK, 60, 61, 62, 63, 16, NT_1
    run_row one1, ROW_CHECK, 60, 61, 62, 63, 0, NT_1
    run_row inner1, ROW_CHECK, 60, 61, 62, 63, 0, NT_0
    run_row vert, ROW_CHECK, 60, 61, 62, 63, 0, NT_V
    run_row horiz, ROW_CHECK, 60, 61, 62, 63, 0, NT_H
    run_row outer5, ROW_CHECK, 20, 21, 22, 23, 0, NT_0
    run_row size64, ROW_CHECK, 20, 21, 22, 23, 0, NT_0
    run_row size256, ROW_CHECK, 52, 53, 54, 55, 0, NT_0
    run_row unrom32, ROW_CHECK, 26, 27, 26, 27, 0, NT_V
    run_row unrom128, ROW_CHECK, 20, 21, 26, 27, 0, NT_H
    run_row fixed64, ROW_CHECK, 36, 37, 34, 35, 0, NT_V
    run_row fixed256, ROW_CHECK, 36, 37, 54, 55, 0, NT_V
    run_row select, ROW_CHECK, 4, 5, 6, 7, 8, NT_0
rows_end:

; Each frame's PRG switch is undone by the home writes; the CHR bank and the
; mirroring of the second list stay.
frames:
    .word outer5, c1, size256, vert, unrom128, c2, fixed64, page1, select, c3, fixed256, horiz, size64, c2p1, unrom32, c3
page_lists:
    .word page1, page0
chr_fills:
    .word page0, c1, c2, c3, 0
