// The terminal-side figures of telefiler, taken on the real binary in a pseudo-terminal: start to
// first full frame, a lone Esc, CPU and wake-ups while waiting, bytes sent per typed character, the
// time of a letter scan that finds nothing and peak memory. Each is taken once over a card file of
// a million cards and once over an empty one, and printed as a table next to its target.
//
// Usage: terminal_bench [TELEFILER [CARDS]]
//   TELEFILER  the release binary to measure; else $TELEFILER_BINARY; else the telefiler next to
//              this program (the build directory has both)
//   CARDS      how many cards the large file holds (1,000,000 unless told)
//
// Every wait has a limit after which the child is killed, so a broken run ends by itself. No figure
// is asserted: the table says whether each target is met, and the exit status only reports whether
// the measuring itself worked.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cards/card_record.h"
#include "console/renderer.h"
#include "support/pty_start.h"
#include "support/temp_dir.h"

namespace tf::terminal_bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::int32_t kDefaultCards = 1'000'000;
constexpr int kStartRuns = 20;
constexpr int kScanRuns = 5;
// A lone Esc is the Esc key once the escape wait (50 ms unless ESCDELAY says) has passed; then the
// terminal is restored and the program ends, well within 5 ms more.
constexpr double kEscLimitMs = 55;
constexpr std::string_view kTyped = "ACME WIDGETS LIMITED";  // 20 characters into the company field
// The longest any single wait may take before the child is killed and the run called broken.
constexpr milliseconds kLimit{15000};
// Output is over once nothing more has come for this long.
constexpr milliseconds kQuiet{30};
constexpr milliseconds kIdleSpan{2000};

// The first frame paints every cell, so the prompt arrives whole, trailing blank included. Later
// frames send only the cells that changed, so a blank that happens to stand where a blank stood is
// not sent again: the markers for those frames stop at the last letter.
constexpr std::string_view kFirstFramePrompt = "Enter Option : ";
constexpr std::string_view kMenuPrompt = "Enter Option";
constexpr std::string_view kLetterPrompt = "First Letter Of Company";
constexpr std::string_view kPressAnyKey = "Press Any Key To Continue";
constexpr std::string_view kCardEntryTitle = "Add New Records";

// What the program writes to give the terminal back on its way out: colours reset, the
// terminal's own cursor shape, the cursor shown.
std::string ResetBytes() {
  return "\x1b[0m" + cursorShapeReset(TerminalKind::xterm) + "\x1b[?25h\x1b[?2004l";
}

double Ms(Clock::duration span) { return std::chrono::duration<double, std::milli>(span).count(); }

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

[[noreturn]] void FailErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

using testing::TempDir;

// Writes all the bytes, looping on short writes and EINTR.
void WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) FailErrno("writing the card file");
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
}

// A company as typed: 3 to 30 random capitals, then "_" to the field's width as the editor leaves
// an untouched tail.
std::string RandomCompany(std::mt19937& random) {
  std::uniform_int_distribution<int> length(3, 30);
  std::uniform_int_distribution<int> letter('A', 'Z');
  std::string company(static_cast<std::size_t>(length(random)), ' ');
  for (char& c : company) c = static_cast<char>(letter(random));
  company.resize(layoutOf(Field::company).width, '_');
  return company;
}

// Writes a tfc1 of `count` cards numbered 1 to count, every field but the company "_" across, in
// blocks of a few thousand cards so that this process stays small (its own memory is the floor of
// the child's ru_maxrss, see OwnAnonymousKiB), then makes it durable so that no writeback disturbs
// the timing.
void WriteCardFile(const fs::path& path, std::int32_t count) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) FailErrno("creating " + path.string());
  constexpr std::size_t kBlockCards = 4096;
  std::vector<std::uint8_t> block(kBlockCards * kRecordSize);
  std::mt19937 random(1994);
  CardRecord card = blankCard();
  std::size_t filled = 0;
  for (std::int32_t n = 1; n <= count; ++n) {
    card.sequence = n;
    card.setField(Field::company, RandomCompany(random));
    encodeCardInto(card, block.data() + filled * kRecordSize);
    if (++filled == kBlockCards || n == count) {
      WriteAll(fd, block.data(), filled * kRecordSize);
      filled = 0;
    }
  }
  if (::fdatasync(fd) != 0) FailErrno("syncing the card file");
  ::close(fd);
}

