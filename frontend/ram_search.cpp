#include "frontend/ram_search.h"

#include "core/nes_machine.h"

void Ram_Search::start(const Nes_Machine& m) {
    candidates_.clear();
    for (uint32_t a = 0; a < Nes_Machine::work_ram_size; a++)
        candidates_.push_back({uint16_t(a), value_of(m, uint16_t(a))});
    if (m.save_ram_size() > 0) {
        for (uint32_t a = 0x6000; a < 0x8000; a++)
            candidates_.push_back({uint16_t(a), value_of(m, uint16_t(a))});
    }
    started_ = true;
}

void Ram_Search::narrow(const Nes_Machine& m, const step_t& step) {
    if (!started_) return;
    auto passes = [&](const candidate_t& c, uint8_t now) {
        const uint8_t with = step.with_previous ? c.previous : step.value;
        switch (step.compare) {
        case equal: return now == with;
        case not_equal: return now != with;
        case greater: return now > with;
        case less: return now < with;
        }
        return false;
    };
    // Kept in place with their values now: remove_if's test may not change
    // what it looks at.
    size_t kept = 0;
    for (const candidate_t& c : candidates_) {
        const uint8_t now = value_of(m, c.address);
        if (passes(c, now)) candidates_[kept++] = {c.address, now};
    }
    candidates_.resize(kept);
}

void Ram_Search::clear() {
    candidates_.clear();
    started_ = false;
}

uint8_t Ram_Search::value_of(const Nes_Machine& m, uint16_t address) {
    const uint8_t* byte = m.ram_byte(address);
    return byte ? *byte : 0;
}

cheat_code_t Ram_Search::hold_code(const Nes_Machine& m, uint16_t address) {
    return {address, value_of(m, address), 0, 0, 0};
}
