// Branches through the headless runner: scripted take-overs, undo, redo and
// switches, each branch replayed from the saved film frame for frame.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/runner.h"
#include "tests/support/temp_folder.h"

namespace {

struct Shown {
    std::string picture, sound;
};

// (branch, frame) -> what was shown there, from a --hashes file with the
// branch column; the lines in order in *order when given.
std::map<std::pair<int, int>, Shown>
read_branch_hashes(const std::string& path, std::vector<std::pair<int, int>>* order = nullptr) {
    std::map<std::pair<int, int>, Shown> shown;
    std::ifstream in(path);
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream line(text);
        int frame = 0, branch = -1;
        Shown s;
        line >> frame >> s.picture >> s.sound >> branch;
        shown.emplace(std::make_pair(branch, frame), s);
        if (order) order->push_back({branch, frame});
    }
    return shown;
}

struct Branch_Row {
    int id, parent, fork, begin, end, left_at, current;
};

std::vector<Branch_Row> read_branch_list(const std::string& path) {
    std::vector<Branch_Row> rows;
    std::ifstream in(path);
    Branch_Row r;
    while (in >> r.id >> r.parent >> r.fork >> r.begin >> r.end >> r.left_at >> r.current)
        rows.push_back(r);
    return rows;
}

class Runner_Branches : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(path("input.txt")) << "0 -\n40 A\n90 R\n130 AB\n200 -\n260 L\n330 U\n"
                                            "900 RA\n1500 -\n2100 LB\n";
    }
    std::string path(const char* name) const { return dir / name; }
    Runner_Result run(std::vector<std::string> args) {
        args.push_back(cart_path("spine.nes"));
        return run_runner(args);
    }
    Temp_Folder dir;
};

TEST_F(Runner_Branches, EveryBranchReplaysFromTheFilmAsItWasPlayed) {
    // A hundred take-overs: most from the first branch at scattered frames,
    // every third from the middle of the branch just made; some undone and
    // redone.
    std::vector<std::string> args = {"--frames", "3000", "--input", path("input.txt")};
    uint32_t x = 12345;
    auto next = [&](uint32_t n) {
        x = x * 1103515245u + 12345u;
        return int((x >> 8) % n);
    };
    const char* const pads[] = {"A", "B", "R", "LA", "UB", "S"};
    int last_fork = 0, last_length = 0;
    bool on_last = false;
    for (int i = 0; i < 100; i++) {
        int at = 100 + next(2800);
        if (i % 3 == 2 && on_last) {
            at = last_fork + last_length / 2;
        } else {
            args.insert(args.end(), {"--branch", "0"});
        }
        const int length = 10 + next(40);
        args.push_back("--take-over");
        args.push_back(std::to_string(at) + ":" + std::to_string(length) + ":" + pads[next(6)]);
        last_fork = at;
        last_length = length;
        on_last = true;
        if (i % 7 == 3) args.insert(args.end(), {"--undo", "--play", "5"});
        if (i % 7 == 5) args.insert(args.end(), {"--undo", "--undo", "--redo", "--play", "5"});
        on_last = on_last && i % 7 != 3 && i % 7 != 5;
    }
    args.insert(args.end(), {"--hashes", path("played.txt"), "--branch-list", path("lines.txt"),
                             "--save-film", path("branches.film")});
    Runner_Result played = run(args);
    ASSERT_EQ(played.exit_status, 0) << played.err;
    const std::vector<Branch_Row> lines = read_branch_list(path("lines.txt"));
    ASSERT_EQ(lines.size(), 101u);

    // Each branch from where it leaves the first one to its end.
    std::vector<std::string> replay = {"--film", path("branches.film"), "--frames", "0"};
    for (const Branch_Row& l : lines) {
        replay.insert(replay.end(),
                      {"--branch", std::to_string(l.id), "--goto", std::to_string(l.fork), "--play",
                       std::to_string(l.end - l.fork)});
    }
    replay.insert(replay.end(),
                  {"--hashes", path("replayed.txt"), "--branch-list", path("read.txt")});
    Runner_Result replayed = run(replay);
    ASSERT_EQ(replayed.exit_status, 0) << replayed.err;
    // The tree comes back as it was played: every branch with its parent,
    // fork and frames.
    const std::vector<Branch_Row> read = read_branch_list(path("read.txt"));
    ASSERT_EQ(read.size(), lines.size());
    for (size_t i = 0; i < read.size(); i++) {
        SCOPED_TRACE(lines[i].id);
        EXPECT_EQ(read[i].id, lines[i].id);
        EXPECT_EQ(read[i].parent, lines[i].parent);
        EXPECT_EQ(read[i].fork, lines[i].fork);
        EXPECT_EQ(read[i].begin, lines[i].begin);
        EXPECT_EQ(read[i].end, lines[i].end);
    }

    const auto before = read_branch_hashes(path("played.txt"));
    const auto after = read_branch_hashes(path("replayed.txt"));
    int compared = 0;
    for (const auto& [key, shown] : after) {
        const auto it = before.find(key);
        if (it == before.end()) continue;
        compared++;
        EXPECT_EQ(shown.picture, it->second.picture)
            << "branch " << key.first << " frame " << key.second;
    }
    // Every frame played live on a branch after its fork was replayed.
    int live = 0;
    for (const auto& [key, shown] : before) {
        for (const Branch_Row& l : lines)
            if (l.id == key.first && key.second >= l.fork && key.second < l.end) live++;
    }
    EXPECT_GE(compared, live);
    EXPECT_GT(compared, 3000);
}

TEST_F(Runner_Branches, UndoShowsTheFrameTheTakeOverLeft) {
    Runner_Result r = run({"--frames", "1200", "--input", path("input.txt"), "--take-over",
                           "700:40:B", "--undo", "--play", "3", "--redo", "--play", "1", "--hashes",
                           path("a.txt"), "--branch-list", path("lines.txt")});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    std::vector<std::pair<int, int>> order;
    const auto shown = read_branch_hashes(path("a.txt"), &order);
    ASSERT_EQ(order.size(), 1200u + 40 + 3 + 1);
    // Back on the first branch, the frames from 700 on are those it showed.
    for (int i = 0; i < 3; i++) {
        const std::pair<int, int> at = order[1240 + size_t(i)];
        EXPECT_EQ(at, std::make_pair(0, 700 + i));
        EXPECT_EQ(shown.at(at).picture, shown.at({0, 700 + i}).picture);
    }
    // Redo lands where undo left the new branch: after its 40 frames.
    EXPECT_EQ(order.back(), std::make_pair(1, 740));
    const std::vector<Branch_Row> lines = read_branch_list(path("lines.txt"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].left_at, 703);
    EXPECT_EQ(lines[1].fork, 700);
    EXPECT_EQ(lines[1].current, 1);
}

TEST_F(Runner_Branches, WrongBranchStepsAreErrors) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"nothing to undo", {"--undo"}, 1, "No branch to go to"},
        {"no such branch", {"--branch", "4"}, 1, "No branch to go to"},
        {"take-over without a button", {"--take-over", "10:5:-"}, 2, "--take-over needs"},
        {"take-over without a count", {"--take-over", "10"}, 2, "--take-over needs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--frames", "100"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Runner_Result r = run(args);
        EXPECT_EQ(r.exit_status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

} // namespace