// Reads the whole file in 1 MiB chunks and throws the bytes away, as `cat tfc1 > /dev/null`.
double ReadOnceMs(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailErrno("opening " + path.string());
  std::vector<char> chunk(1 << 20);
  const Clock::time_point start = Clock::now();
  while (::read(fd, chunk.data(), chunk.size()) > 0) {
  }
  const double ms = Ms(Clock::now() - start);
  ::close(fd);
  return ms;
}

// How a child ended: when, its wait status and its resource use.
struct Ended {
  Clock::time_point at;
  int status = 0;
  rusage usage{};
};

// One run of the program on its own 80 x 25 pseudo-terminal, in the given directory. The
// destructor kills a child that is still running, so no run outlives its measurement.
class PtyChild {
 public:
  PtyChild(const fs::path& binary, const fs::path& directory);
  ~PtyChild();
  PtyChild(const PtyChild&) = delete;
  PtyChild& operator=(const PtyChild&) = delete;

  pid_t pid() const { return pid_; }
  Clock::time_point forked() const { return forked_; }
  std::size_t outputSize() const { return output_.size(); }

  // Sends bytes as if typed on the keyboard.
  void send(std::string_view bytes);
  // Reads output until `text` shows in what came from byte `from` on; the moment it was read.
  Clock::time_point waitForText(std::string_view text, std::size_t from);
  // Reads output until some comes; the moment it was read, or nothing if none came within `limit`.
  std::optional<Clock::time_point> waitForOutput(milliseconds limit);
  // Reads output until none has come for `quiet`.
  void settle(milliseconds quiet = kQuiet);
  // Reads whatever output comes during `span`; the number of bytes.
  std::size_t readFor(milliseconds span);
  // Waits for the program to end, reading its last output.
  Ended waitForExit();

 private:
  // Waits at most `limit` for output or the child's end; true when output came.
  bool pump(milliseconds limit);
  bool readMaster();
  std::string describe() const;

  int master_ = -1;
  int pidfd_ = -1;
  pid_t pid_ = -1;
  bool masterOpen_ = true;
  bool reaped_ = false;
  Clock::time_point forked_;
  Clock::time_point lastRead_;
  std::optional<Clock::time_point> exitedAt_;
  std::string output_;
};

PtyChild::PtyChild(const fs::path& binary, const fs::path& directory) {
  testing::PtyProcess pty = testing::OpenPty(25, 80);
  master_ = pty.master;
  testing::StartOnPty(pty, binary, directory, "xterm-256color");
  ::close(pty.slave);
  pid_ = pty.pid;
  forked_ = pty.forked;
  // Through syscall(2): glibc 2.36 declares pidfd_open without C linkage for C++.
  pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) FailErrno("pidfd_open");
}

PtyChild::~PtyChild() {
  if (!reaped_ && pid_ > 0) {
    // The child leads its own session and process group once login_tty has run; before that,
    // only the child itself exists to be killed.
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (pidfd_ >= 0) ::close(pidfd_);
  if (master_ >= 0) ::close(master_);
}

void PtyChild::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) FailErrno("writing to the pseudo-terminal");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads everything waiting on the master; false once the child's side has gone (EIO).
bool PtyChild::readMaster() {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      lastRead_ = Clock::now();
      output_.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
  }
}

