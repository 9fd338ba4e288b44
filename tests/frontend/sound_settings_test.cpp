// The sound dialog's sample-rate text.
#include <gtest/gtest.h>

#include "frontend/sound_settings.h"

TEST(SoundDialogText, RateFromText) {
    struct Case {
        const char* text;
        bool taken;
        uint16_t rate; // the rate afterwards, starting from 22050
    } cases[] = {
        {"7000", true, 7000},
        {"44100", true, 44100},
        {"99999", true, 48000},
        {"1000", true, 6000},
        {"0000", true, 6000},
        {"800", false, 22050},
        {"120000", false, 22050},
        {"", false, 22050},
        {"4410a", false, 22050},
        {" 8000", false, 22050},
        {"-8000", false, 22050},
        {"+8000", false, 22050},
        {"8000 ", false, 22050},
        {"123456789", false, 22050},
        // Longer texts are cut to 7 characters before the length counts.
        {"1234567", false, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint16_t rate = 22050;
        EXPECT_EQ(rate_from_dialog_text(c.text, &rate), c.taken);
        EXPECT_EQ(rate, c.rate);
    }
}
