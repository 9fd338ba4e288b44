/*
 * Holds the error texts and the duration sum that sound outputs share.
 */
#include "frontend/sound_out.h"

const char err_opening_output[] = "Opening output device";
const char err_packet_not_ready[] = "Output packet not ready";

long samples_duration_ms(long count, int channels, long rate) {
    if (channels <= 0 || rate <= 0 || count <= 0) return 0;
    // Adding half the rate rounds to nearest: 735 mono values at 44100 Hz last 16.67 ms and give
    // 17.
    return (count / channels * 1000 + rate / 2) / rate;
}