bool PtyChild::pump(milliseconds limit) {
  pollfd fds[2] = {{pidfd_, POLLIN, 0}, {masterOpen_ ? master_ : -1, POLLIN, 0}};
  const int ready = ::poll(fds, 2, static_cast<int>(limit.count()));
  if (ready < 0 && errno != EINTR) FailErrno("poll");
  if (ready <= 0) return false;
  if ((fds[0].revents & POLLIN) && !exitedAt_) exitedAt_ = Clock::now();
  if (fds[1].revents == 0) return false;
  const std::size_t before = output_.size();
  masterOpen_ = readMaster();
  return output_.size() > before;
}

// The last of the output, with escapes made visible, for a failure message.
std::string PtyChild::describe() const {
  std::string tail;
  for (char c : output_.substr(output_.size() > 300 ? output_.size() - 300 : 0)) {
    tail += (c == '\x1b') ? std::string("\\e") : std::string(1, c);
  }
  return "; last output: \"" + tail + "\"";
}

Clock::time_point PtyChild::waitForText(std::string_view text, std::size_t from) {
  const Clock::time_point deadline = Clock::now() + kLimit;
  while (output_.find(text, from) == std::string::npos) {
    if (exitedAt_ && !masterOpen_)
      Fail("the program ended before \"" + std::string(text) + "\"" + describe());
    if (Clock::now() >= deadline) Fail("no \"" + std::string(text) + "\" within the limit" + describe());
    pump(milliseconds(50));
  }
  return lastRead_;
}

std::optional<Clock::time_point> PtyChild::waitForOutput(milliseconds limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (Clock::now() < deadline && masterOpen_) {
    if (pump(milliseconds(10))) return lastRead_;
  }
  return std::nullopt;
}

void PtyChild::settle(milliseconds quiet) {
  const Clock::time_point deadline = Clock::now() + kLimit;
  while (pump(quiet) && Clock::now() < deadline) {
  }
}

std::size_t PtyChild::readFor(milliseconds span) {
  const std::size_t before = output_.size();
  const Clock::time_point end = Clock::now() + span;
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    pump(std::chrono::ceil<milliseconds>(end - now));
  }
  return output_.size() - before;
}

Ended PtyChild::waitForExit() {
  const Clock::time_point deadline = Clock::now() + kLimit;
  while (!exitedAt_) {
    if (Clock::now() >= deadline) Fail("the program did not end within the limit" + describe());
    pump(milliseconds(50));
  }
  Ended ended;
  ended.at = *exitedAt_;
  if (::wait4(pid_, &ended.status, 0, &ended.usage) != pid_) FailErrno("wait4");
  reaped_ = true;
  if (masterOpen_) readMaster();
  return ended;
}

// What the process has used so far: CPU time and context switches. A process that sleeps in
// poll(2) until a key comes adds nothing to any of them; every wake-up adds a voluntary switch.
struct ProcessUse {
  long ticks = 0;        // utime + stime from /proc/<pid>/stat, in clock ticks
  long long cpuNs = -1;  // time on the CPU from /proc/<pid>/schedstat; -1 where the kernel keeps none
  long voluntary = 0;    // voluntary_ctxt_switches: each a sleep after a wake-up
  long involuntary = 0;  // nonvoluntary_ctxt_switches: preempted while running

  ProcessUse operator-(const ProcessUse& earlier) const {
    return {ticks - earlier.ticks, cpuNs < 0 ? -1 : cpuNs - earlier.cpuNs, voluntary - earlier.voluntary,
            involuntary - earlier.involuntary};
  }
};

// The value of one "Name:   value" line of /proc/<pid>/status.
long StatusValue(const std::string& who, std::string_view name) {
  std::ifstream status("/proc/" + who + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name) && line.size() > name.size() && line[name.size()] == ':') {
      return std::stol(line.substr(name.size() + 1));
    }
  }
  Fail("no " + std::string(name) + " in /proc/" + who + "/status");
}

