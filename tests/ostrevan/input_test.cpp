// The input layer on a pipe in place of standard input: a poll never blocks,
// sees a whole line as soon as it is written, sees the end of input, and the
// reader gets every byte the poll looked at. The layer keeps its buffer for
// the life of the process, so each case runs in a child process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "input.h"

namespace {

using namespace ostrevan;

class InputPipe : public ::testing::Test {
protected:
    // Runs `body` in a forked child whose standard input is a fresh pipe; its
    // failures show as a non-zero exit.
    template <class F>
    void in_child(F body) {
        EXPECT_EXIT(
            {
                if (pipe(fds_) != 0 || dup2(fds_[0], 0) < 0) std::exit(2);
                close(fds_[0]);
                body();
                std::exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    void write_text(const std::string& s) { ASSERT_EQ(write(fds_[1], s.data(), s.size()), ssize_t(s.size())); }
    void close_writer() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    int fds_[2] = {-1, -1};
};

TEST_F(InputPipe, LinesAreSeenWholeAndNothingIsLost) {
    in_child([&] {
        EXPECT_EQ(input_available(), 0u);
        EXPECT_FALSE(input_line_ready());
        write_text("sto");
        EXPECT_EQ(input_available(), 3u);
        EXPECT_FALSE(input_line_ready());   // half a line is left for later
        write_text("p\r\nisready\nquit\n");
        EXPECT_TRUE(input_line_ready());
        std::string line;
        ASSERT_TRUE(read_input_line(line, 255));
        EXPECT_EQ(line, "stop");
        ASSERT_TRUE(input_line_ready());
        ASSERT_TRUE(read_input_line(line, 255));
        EXPECT_EQ(line, "isready");
        ASSERT_TRUE(read_input_line(line, 65535));
        EXPECT_EQ(line, "quit");
        EXPECT_EQ(input_available(), 0u);
    });
}

TEST_F(InputPipe, EndOfInputCountsAsAvailable) {
    in_child([&] {
        write_text("go depth 1\nlast line without end");
        close_writer();
        EXPECT_GT(input_available(), 0u);
        std::string line;
        ASSERT_TRUE(read_input_line(line, 255));
        EXPECT_EQ(line, "go depth 1");
        ASSERT_TRUE(read_input_line(line, 255));
        EXPECT_EQ(line, "last line without end");
        EXPECT_EQ(input_available(), 1u);
        EXPECT_TRUE(input_line_ready());
        EXPECT_FALSE(read_input_line(line, 255));
    });
}

TEST_F(InputPipe, OverlongLinesAreCutAndTheNextLineSurvives) {
    in_child([&] {
        const std::string longline(200000, 'x');
        // Written from a child so that the pipe never fills while we are not reading.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string all = longline + "\nisready\n";
            size_t done = 0;
            while (done < all.size()) {
                const ssize_t n = write(fds_[1], all.data() + done, all.size() - done);
                if (n <= 0) _exit(1);
                done += size_t(n);
            }
            _exit(0);
        }
        close_writer();
        std::string line;
        ASSERT_TRUE(read_input_line(line, 65535));
        EXPECT_EQ(line.size(), 65535u);
        ASSERT_TRUE(read_input_line(line, 255));
        EXPECT_EQ(line, "isready");
        EXPECT_FALSE(read_input_line(line, 255));
    });
}

}  // namespace
