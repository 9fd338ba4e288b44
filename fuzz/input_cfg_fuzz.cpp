// input.cfg from untrusted bytes, plain or gzip as the program's reader takes
// them: whatever loads can be named as the dialog's rows, saves, and loads
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <zlib.h>

#include "frontend/input_i.h"
#include "io/data_reader.h"

namespace {

// The program's gzip reader decompresses as it goes; here the whole stream is
// inflated first, to a bound no valid input.cfg comes near.
bool gunzip(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    uint8_t chunk[4096];
    int rc = Z_OK;
    while (rc == Z_OK && out.size() < (1u << 20)) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    return true;
}

std::vector<uint8_t> saved(input_i& in) {
    Mem_File_Writer out;
    if (emu_error_t err = in.save(out)) {
        fprintf(stderr, "save: %s\n", err);
        std::abort();
    }
    return out.bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<uint8_t> plain;
    if (size >= 2 && data[0] == 0x1F && data[1] == 0x8B && gunzip(data, size, plain)) {
        data = plain.data();
        size = plain.size();
    }
    input_i in(std::make_unique<dinput_i_null>());
    if (in.init()) std::abort();
    Mem_File_Reader reader(data, int32_t(size));
    emu_error_t err = in.load(reader);
    std::vector<binding_text_t> rows = in.binding_texts();
    if (err && !rows.empty()) std::abort(); // a failed load leaves no bindings
    if (rows.size() > size_t(max_bindings)) std::abort();
    for (const binding_text_t& r : rows)
        if (r.action.empty()) std::abort(); // every kept binding has a real action

    std::vector<uint8_t> first = saved(in);
    input_i back(std::make_unique<dinput_i_null>());
    if (back.init()) std::abort();
    Mem_File_Reader again(first.data(), int32_t(first.size()));
    if (back.load(again)) std::abort();
    if (saved(back) != first) std::abort();
    return 0;
}