// utime + stime, fields 14 and 15 of /proc/<pid>/stat, counted after the command's closing ")".
long CpuTicks(const std::string& who) {
  std::ifstream stat("/proc/" + who + "/stat");
  const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = all.rfind(')');
  if (close == std::string::npos) Fail("cannot read /proc/" + who + "/stat");
  std::istringstream fields(all.substr(close + 1));
  const std::vector<std::string> field{std::istream_iterator<std::string>(fields), {}};
  if (field.size() < 13) Fail("cannot read /proc/" + who + "/stat");
  return std::stol(field[11]) + std::stol(field[12]);
}

ProcessUse ReadUse(pid_t pid) {
  const std::string who = std::to_string(pid);
  ProcessUse use;
  use.ticks = CpuTicks(who);
  std::ifstream schedstat("/proc/" + who + "/schedstat");
  if (!(schedstat >> use.cpuNs)) use.cpuNs = -1;
  use.voluntary = StatusValue(who, "voluntary_ctxt_switches");
  use.involuntary = StatusValue(who, "nonvoluntary_ctxt_switches");
  return use;
}

// What a program waiting for a key did over the idle span: CPU, switches and bytes sent.
struct Idle {
  ProcessUse use;
  std::size_t bytes = 0;
};

// Leaves the program alone at whatever it waits for and sees what it did meanwhile.
Idle MeasureIdle(PtyChild& child) {
  child.settle(milliseconds(100));
  const ProcessUse before = ReadUse(child.pid());
  Idle idle;
  idle.bytes = child.readFor(kIdleSpan);
  idle.use = ReadUse(child.pid()) - before;
  return idle;
}

// Everything measured over one card file.
struct Figures {
  std::vector<double> startMs;
  std::vector<double> escResetMs;
  std::vector<double> escExitMs;
  int badExits = 0;
  Idle menuIdle, fieldIdle, pressKeyIdle;
  std::vector<double> bytesPerCharacter;
  std::vector<double> echoMs;
  std::vector<double> scanMs;
  double readOnceMs = 0;
  long hwmKiB = 0;
  long maxRssKiB = 0;
  long benchAnonKiB = 0;
};

// Starts the program, times its first full frame, then a lone Esc to the reset bytes and to the
// process's end; again and again.
void MeasureStartAndEsc(const fs::path& binary, const fs::path& dir, Figures& f) {
  const std::string reset = ResetBytes();
  for (int run = 0; run < kStartRuns; ++run) {
    PtyChild child(binary, dir);
    f.startMs.push_back(Ms(child.waitForText(kFirstFramePrompt, 0) - child.forked()));
    child.settle();
    const std::size_t from = child.outputSize();
    const Clock::time_point esc = Clock::now();
    child.send("\x1b");
    f.escResetMs.push_back(Ms(child.waitForText(reset, from) - esc));
    const Ended ended = child.waitForExit();
    f.escExitMs.push_back(Ms(ended.at - esc));
    if (!WIFEXITED(ended.status) || WEXITSTATUS(ended.status) != 0) ++f.badExits;
  }
}

// Opens card entry, waits in the company field, then types into it one character at a time,
// counting the bytes sent back for each.
void MeasureTyping(const fs::path& binary, const fs::path& dir, Figures& f) {
  PtyChild child(binary, dir);
  child.waitForText(kFirstFramePrompt, 0);
  child.settle();
  const std::size_t from = child.outputSize();
  child.send("a\r");
  child.waitForText(kCardEntryTitle, from);
  f.fieldIdle = MeasureIdle(child);
  for (char c : kTyped) {
    const std::size_t before = child.outputSize();
    const Clock::time_point typed = Clock::now();
    child.send(std::string_view(&c, 1));
    if (const auto echoed = child.waitForOutput(milliseconds(1000))) f.echoMs.push_back(Ms(*echoed - typed));
    child.settle();
    f.bytesPerCharacter.push_back(static_cast<double>(child.outputSize() - before));
  }
  // Nothing typed is saved: the card is left unfinished and the program is killed with it.
}

