// Counter cases as tables: a board's IRQ counter driven by writes at given
// times and asked for its due time in between.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/mappers/nes_mapper.h"
#include "tests/support/mapper_board.h"

// One step of a counter case: a write, or a query of the IRQ's due time.
struct counter_step_t {
    cpu_time_t time;
    uint32_t address; // 0: query irq_due_time at time
    int data;         // the write's value, or the due time the query expects
};

constexpr int due_now = -1;   // the query expects the present time (asserted)
constexpr int due_never = -2; // no IRQ

inline void run_counter_steps(Mapper_Board& board, const std::vector<counter_step_t>& steps) {
    Nes_Mapper& m = *board.machine.mapper();
    for (size_t i = 0; i < steps.size(); i++) {
        SCOPED_TRACE("step " + std::to_string(i));
        const counter_step_t& s = steps[i];
        if (s.address) {
            board.write(s.address, s.data, s.time);
            continue;
        }
        m.advance_to(s.time);
        cpu_time_t want = s.data == due_now ? s.time : s.data == due_never ? no_irq : s.data;
        EXPECT_EQ(m.irq_due_time(s.time), want);
    }
}
