#include "frontend/sound_out.h"

const char err_opening_output[] = "Opening output device";
const char err_packet_not_ready[] = "Output packet not ready";