// The anonymous memory of this process (KiB). A forked child starts out counting these pages as its
// own, and exec keeps that count in the child's ru_maxrss: it is the floor of that figure, while
// VmHWM, read before the child quits, counts only the program's own image.
long OwnAnonymousKiB() { return StatusValue("self", "RssAnon"); }

// One find for the letter "9", which no company starts with: the time from its Enter until the
// scan's end shows, and back to the menu.
double TimeEmptyFind(PtyChild& child, Figures& f, bool first) {
  std::size_t from = child.outputSize();
  child.send("f\r");
  child.waitForText(kLetterPrompt, from);
  child.settle();
  child.send("9");
  child.waitForOutput(milliseconds(1000));
  child.settle();
  from = child.outputSize();
  const Clock::time_point entered = Clock::now();
  child.send("\r");
  const double ms = Ms(child.waitForText(kPressAnyKey, from) - entered);
  if (first) f.pressKeyIdle = MeasureIdle(child);
  from = child.outputSize();
  child.send(" ");
  child.waitForText(kMenuPrompt, from);
  child.settle();
  return ms;
}

// Waits at the menu, runs the finds, then quits and takes the peak memory: VmHWM just before the
// Esc, ru_maxrss from wait4 after the end.
void MeasureFindAndMemory(const fs::path& binary, const fs::path& dir, Figures& f) {
  f.benchAnonKiB = OwnAnonymousKiB();
  PtyChild child(binary, dir);
  child.waitForText(kFirstFramePrompt, 0);
  f.menuIdle = MeasureIdle(child);
  for (int run = 0; run < kScanRuns; ++run) f.scanMs.push_back(TimeEmptyFind(child, f, run == 0));
  f.hwmKiB = StatusValue(std::to_string(child.pid()), "VmHWM");
  child.send("\x1b");
  f.maxRssKiB = child.waitForExit().usage.ru_maxrss;
  std::vector<double> reads;
  for (int run = 0; run < 3; ++run) reads.push_back(ReadOnceMs(dir / "tfc1"));
  std::sort(reads.begin(), reads.end());
  f.readOnceMs = reads[1];
}

