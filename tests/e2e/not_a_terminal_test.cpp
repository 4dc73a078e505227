// Started without a terminal on standard input or output: one line on standard error, status 2,
// nothing else done.

#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/pty_session.h"

namespace tf::e2e {
namespace {

// Runs the program once for each mix of streams in which input or output is not a terminal, in a
// fresh directory each time. The status, both captured streams and the absence of a card file are
// then checked.
TEST(NotATerminal, EndsWithStatusTwoAndOneLineOnStandardError) {
  struct {
    const char* name;
    Stream in;
    Stream out;
  } cases[] = {
      {"input from /dev/null, output to a pipe", Stream::DevNull, Stream::Pipe},
      {"input and output pipes", Stream::Pipe, Stream::Pipe},
      {"input a terminal, output a pipe", Stream::Terminal, Stream::Pipe},
      {"input a pipe, output a terminal", Stream::Pipe, Stream::Terminal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir directory;
    PlainRun run = RunWithStreams(directory.path(), c.in, c.out);
    // The status is empty when the run had to be killed, so this must stop the test before the
    // dereference below.
    ASSERT_TRUE(run.exitStatus.has_value()) << "the program did not end";
    EXPECT_EQ(*run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(run.err.ends_with('\n')) << run.err;
    EXPECT_GT(run.err.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "tfc1"));
  }
}

}  // namespace
}  // namespace tf::e2e
