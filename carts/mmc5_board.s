; MMC5 board test (mapper 5). Every byte of PRG bank n (8 KB) holds n, and
; every byte of CHR bank n (1 KB) holds n, or n XOR $A5 for banks 256 and
; up; the program lives in the last PRG bank, bank 15, at $E000.
;
; Checks, in order (the failure code is the status byte):
;   1  PRG mode 3: 8 KB banks at $8000, $A000, $C000 ($5114-$5116), wrapping
;   2  PRG modes 0-3 with $E000 switched too (from RAM): 32 KB, 16 + 16,
;      16 + 8 + 8 and 8 KB banks, the lower bits of larger banks ignored
;   3  RAM at $6000 ($5113) and in the ROM slots (bit 7 clear), two 8 KB
;      chips (ETROM, as the NES 2.0 header's 16 KB): pages 0-3 reach the
;      first, 4-7 the second; writes only while $5102 = 2 and $5103 = 1
;   4  CHR modes 0-3, the sprite set $5120-$5127 and the background set
;      $5128-$512B (4 KB, in both halves; 8 KB whole in mode 0), through
;      $2007 (the set written last); $5130's bits kept per register
;   5  8x16 sprites take the sprite set, 8x8 sprites the set written last:
;      a sprite 0 blank in one and solid in the other hits or not
;   6  nametables ($5105): vertical, horizontal, single pages, extended RAM
;      written through a slot, the fill page ($5106, $5107) that takes no
;      writes, extended RAM read as zeros in modes 2-3
;   7  extended RAM from the CPU: read and written in mode 2, read only in
;      mode 3, open bus in modes 0-1 (but written); code run from it
;   8  the multiplier ($5205, $5206)
;   9  line IRQ: taken once at the start of line 20, near its time, 100
;      lines apart for line 120; $5204 reads $C0 in the handler, then $40 (the
;      read acknowledged it), $00 in vertical blank
;  10  line IRQ: none for line 0 or 240; with $5204 bit 7 clear none is taken
;      but the flag is seen; none with rendering off, and no in-frame flag
;  11  sound: $5015 shows the pulses' length counters, which step about 240
;      times a second and are cleared by their enable bits
;
; Results through the status protocol at $6000: $80 while running,
; DE B0 61 at $6001, text at $6004, then 0 (passed) or the failure code;
; the text is also on row 2 of nametable page 0. Afterwards the picture
; scrolls with extended attributes, a split at the left and fill-mode rows
; below an IRQ split; its banks, layout, extended RAM, split bank and PRG bank
; change with the frame, and the pulses and the PCM level play.

BOARD_STATUS = 1

; The checks move the RAM at $6000 and lock it; the report needs it back.
.macro status_ram_on
    lda #2
    sta $5102
    lda #1
    sta $5103
    lda #0
    sta $5113
.endmacro

.include "cartridge.inc"

; An NES 2.0 header: 128 KB PRG, 512 KB CHR, mapper 5, and 16 KB of work
; RAM (byte 10: 64 << 8 bytes), which the board wires as two 8 KB chips.
.segment "HEADER"
    .byte "NES", $1A, 8, 64, $50, $08, 0, 0, $08, 0, 0, 0, 0, 0

.segment "BANKS"
bank_numbers 15, $2000

.segment "CHARS"
.repeat 512, I
    .res $400, <(I ^ ((I >> 8) * $A5))
.endrepeat

.segment "MARKER"
    .byte 15            ; bank 15's own number, at $E000

.include "board_check.inc"
.include "board_script.inc"

.segment "ZEROPAGE"
probe_regs: .res 5      ; $5100, $5114-$5117 for prg_probe
probe_got:  .res 4      ; what $8000, $A000, $C000, $E000 showed
status_irq: .res 2      ; $5204 read twice by the IRQ handler
hit:        .res 1      ; sprite 0 hit seen in the frame
exram_result: .res 1    ; left by the code in extended RAM

.segment "BSS"
ram_code:   .res 64

.segment "CODE"

reset:
    board_start
    print "MMC5 BOARD"
    run checks
    jsr check_prg_modes
    jsr check_sprite_sets
    jsr check_irq_lines
    jsr check_irq_none
    jsr check_sound
    print " PASSED"
    lda #0
    sta code
    jmp finish

; The checks that are reads and writes.
checks:
    s_check 1, "PRG mode 3"
    s_write $5100, 3
    s_write $5114, $81
    s_write $5115, $82
    s_write $5116, $83
    s_read $8000, 1
    s_read $9FFF, 1
    s_read $A000, 2
    s_read $C000, 3
    s_read $DFFF, 3
    s_read $E000, 15
    s_write $5114, $8E
    s_write $5115, $8D
    s_write $5116, $8C
    s_read $8000, 14
    s_read $A000, 13
    s_read $C000, 12
    s_write $5114, $91  ; bank 17 of 16 is bank 1
    s_read $8000, 1

    s_check 3, "RAM"
    s_write $5102, 2
    s_write $5103, 1
    s_write $5113, 0
    s_write $6123, $5A
    s_read $6123, $5A
    s_write $7FFF, $C3
    s_read $7FFF, $C3
    s_write $5114, $00  ; RAM page 0 at $8000 as well
    s_read $8123, $5A
    s_write $8124, $66
    s_read $6124, $66
    s_write $5114, $03  ; page 3: the same chip, the same 8 KB
    s_read $8123, $5A
    s_write $5113, 2
    s_read $6124, $66
    s_write $5113, 4    ; page 4: the second chip
    s_write $6123, $11
    s_read $6123, $11
    s_write $5113, 7    ; its 8 KB in pages 4-7
    s_read $6123, $11
    s_write $5113, 0
    s_read $6123, $5A
    s_write $5103, 0    ; locked
    s_write $6123, $22
    s_write $8124, $33
    s_read $6123, $5A
    s_read $6124, $66
    s_write $5102, 0
    s_write $5103, 1
    s_write $6123, $44
    s_read $6123, $5A
    s_write $5102, 2    ; open again
    s_write $6123, $77
    s_read $6123, $77
    s_write $5114, $81  ; ROM again
    s_read $8000, 1
    s_write $8000, $00  ; ROM takes no writes
    s_read $8000, 1

    s_check 4, "CHR"
    s_write $5101, 3    ; 1 KB banks
    s_write $5120, 3
    s_write $5121, 5
    s_write $5122, 7
    s_write $5123, 11
    s_write $5124, 13
    s_write $5125, 17
    s_write $5126, 19
    s_write $5127, 23
    s_chr 0, 3
    s_chr 1, 5
    s_chr 2, 7
    s_chr 3, 11
    s_chr 4, 13
    s_chr 5, 17
    s_chr 6, 19
    s_chr 7, 23
    s_write $5128, 29
    s_write $5129, 31
    s_write $512A, 37
    s_write $512B, 41
    s_chr 0, 29
    s_chr 1, 31
    s_chr 2, 37
    s_chr 3, 41
    s_chr 4, 29
    s_chr 5, 31
    s_chr 6, 37
    s_chr 7, 41
    s_write $5101, 2    ; 2 KB banks: $5121, $5123, $5125, $5127
    s_write $5121, 1
    s_write $5123, 2
    s_write $5125, 3
    s_write $5127, 4
    s_chr 0, 2
    s_chr 1, 3
    s_chr 2, 4
    s_chr 3, 5
    s_chr 4, 6
    s_chr 5, 7
    s_chr 6, 8
    s_chr 7, 9
    s_write $5129, 10   ; and $5129, $512B in both halves
    s_write $512B, 11
    s_chr 0, 20
    s_chr 1, 21
    s_chr 2, 22
    s_chr 3, 23
    s_chr 4, 20
    s_chr 7, 23
    s_write $5101, 1    ; 4 KB banks: $5123, $5127; $512B in both halves
    s_write $5123, 3
    s_write $5127, 5
    s_chr 0, 12
    s_chr 3, 15
    s_chr 4, 20
    s_chr 7, 23
    s_write $512B, 6
    s_chr 0, 24
    s_chr 3, 27
    s_chr 4, 24
    s_chr 7, 27
    s_write $5101, 0    ; 8 KB banks: $5127, and $512B whole
    s_write $5127, 2
    s_chr 0, 16
    s_chr 7, 23
    s_write $512B, 3
    s_chr 0, 24
    s_chr 4, 28
    s_chr 7, 31
    s_write $5101, 3
    s_write $5130, 1    ; bank $105 in slot 0, then $005 in slot 1
    s_write $5120, $05
    s_write $5130, 0
    s_write $5121, $05
    s_chr 0, $05 ^ $A5
    s_chr 1, $05
    s_write $5130, 1    ; the background set takes them too
    s_write $512B, $FF
    s_chr 3, $FF ^ $A5
    s_write $5130, 0

    s_check 6, "nametables"
    s_write $5105, $44  ; vertical
    s_vertical
    s_write $5105, $50  ; horizontal
    s_horizontal
    s_write $5105, $00
    s_page0
    s_write $5105, $55
    s_page1
    s_write $5104, 0    ; extended RAM in slot 2
    s_write $5105, $E4
    s_pwrite $2810, $77
    s_pwrite $2BD0, $78
    s_pread $2000, $11  ; the pages are still in slots 0 and 1
    s_pread $2400, $22
    s_write $5104, 2
    s_read $5C10, $77
    s_read $5FD0, $78
    s_pread $2810, $00  ; plain RAM: the slot reads zeros
    s_write $5104, 3
    s_pread $2BD0, $00
    s_write $5106, $3C  ; the fill page in slot 3
    s_write $5107, $FE
    s_pread $2C00, $3C
    s_pread $2FBF, $3C
    s_pread $2FC0, $AA
    s_pread $2FFF, $AA
    s_pwrite $2C00, $99 ; takes no writes
    s_pread $2C00, $3C
    s_write $5107, 1
    s_pread $2FC5, $55

    s_check 7, "extended RAM"
    s_write $5104, 2
    s_write $5C00, $12
    s_write $5FFF, $34
    s_read $5C00, $12
    s_read $5FFF, $34
    s_write $5104, 3    ; read only
    s_write $5C00, $56
    s_read $5C00, $12
    s_write $5104, 0    ; written, read as open bus (the address's high byte)
    s_write $5C00, $9A
    s_read $5C00, $5C
    s_write $5104, 1
    s_write $5FFF, $BC
    s_read $5FFF, $5F
    s_write $5104, 2
    s_read $5C00, $9A
    s_read $5FFF, $BC
    s_call copy_exram_code
    s_call $5C40
    s_read exram_result, $5E

    s_check 8, "multiplier"
    s_write $5205, 13
    s_write $5206, 17
    s_read $5205, 221
    s_read $5206, 0
    s_write $5205, $FF
    s_write $5206, $FF
    s_read $5205, $01
    s_read $5206, $FE
    s_write $5206, $80
    s_read $5205, $80
    s_read $5206, $7F
    s_end

; lda #$5E; sta exram_result; rts: run from extended RAM at $5C40.
exram_code:
    .byte $A9, $5E, $85, <exram_result, $60
copy_exram_code:
    ldx #4
:   lda exram_code, x
    sta $5C40, x
    dex
    bpl :-
    rts

; 2: the PRG modes, each set and read from RAM (the program's bank leaves
; $E000), then mode 3 with bank 15 at $E000 again.
prg_probe:
    lda probe_regs
    sta $5100
    lda probe_regs + 1
    sta $5114
    lda probe_regs + 2
    sta $5115
    lda probe_regs + 3
    sta $5116
    lda probe_regs + 4
    sta $5117
    lda $8000
    sta probe_got
    lda $A000
    sta probe_got + 1
    lda $C000
    sta probe_got + 2
    lda $E000
    sta probe_got + 3
    lda #3
    sta $5100
    lda #$8F
    sta $5117
    rts
prg_probe_end:

; $5100, $5114-$5117, then the banks at $8000, $A000, $C000, $E000.
prg_cases:
    .byte 0, $FF, $FF, $FF, $84,   4, 5, 6, 7     ; 32 KB bank 1
    .byte 0, $FF, $FF, $FF, $0B,   8, 9, 10, 11   ; bits 0-1 and 7 ignored
    .byte 1, $FF, $86, $FF, $05,   6, 7, 4, 5     ; 16 KB banks 3 and 2
    .byte 1, $FF, $87, $FF, $8C,   6, 7, 12, 13   ; bit 0 ignored
    .byte 2, $FF, $8A, $83, $0C,   10, 11, 3, 12  ; 16 + 8 + 8
    .byte 2, $FF, $84, $89, $8E,   4, 5, 9, 14
    .byte 3, $81, $82, $83, $0E,   1, 2, 3, 14    ; $5117 is ROM whatever bit 7 says
prg_cases_end:

.proc check_prg_modes
    copy_to_ram prg_probe, prg_probe_end, ram_code
    lda #0
    sta index
next:
    ldx index
    ldy #0
copy:
    lda prg_cases, x
    sta probe_regs, y
    inx
    iny
    cpy #5
    bne copy
    jsr ram_code
    ldy #0
compare:
    lda prg_cases, x
    sta want
    lda probe_got, y
    sta got
    expect_byte 2, "PRG modes"
    inx
    iny
    cpy #4
    bne compare
    stx index
    cpx #prg_cases_end - prg_cases
    bne next
    rts
.endproc

; 5: sprite 0 (8x16 or 8x8, at line 60) over solid background tiles. The
; sprite set is bank 0 (blank), the background set bank $FF (solid) and
; written last.
.proc check_sprite_sets
    lda #$00            ; solid tiles everywhere on page 0
    sta $5105
    lda #$20
    ldx #0
    ldy #0
    jsr fill_page
    lda #3
    sta $5101
    ldx #7
:   lda #0
    sta $5120, x
    dex
    bpl :-
    ldx #3
:   lda #$FF
    sta $5128, x
    dex
    bpl :-
    lda #$FF            ; no other sprite on the picture
    ldx #0
:   sta $2004
    dex
    bne :-
    stx $2003
    lda #59
    sta $2004           ; Y
    lda #$02
    sta $2004           ; tile
    lda #0
    sta $2004
    lda #120
    sta $2004           ; X
    lda #$20            ; 8x16: the blank sprite set
    jsr sprite_frame
    lda #0
    sta want
    lda hit
    sta got
    expect_byte 5, "hit with 8x16 sprites"
    lda #$00            ; 8x8: the set written last, solid
    jsr sprite_frame
    lda #$40
    sta want
    lda hit
    sta got
    expect_byte 5, "hit with 8x8 sprites"
    rts
.endproc

; One frame with $2000 = A and both layers shown; hit = $2002 bit 6 seen.
sprite_frame:
    pha
    lda #0
    sta hit
    bit $2002
:   bit $2002
    bpl :-
    pla
    sta $2000
    lda #0
    sta $2005
    sta $2005
    lda #$1E
    sta $2001
:   lda $2002
    bmi :+
    and #$40
    ora hit
    sta hit
    jmp :-
:   lda #0
    sta $2001
    rts

; Measures one frame: after the next NMI the line IRQ is armed for line A
; (or, with the carry set, only re-enabled), then the loop counts up to the
; following NMI. The IRQ handler reads $5204 twice.
measure_line:
    pha
    php
    jsr wait_nmi
    lda #0
    sta irq_hits
    plp
    pla
    bcs :+
    sta $5203
:   lda #$80
    sta $5204
    jmp count_until_nmi

; CPU clocks from the start of the frame to the counting loop's first pass,
; as measure_line runs it (the NMI, its handler, wait_nmi's return and the
; arming writes).
MEASURE_START = 96
; The board sees line n begin at PPU clock 7163 + 341 n.
set_passes line20_passes, 7163 + 20 * 341 - 3 * MEASURE_START
set_passes lines100_passes, 100 * 341

; 9: lines 20 and 120.
.proc check_irq_lines
    lda #$80
    sta $2000           ; NMI on
    lda #$18
    sta $2001           ; rendering on
    cli
    jsr wait_nmi
    lda $5204           ; in vertical blank
    sta got
    lda #$00
    sta want
    expect_byte 9, "$5204 in vertical blank"
    lda #20
    clc
    jsr measure_line
    lda #1
    sta want
    expect_irq_hits 9, "IRQs at line 20"
    keep_first_count
    set_window line20_passes - 2, line20_passes + 2
    expect_range 9, "line 20 count", first
    lda #$C0
    sta want
    lda status_irq
    sta got
    expect_byte 9, "$5204 in the handler"
    lda #$40
    sta want
    lda status_irq + 1
    sta got
    expect_byte 9, "$5204 read again"
    lda #120
    clc
    jsr measure_line
    lda #1
    sta want
    expect_irq_hits 9, "IRQs at line 120"
    count_since_first
    set_window lines100_passes - 2, lines100_passes + 2
    expect_range 9, "lines 20-120 count", second
    rts
.endproc

; 10: no IRQ for line 0 or 240, with the enable bit clear (but the flag is
; up), or with rendering off.
.proc check_irq_none
    lda #0
    sta want
    lda #0
    clc
    jsr measure_line
    expect_irq_hits 10, "IRQs for line 0"
    lda #240
    clc
    jsr measure_line
    expect_irq_hits 10, "IRQs for line 240"
    jsr wait_nmi
    lda #30
    sta $5203
    lda #$00
    sta $5204
    jsr past_line_30
    lda $5204
    sta got
    lda #$C0
    sta want
    expect_byte 10, "$5204 with the IRQ off"
    lda #0
    sta want
    jsr count_until_nmi
    expect_irq_hits 10, "IRQs with $5204 = 0"
    lda #0
    sta $2001
    lda #30
    clc
    jsr measure_line
    expect_irq_hits 10, "IRQs with rendering off"
    jsr wait_nmi
    jsr past_line_30
    lda $5204
    sta got
    expect_byte 10, "$5204 with rendering off"
    sei
    rts
.endproc

; From the start of the frame to about line 40: 6912 CPU clocks.
past_line_30:
    ldy #3
    ldx #0
:   nop
    nop
    dex
    bne :-
    dey
    bne :-
    rts

; 11: the length counters through $5015.
.proc check_sound
    lda #$03
    sta $5015
    lda #$1F            ; constant volume, counting down
    sta $5000
    sta $5004
    jsr wait_nmi
    lda #$08            ; length 254
    sta $5003
    lda #$00            ; length 10
    sta $5007
    lda #$03
    sta want
    lda $5015
    sta got
    expect_byte 11, "$5015 after loading"
    jsr wait_nmi        ; two frames: 7 or 8 steps of the length counters
    jsr wait_nmi
    lda $5015
    sta got
    expect_byte 11, "$5015 after 8 steps"
    jsr wait_nmi        ; 11 or 12 steps
    lda #$01
    sta want
    lda $5015
    sta got
    expect_byte 11, "$5015 once length 10 ran out"
    lda #$02
    sta $5015
    lda #$00
    sta want
    lda $5015
    sta got
    expect_byte 11, "$5015 with pulse 1 disabled"
    lda #$08
    sta $5007           ; pulse 2 enabled, loads
    sta $5003           ; pulse 1 disabled, loads nothing
    lda #$02
    sta want
    lda $5015
    sta got
    expect_byte 11, "$5015 after loading again"
    rts
.endproc

; The moving picture: pages 0 and 1 of counting tiles, extended RAM of
; attributes and banks, the pulses on. Rendering is off.
board_picture:
    lda #$44
    sta $5105           ; vertical
    lda #$20
    ldx #0
    ldy #$00
    jsr fill_page
    lda #$24
    ldx #$80
    ldy #$AA
    jsr fill_page
    lda #2
    sta $5104
    ldx #0
:   txa
    sta $5C00, x
    eor #$55
    sta $5D00, x
    eor #$AA
    sta $5E00, x
    eor #$33
    sta $5F00, x
    inx
    bne :-
    lda #1
    sta $5104
    lda #3
    sta $5101
    lda #$03
    sta $5015
    lda #$BF            ; duty 2, halted, constant volume 15
    sta $5000
    lda #$7A
    sta $5004
    jmp load_palette

; Once per frame in vertical blank.
board_frame:
    lda frame
    lsr a
    lsr a
    lsr a
    and #7
    tax
    .repeat 4, I
    stx $5128 + I       ; the background banks step every 8 frames
    inx
    .endrepeat
    lda frame
    and #$20            ; extended attributes, then plain ones, for 32 frames each
    lsr a
    lsr a
    lsr a
    lsr a
    lsr a
    sta $5104
    lda frame           ; some tiles' attributes change
    tax
    sta $5C40, x
    lda frame
    and #$0E
    ora #$80
    sta $5114
    lda $8000
    sta prg_seen
    lda #$84            ; the split: the first four tiles
    sta $5200
    lda frame
    sta $5201
    lsr a
    lsr a
    lsr a
    sta $5202
    lda frame
    and #7
    bne :+              ; the line stays from frame to frame
    lda frame
    and #63
    clc
    adc #100
    sta $5203
:   lda #$80
    sta $5204
    lda frame           ; pulse notes every 8 frames, the PCM every frame
    and #7
    bne :+
    lda frame
    and #$38
    ora #$40
    sta $5002
    lda #$08
    sta $5003
    lda frame
    asl a
    asl a
    sta $5006
    lda #$01
    sta $5007
:   lda frame
    ora #1
    sta $5011
    sta $5205
    sta $5206
    lda $5205
    sta got
    scroll_by_frame
    show_picture
    rts

; The split: the lines below show the fill page, other banks and no
; horizontal scroll.
.proc irq
    pha
    txa
    pha
    lda $5204
    sta status_irq
    lda $5204
    sta status_irq + 1
    lda display
    beq check
    lda #$FF
    sta $5105
    lda frame
    sta $5106
    lda #2
    sta $5107
    ldx #24
    .repeat 4, I
    stx $5128 + I
    inx
    .endrepeat
    scroll_home
check:
    record_irq
    lda #0
    sta $5204
    pla
    tax
    pla
    rti
.endproc

.segment "VECTORS"
    .word nmi, reset, irq