Figures MeasureAll(const fs::path& binary, const fs::path& dir) {
  Figures f;
  MeasureStartAndEsc(binary, dir, f);
  MeasureTyping(binary, dir, f);
  MeasureFindAndMemory(binary, dir, f);
  return f;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Max(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double Mean(const std::vector<double>& values) {
  return values.empty() ? 0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

std::string Format(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One line of the table: a figure for each card file, the target, and whether both meet it.
struct Row {
  std::string what;
  std::string large;
  std::string empty;
  std::string target;
  std::string met;
};

std::string Met(std::optional<bool> met) { return !met ? "-" : *met ? "yes" : "NO"; }

// A row of two figures printed with `format`; `meets` says whether a figure meets the target.
template <typename Meets>
Row FigureRow(const std::string& what, const char* format, double large, double empty,
              const std::string& target, Meets meets) {
  return {what, Format(format, large), Format(format, empty), target, Met(meets(large) && meets(empty))};
}

Row InfoRow(const std::string& what, const char* format, double large, double empty) {
  return {what, Format(format, large), Format(format, empty), "", Met(std::nullopt)};
}

// CPU over the idle span: clock ticks and, where the kernel keeps them, nanoseconds.
std::string IdleCpuText(const Idle& idle) {
  std::string text = Format("%.0f ticks", static_cast<double>(idle.use.ticks));
  if (idle.use.cpuNs >= 0) text += Format(", %.0f ns", static_cast<double>(idle.use.cpuNs));
  return text;
}

// Context switches and output over the idle span.
std::string IdleSwitchText(const Idle& idle) {
  return Format("%.0f vol", static_cast<double>(idle.use.voluntary)) +
         Format(", %.0f invol", static_cast<double>(idle.use.involuntary)) +
         Format(", %.0f B", static_cast<double>(idle.bytes));
}

bool IdleCpuNone(const Idle& idle) { return idle.use.ticks == 0 && idle.use.cpuNs <= 0; }
bool IdleSwitchNone(const Idle& idle) {
  return idle.use.voluntary == 0 && idle.use.involuntary == 0 && idle.bytes == 0;
}

// Two rows for one prompt: the CPU it used and the wake-ups it had while no key came.
std::vector<Row> IdleRows(const std::string& where, const Idle& large, const Idle& empty) {
  return {
      {"2 s " + where + ": utime+stime, CPU", IdleCpuText(large), IdleCpuText(empty), "none",
       Met(IdleCpuNone(large) && IdleCpuNone(empty))},
      {"2 s " + where + ": switches, output", IdleSwitchText(large), IdleSwitchText(empty), "none",
       Met(IdleSwitchNone(large) && IdleSwitchNone(empty))},
  };
}

// A ratio of two times, or "-" when the baseline is too small to divide by (an empty file).
std::string RatioText(double measured, double baseline) {
  return baseline > 0.05 ? Format("%.2f", measured / baseline) : "-";
}

// 1 MB here is 1,000,000 bytes: ru_maxrss and VmHWM count KiB.
double Megabytes(long kib) { return static_cast<double>(kib) * 1024.0 / 1e6; }

std::vector<Row> Table(const Figures& a, const Figures& b) {
  const auto under = [](double limit) { return [limit](double v) { return v < limit; }; };
  const auto atMost = [](double limit) { return [limit](double v) { return v <= limit; }; };
  const std::string runs = std::to_string(kStartRuns);
  std::vector<Row> rows = {
      FigureRow("start to first full frame, median of " + runs, "%.2f ms", Median(a.startMs),
                Median(b.startMs), "< 20 ms", under(20)),
      FigureRow("start to first full frame, max of " + runs, "%.2f ms", Max(a.startMs), Max(b.startMs),
                "< 20 ms", under(20)),
      FigureRow("lone Esc to terminal reset bytes, median", "%.2f ms", Median(a.escResetMs),
                Median(b.escResetMs), "<= 55 ms", atMost(kEscLimitMs)),
      FigureRow("lone Esc to process end (waitpid), median", "%.2f ms", Median(a.escExitMs),
                Median(b.escExitMs), "<= 55 ms", atMost(kEscLimitMs)),
      FigureRow("lone Esc to process end (waitpid), max", "%.2f ms", Max(a.escExitMs), Max(b.escExitMs),
                "<= 55 ms", atMost(kEscLimitMs)),
      FigureRow("runs not ending with status 0", "%.0f", a.badExits, b.badExits, "0", atMost(0)),
  };
  const std::vector<Row> idle[] = {IdleRows("at the menu", a.menuIdle, b.menuIdle),
                                   IdleRows("in company field", a.fieldIdle, b.fieldIdle),
                                   IdleRows("at Press Any Key", a.pressKeyIdle, b.pressKeyIdle)};
  for (const std::vector<Row>& pair : idle) rows.insert(rows.end(), pair.begin(), pair.end());
  const std::vector<Row> rest = {
      FigureRow("bytes per typed character, max of 20", "%.0f B", Max(a.bytesPerCharacter),
                Max(b.bytesPerCharacter), "<= 32 B", atMost(32)),
      FigureRow("bytes per typed character, mean of 20", "%.1f B", Mean(a.bytesPerCharacter),
                Mean(b.bytesPerCharacter), "<= 32 B", atMost(32)),
      InfoRow("key to echo, median", "%.2f ms", Median(a.echoMs), Median(b.echoMs)),
      InfoRow("letter scan finding nothing, median of 5", "%.1f ms", Median(a.scanMs), Median(b.scanMs)),
      InfoRow("letter scan finding nothing, max of 5", "%.1f ms", Max(a.scanMs), Max(b.scanMs)),
      InfoRow("reading tfc1 once (1 MiB reads), median of 3", "%.1f ms", a.readOnceMs, b.readOnceMs),
      {"letter scan median / reading tfc1 once", RatioText(Median(a.scanMs), a.readOnceMs),
       RatioText(Median(b.scanMs), b.readOnceMs), "", Met(std::nullopt)},
      FigureRow("peak memory, ru_maxrss from wait4", "%.2f MB", Megabytes(a.maxRssKiB),
                Megabytes(b.maxRssKiB), "< 8 MB", under(8)),
      FigureRow("peak memory, VmHWM before quitting", "%.2f MB", Megabytes(a.hwmKiB), Megabytes(b.hwmKiB),
                "< 8 MB", under(8)),
      InfoRow("this benchmark's RssAnon at the fork", "%.2f MB", Megabytes(a.benchAnonKiB),
              Megabytes(b.benchAnonKiB)),
  };
  rows.insert(rows.end(), rest.begin(), rest.end());
  return rows;
}

void PrintTable(const std::vector<Row>& rows, std::int32_t cards) {
  char large[32];
  std::snprintf(large, sizeof large, "%d cards", cards);
  const char* format = "%-46s %-30s %-30s %-9s %s\n";
  std::printf(format, "what", large, "empty tfc1", "target", "met?");
  std::printf("%s\n", std::string(124, '-').c_str());
  for (const Row& row : rows) {
    std::printf(format, row.what.c_str(), row.large.c_str(), row.empty.c_str(), row.target.c_str(),
                row.met.c_str());
  }
}

// The binary to measure: the argument, else $TELEFILER_BINARY, else the telefiler beside us.
fs::path TelefilerBinary(int argc, char** argv) {
  fs::path binary;
  if (argc > 1) {
    binary = argv[1];
  } else if (const char* env = std::getenv("TELEFILER_BINARY"); env != nullptr && *env != '\0') {
    binary = env;
  } else {
    binary = fs::read_symlink("/proc/self/exe").parent_path() / "telefiler";
  }
  if (::access(binary.c_str(), X_OK) != 0) {
    Fail("no executable telefiler at " + binary.string() +
         " (give its path as the first argument or in TELEFILER_BINARY)");
  }
  return fs::absolute(binary);
}

// Names the start runs that missed the target, so that one disturbed run can be told from a slow
// program.
void PrintSlowStarts(const char* file, const std::vector<double>& startMs) {
  for (std::size_t run = 0; run < startMs.size(); ++run) {
    if (startMs[run] >= 20)
      std::printf("note: %s, start run %zu of %zu took %.2f ms\n", file, run + 1, startMs.size(),
                  startMs[run]);
  }
}

int Run(int argc, char** argv) {
  const fs::path binary = TelefilerBinary(argc, argv);
  const std::int32_t cards = argc > 2 ? static_cast<std::int32_t>(std::stol(argv[2])) : kDefaultCards;
  std::printf("measuring %s\n", binary.c_str());
  TempDir large("tbench-large");
  TempDir empty("tbench-empty");
  const Clock::time_point writing = Clock::now();
  WriteCardFile(large.path() / "tfc1", cards);
  WriteCardFile(empty.path() / "tfc1", 0);
  std::printf("wrote %d cards (%.0f MB) in %.1f s\n", cards, static_cast<double>(cards) * kRecordSize / 1e6,
              Ms(Clock::now() - writing) / 1000);
  const Figures largeFigures = MeasureAll(binary, large.path());
  const Figures emptyFigures = MeasureAll(binary, empty.path());
  PrintTable(Table(largeFigures, emptyFigures), cards);
  PrintSlowStarts("large tfc1", largeFigures.startMs);
  PrintSlowStarts("empty tfc1", emptyFigures.startMs);
  return 0;
}

}  // namespace

}  // namespace tf::terminal_bench

int main(int argc, char** argv) {
  try {
    return tf::terminal_bench::Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "terminal_bench: %s\n", error.what());
    return 1;
  }
}
