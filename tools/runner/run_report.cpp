#include "tools/runner/run_report.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/composite_filter.h"
#include "core/nes_emu.h"
#include "frontend/screenshot.h"
#include "tools/runner/run.h"

namespace {

void print_nametables(const Nes_Machine& m) {
    const Nes_Picture_Unit& ppu = m.ppu();
    for (int slot = 0; slot < 4; slot++) {
        std::printf("nametable $%04X:\n", 0x2000 + slot * 0x400);
        const uint8_t* page = ppu.nt_pages[slot];
        for (int row = 0; row < 30; row++) {
            char text[33];
            for (int col = 0; col < 32; col++) {
                int tile = page[row * 32 + col];
                text[col] = (tile >= 32 && tile <= 126) ? char(tile) : '.';
            }
            text[32] = 0;
            std::printf("%s\n", text);
        }
    }
}

std::string read_text(const Nes_Machine& m, uint32_t address) {
    std::string text;
    for (int i = 0; i < 4096; i++) {
        int c = m.peek(address + i);
        if (!c) break;
        text += char(c);
    }
    return text;
}

std::string json_escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (uint8_t(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// The last frame through the composite filter, and with each pixel's colour
// code turned into RGB through the filter's 512-colour output.
emu_error_t write_screenshots(const Runner_Options& opt, Composite_Filter& filter,
                              const frame_report_t* frame) {
    if (!frame || !frame->picture_start) return "No picture to write";
    const frame_report_t& f = *frame;
    std::vector<uint8_t> colors(Composite_Filter::color_count * 3);
    // Only the colours are asked for: the filter's table stays as it is.
    composite_setup_t setup = filter.setup();
    setup.rgb_out = colors.data();
    if (emu_error_t err = filter.configure(setup)) return err;
    if (!opt.screenshot_path.empty()) {
        if (emu_error_t err = write_frame_png(opt.screenshot_path.c_str(), filter, f)) return err;
    }
    if (!opt.screenshot_raw_path.empty()) {
        std::vector<uint8_t> rgb(256 * 240 * 3);
        for (int y = 0; y < 240; y++) {
            const uint8_t* row = f.picture_start + long(y) * f.row_stride;
            for (int x = 0; x < 256; x++) {
                const uint8_t* c = &colors[size_t(f.color_codes[row[x]] & 0x1FF) * 3];
                std::memcpy(&rgb[(size_t(y) * 256 + x) * 3], c, 3);
            }
        }
        if (emu_error_t err =
                write_png_rgb888(opt.screenshot_raw_path.c_str(), rgb.data(), 256, 240))
            return err;
    }
    return nullptr;
}

} // namespace

emu_error_t report_run(const Runner_Options& opt, Run& run, int* exit_status) {
    Nes_Machine& machine = run.machine();
    std::string status_text;
    int status = -1;
    if (opt.until_status) {
        if (run.status_seen()) {
            status = machine.peek(0x6000);
            status_text = read_text(machine, 0x6004);
            std::printf("status: %d\n%s\n", status, status_text.c_str());
        } else {
            std::printf("status: none\n");
        }
    }
    for (const Peek_Request& p : opt.peeks) {
        std::printf("$%04X:", p.address);
        for (int i = 0; i < p.length; i++) std::printf(" %02X", machine.peek(p.address + i));
        std::printf("\n");
    }
    for (uint32_t a : opt.texts) std::printf("%s\n", read_text(machine, a).c_str());
    if (opt.nametable_text) print_nametables(machine);
    const frame_report_t* f = run.session().recorder().frame();
    if (!opt.screenshot_path.empty() || !opt.screenshot_raw_path.empty()) {
        if (emu_error_t err = write_screenshots(opt, run.session().picture().video_filter(), f))
            return err;
    }
    const double fps = run.seconds() > 0 ? run.frames() / run.seconds() : 0.0;
    if (opt.bench) std::printf("%.0f frames per second\n", fps);
    if (opt.json) {
        std::printf("{\"frames\":%d,\"result\":\"%s\"", run.frames(),
                    opt.until_status
                        ? (run.status_seen() ? (status == 0 ? "passed" : "failed") : "none")
                        : "ran");
        if (status >= 0)
            std::printf(",\"status\":%d,\"text\":\"%s\"", status, json_escape(status_text).c_str());
        std::printf(",\"picture_crc\":\"%08x\",\"sound_crc\":\"%08x\"", f ? picture_crc(*f) : 0,
                    run.samples_crc());
        if (opt.bench) std::printf(",\"fps\":%.1f", fps);
        std::printf("}\n");
    }
    *exit_status = opt.until_status && (!run.status_seen() || status != 0) ? 3 : 0;
    return nullptr;
}
