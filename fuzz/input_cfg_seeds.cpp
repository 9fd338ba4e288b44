// Writes the seed corpus of fuzz_input_cfg with the program's own writer:
// input.cfg files of the default bindings, of every kind of control, and a
// plain copy of one.
//   input_cfg_seeds DIR
#include <cstdio>
#include <string>

#include "frontend/input_i.h"
#include "io/file_io.h"

namespace {

bool write(const std::string& path, bool gzip, input_i& in) {
    emu_error_t err = write_file_safely(path, gzip, [&](Data_Writer& w) { return in.save(w); });
    if (err) fprintf(stderr, "%s: %s\n", path.c_str(), err);
    return !err;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: input_cfg_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    auto devices = std::make_unique<dinput_i_null>();
    dinput_i_null& pads = *devices;
    input_i in(std::move(devices));
    in.init();
    const guid_t model = {{0x03, 0, 0x11, 0x22, 0x5E, 0x04, 0, 0, 0x8E, 0x02, 0, 0, 0, 0, 0, 0}};
    pads.attach_joystick(model, "Pad", 8, 1, 4);
    in.set_default_bindings();
    bool ok =
        write(dir + "/defaults.cfg", true, in) && write(dir + "/defaults-plain.cfg", false, in);

    in.bindings().clear();
    guid_t second = model;
    second.bytes[6] = 1;
    int id = pads.attach_joystick(second, "Second pad");
    for (int32_t a = 0; a < action_count; a++) in.bindings().add(key_event(0x10 + a, true), a);
    in.bindings().add(joystick_event(id, control_axis, 7, axis_minimum), action_pad2_a + pad_left);
    in.bindings().add(joystick_event(id, control_hat, 3, 315), action_rewind_toggle);
    in.bindings().add(joystick_event(id, control_button, 31, 1), action_rapid_fire_2);
    ok = ok && write(dir + "/every-action.cfg", true, in);
    return ok ? 0 : 1;
}
