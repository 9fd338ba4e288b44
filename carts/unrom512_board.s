; UNROM 512 (mapper 30) board test: 512 KB PRG, 32 KB CHR RAM, the header's
; four-screen bit alone asking for the one-screen wiring. The register
; [MCCP PPPP]: the 16 KB PRG bank at $8000 (the last 16 KB fixed), the 8 KB
; CHR RAM bank, the one-screen page. Each CHR RAM bank gets its own tags
; first. See latch_board.inc for the rows and the report.
; linker config: latch_board.cfg

.define BOARD_NAME "UNROM 512 BOARD"

.include "latch_board.inc"

ines_header 32, 0, 30, 8

.segment "BEFORE"
prg_banks 0, 63

.segment "MARKER"
    .byte 63

.segment "RODATA"

home:   writes_end
c0:     wr $8000, $00
        writes_end
c1:     wr $8000, $20
        writes_end
c2:     wr $C000, $40
        writes_end
c3:     wr $FFFF, $60
        writes_end
c3p1:   wr $8000, $E0
        writes_end
page1:  wr $8000, $80
        writes_end
p1:     wr $8000, $01
        writes_end
p2:     wr $8000, $02
        writes_end
p4:     wr $8000, $04
        writes_end
p8:     wr $8000, $08
        writes_end
p16:    wr $8000, $10
        writes_end
mixed:  wr $8000, $FF
        writes_end

rows:
    row c0, ROW_TAG
    .byte 0, 1, 62, 63
    chr_run 0
    nt_page 0
    row c1, ROW_TAG
    .byte 0, 1, 62, 63
    chr_run 8
    nt_any
    row c2, ROW_TAG
    .byte 0, 1, 62, 63
    chr_run 16
    nt_any
    row c3p1, ROW_TAG
    .byte 0, 1, 62, 63
    chr_run 24
    nt_page 1
    row p1, ROW_CHECK
    .byte 2, 3, 62, 63
    chr_run 0
    nt_page 0
    row p2, ROW_CHECK
    .byte 4, 5, 62, 63
    chr_run 0
    nt_page 0
    row p4, ROW_CHECK
    .byte 8, 9, 62, 63
    chr_run 0
    nt_page 0
    row p8, ROW_CHECK
    .byte 16, 17, 62, 63
    chr_run 0
    nt_page 0
    row p16, ROW_CHECK
    .byte 32, 33, 62, 63
    chr_run 0
    nt_page 0
    row c2, ROW_CHECK
    .byte 0, 1, 62, 63
    chr_run 16
    nt_page 0
    row c1, ROW_CHECK
    .byte 0, 1, 62, 63
    chr_run 8
    nt_page 0
    row c3, ROW_CHECK
    .byte 0, 1, 62, 63
    chr_run 24
    nt_page 0
    row page1, ROW_CHECK
    .byte 0, 1, 62, 63
    chr_run 0
    nt_page 1
    row mixed, ROW_CHECK
    .byte 62, 63, 62, 63
    chr_run 24
    nt_page 1
    row c0, ROW_CHECK
    .byte 0, 1, 62, 63
    chr_run 0
    nt_page 0
rows_end:

latch_frames $8000, $21, $FF, $42, $83, $68, $E5, $2C, $C1
page_lists:
    .word page1, c0
chr_fills:
    .word c0, c1, c2, c3, 0
