#include "console/key_decoder.h"

#include <string_view>
#include <vector>

#include "console/keys.h"
#include "text/cp437.h"

namespace tf {

namespace {

using Outcome = KeyDecoder::Outcome;
using Step = KeyDecoder::Step;

constexpr std::uint8_t kEscByte = 0x1B;
// No key sequence needs more parameter bytes than this.
constexpr std::size_t kLongestParameters = 32;
// A character the PC character set cannot show is reported as this byte, which no editor takes.
constexpr char kUnshowable = '\xFF';

Step keyStep(std::string key) { return {Outcome::key, std::move(key)}; }
Step needMore() { return {Outcome::needMore, {}}; }
Step notKey() { return {Outcome::notKey, {}}; }

// The PC's codes for one key alone and with Shift, Ctrl or Alt held down.
struct KeyCodes {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr KeyCodes kUp{72, 72, 141, 152};
constexpr KeyCodes kDown{80, 80, 145, 160};
constexpr KeyCodes kLeft{75, 75, 115, 155};
constexpr KeyCodes kRight{77, 77, 116, 157};
constexpr KeyCodes kHome{71, 71, 119, 151};
constexpr KeyCodes kEnd{79, 79, 117, 159};
constexpr KeyCodes kPageUp{73, 73, 132, 153};
constexpr KeyCodes kPageDown{81, 81, 118, 161};
constexpr KeyCodes kIns{82, 82, 146, 162};
constexpr KeyCodes kDel{83, 83, 147, 163};
constexpr KeyCodes kBackTab{15, 15, 15, 15};

// F1 to F10 run in blocks of ten; F11 and F12 have codes of their own.
constexpr KeyCodes functionKey(int n) {
  if (n == 11) return {133, 135, 137, 139};
  if (n == 12) return {134, 136, 138, 140};
  const auto i = static_cast<std::uint8_t>(n - 1);
  return {static_cast<std::uint8_t>(59 + i), static_cast<std::uint8_t>(84 + i),
          static_cast<std::uint8_t>(94 + i), static_cast<std::uint8_t>(104 + i)};
}

// VT220's F13 to F20, which rxvt sends for Shift-F3 to Shift-F10: every form gives the shifted key.
constexpr KeyCodes shiftedFunctionKey(int n) {
  const KeyCodes codes = functionKey(n);
  return {codes.shift, codes.shift, codes.ctrl, codes.alt};
}

// Picks the code for an xterm modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). Ctrl wins
// over Alt, and Meta counts as Alt.
std::string withModifier(const KeyCodes& codes, int modifier) {
  const int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & 4) return keys::extended(codes.ctrl);
  if (bits & (2 | 8)) return keys::extended(codes.alt);
  if (bits & 1) return keys::extended(codes.shift);
  return keys::extended(codes.plain);
}

// A table entry: the final byte of a sequence and what it stands for.
template <typename Value>
struct Final {
  char final;
  Value value;
};

// The value a table gives a final byte, if it has one.
template <typename Value, std::size_t N>
std::optional<Value> lookUp(const Final<Value> (&table)[N], char final) {
  for (const Final<Value>& entry : table) {
    if (entry.final == final) return entry.value;
  }
  return std::nullopt;
}

// The modifier parameters that rxvt's suffixes stand for: "$" Shift, "^" Ctrl, "@" Ctrl and Shift.
constexpr Final<int> kRxvtModifiers[] = {{'$', 2}, {'^', 5}, {'@', 6}};

int rxvtModifier(char suffix) { return lookUp(kRxvtModifiers, suffix).value_or(1); }

// The key of a "~" sequence's number (VT220, xterm, rxvt, the Linux console, tmux, screen). The
// function keys are numbered in groups with gaps: 11-15, 17-21, 23-26, 28-29, 31-34.
std::optional<KeyCodes> tildeKey(int number) {
  constexpr KeyCodes kEditingKeys[] = {kHome, kIns, kDel, kEnd, kPageUp, kPageDown, kHome, kEnd};
  if (number >= 1 && number <= 8) return kEditingKeys[number - 1];
  if (number >= 11 && number <= 15) return functionKey(number - 10);
  if (number >= 17 && number <= 21) return functionKey(number - 11);
  if (number == 23 || number == 24) return functionKey(number - 12);
  if (number == 25 || number == 26) return shiftedFunctionKey(number - 22);
  if (number == 28 || number == 29) return shiftedFunctionKey(number - 23);
  if (number >= 31 && number <= 34) return shiftedFunctionKey(number - 24);
  return std::nullopt;
}

// The keys of the final letters shared by CSI and SS3: cursor keys, Home, End, F1 to F4, Shift-Tab.
constexpr Final<KeyCodes> kLetterKeys[] = {
    {'A', kUp},
    {'B', kDown},
    {'C', kRight},
    {'D', kLeft},
    {'H', kHome},
    {'F', kEnd},
    {'P', functionKey(1)},
    {'Q', functionKey(2)},
    {'R', functionKey(3)},
    {'S', functionKey(4)},
    {'Z', kBackTab},
};

// rxvt's lower-case cursor letters: ESC [ a is Shift-Up, ESC O a is Ctrl-Up.
constexpr Final<KeyCodes> kRxvtCursorKeys[] = {{'a', kUp}, {'b', kDown}, {'c', kRight}, {'d', kLeft}};

// The keypad in application mode (SS3 forms). The keys that are cursor keys with Num Lock off
// give those keys, as the PC's keypad does; the operator keys and Enter give their characters.
const Final<std::string> kApplicationKeypad[] = {
    {'M', keys::kEnter},  {'j', "*"},          {'k', "+"},         {'l', ","},
    {'m', "-"},           {'o', "/"},          {'X', "="},         {'n', keys::kDel},
    {'p', keys::kIns},    {'q', keys::kEnd},   {'r', keys::kDown}, {'s', keys::kPageDown},
    {'t', keys::kLeft},   {'v', keys::kRight}, {'w', keys::kHome}, {'x', keys::kUp},
    {'y', keys::kPageUp},
};

// Splits "1;5" into its numbers (an empty one counts 0); nothing for anything but digits and ";".
std::optional<std::vector<int>> numbers(std::string_view parameters) {
  std::vector<int> result{0};
  for (char c : parameters) {
    if (c == ';') {
      result.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (result.back() < 10000) result.back() = result.back() * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return result;
}

// The modifier of a letter key: the second number (ESC [ 1 ; 5 A), or a lone number above 1 as old
// xterms send it (ESC [ 5 A, ESC O 5 A).
int letterModifier(const std::vector<int>& n) {
  if (n.size() >= 2) return n[1];
  return n[0] > 1 ? n[0] : 1;
}

// Decodes a whole CSI sequence: its parameters and its final byte.
std::optional<std::string> decodeCsi(std::string_view parameters, char final) {
  const auto n = numbers(parameters);
  if (!n) return std::nullopt;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    const int modifier = final == '~' ? (n->size() >= 2 ? (*n)[1] : 1) : rxvtModifier(final);
    if (final != '~' && n->size() != 1) return std::nullopt;
    const auto codes = tildeKey((*n)[0]);
    if (!codes) return std::nullopt;
    return withModifier(*codes, modifier);
  }
  if (const auto codes = lookUp(kLetterKeys, final)) return withModifier(*codes, letterModifier(*n));
  if (const auto codes = lookUp(kRxvtCursorKeys, final); codes && parameters.empty())
    return withModifier(*codes, 2);
  return std::nullopt;
}

// Decodes a whole SS3 sequence: its parameters (old xterms put a modifier there) and its final.
std::optional<std::string> decodeSs3(std::string_view parameters, char final) {
  const auto n = numbers(parameters);
  if (!n) return std::nullopt;
  if (const auto codes = lookUp(kLetterKeys, final); codes && final != 'Z') {
    return withModifier(*codes, letterModifier(*n));
  }
  if (!parameters.empty()) return std::nullopt;
  if (const auto codes = lookUp(kRxvtCursorKeys, final)) return withModifier(*codes, 5);
  return lookUp(kApplicationKeypad, final);
}

// Alt with a character: the scan code of its key on a US keyboard, as the PC reports Alt with it.
std::string altKey(std::uint8_t c) {
  constexpr std::string_view kUnshifted = "1234567890-=qwertyuiop[]asdfghjkl;'`\\zxcvbnm,./";
  constexpr std::string_view kShifted = "!@#$%^&*()_+QWERTYUIOP{}ASDFGHJKL:\"~|ZXCVBNM<>?";
  std::size_t i = kUnshifted.find(static_cast<char>(c));
  if (i == std::string_view::npos) i = kShifted.find(static_cast<char>(c));
  if (i == std::string_view::npos) return keys::extended(0);
  // The number row, then the three letter rows, each with its own first scan code.
  if (i < 12) return keys::extended(static_cast<unsigned char>(120 + i));
  if (i < 24) return keys::extended(static_cast<unsigned char>(16 + i - 12));
  if (i < 36) return keys::extended(static_cast<unsigned char>(30 + i - 24));
  return keys::extended(static_cast<unsigned char>(43 + i - 36));
}

// Alt with a control key: Alt-Enter and Alt-Backspace have PC codes; the rest give 0, 0.
std::string altControlKey(std::uint8_t c) {
  if (c == '\r' || c == '\n') return keys::extended(28);
  if (c == '\b' || c == 0x7F) return keys::extended(14);
  if (c == '\t') return keys::extended(165);
  return keys::extended(0);
}

}  // namespace

KeyDecoder::Step KeyDecoder::feed(std::uint8_t byte) {
  Step step = dispatch(byte);
  if (inPaste_ && step.outcome == Outcome::key) return fromPaste(std::move(step));
  return step;
}

// Hands the byte to the reader of the sequence under way, or of a new one.
KeyDecoder::Step KeyDecoder::dispatch(std::uint8_t byte) {
  switch (state_) {
    case State::ground:
      return fromGround(byte);
    case State::escape:
      return afterEscape(byte);
    case State::csi:
      return inCsi(byte);
    case State::linuxFunction:
      return inLinuxFunction(byte);
    case State::ss3:
      return inSs3(byte);
    case State::utf8:
      return inUtf8(byte);
  }
  return notKey();
}

std::optional<std::string> KeyDecoder::timeout() {
  const State state = state_;
  const bool bare = parameters_.empty() && !overlong_;
  reset();
  // Esc and the Alt codes are no text, so a paste drops them.
  if (inPaste_) return std::nullopt;
  if (state == State::escape) return keys::kEsc;
  // ESC [ and ESC O with nothing after them were Alt-[ and Alt-O.
  if (state == State::csi && bare) return altKey('[');
  if (state == State::ss3 && bare) return altKey('O');
  return std::nullopt;
}

void KeyDecoder::reset() {
  state_ = State::ground;
  parameters_.clear();
  overlong_ = false;
  continuations_ = 0;
  altPrefix_ = false;
}

// Marks a key of a paste; an Esc and the keys of escape sequences are no text and are dropped.
KeyDecoder::Step KeyDecoder::fromPaste(Step step) const {
  // The byte that decided a dropped Esc may begin a sequence of its own, which then waits on.
  if (step.key == keys::kEsc || step.key.starts_with('\0')) return pending() ? needMore() : notKey();
  step.pasted = true;
  return step;
}

// A byte with no sequence under way: a character, a control key, or the start of a sequence.
KeyDecoder::Step KeyDecoder::fromGround(std::uint8_t byte) {
  if (byte == kEscByte) {
    state_ = State::escape;
    return needMore();
  }
  if (byte == '\r' || byte == '\n') return keyStep(keys::kEnter);
  if (byte == '\b' || byte == 0x7F) return keyStep(keys::kBackspace);
  // Ctrl-@ sends byte 0; the PC reports it as an extended key (0, 3), never as a lone 0.
  if (byte == 0) return keyStep(keys::extended(3));
  if (byte < 0x80) return keyStep(std::string(1, static_cast<char>(byte)));
  return startUtf8(byte, false);
}

// The byte after ESC: the introducer of a sequence, another Esc, or Alt with a key.
KeyDecoder::Step KeyDecoder::afterEscape(std::uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    state_ = byte == '[' ? State::csi : State::ss3;
    parameters_.clear();
    overlong_ = false;
    return needMore();
  }
  // The first Esc stands alone; the second may begin a sequence of its own.
  if (byte == kEscByte) return keyStep(keys::kEsc);
  state_ = State::ground;
  if (byte >= 0x80) return startUtf8(byte, true);
  if (byte < 0x20 || byte == 0x7F) return keyStep(altControlKey(byte));
  return keyStep(altKey(byte));
}

// A byte of a CSI sequence: parameter and intermediate bytes are kept, a final byte ends it.
KeyDecoder::Step KeyDecoder::inCsi(std::uint8_t byte) {
  if (byte == '[' && parameters_.empty() && !overlong_) {
    state_ = State::linuxFunction;
    return needMore();
  }
  if (byte < 0x20 || byte >= 0x7F) return abandonAndRetry(byte);
  // rxvt ends its Shift keys with "$", which elsewhere is an intermediate byte: after plain
  // digits it ends the sequence.
  const bool rxvtShift =
      byte == '$' && !parameters_.empty() && parameters_.find_first_not_of("0123456789") == std::string::npos;
  if (byte >= 0x40 || rxvtShift) {
    if (endsPasteMarker(byte)) return finishSequence(std::nullopt);
    std::optional<std::string> key;
    if (!overlong_) key = decodeCsi(parameters_, static_cast<char>(byte));
    return finishSequence(std::move(key));
  }
  collect(byte);
  return needMore();
}

// True when the byte ends a bracketed paste marker, which starts or ends the paste.
bool KeyDecoder::endsPasteMarker(std::uint8_t byte) {
  if (byte != '~' || overlong_ || (parameters_ != "200" && parameters_ != "201")) return false;
  inPaste_ = parameters_ == "200";
  return true;
}

// The byte after ESC [ [: the Linux console's F1 to F5 are ESC [ [ A to ESC [ [ E.
KeyDecoder::Step KeyDecoder::inLinuxFunction(std::uint8_t byte) {
  if (byte < 0x20 || byte >= 0x7F) return abandonAndRetry(byte);
  std::optional<std::string> key;
  if (byte >= 'A' && byte <= 'E') key = keys::function(byte - 'A' + 1);
  return finishSequence(std::move(key));
}

// A byte of an SS3 sequence: usually the final byte at once, sometimes after a modifier.
KeyDecoder::Step KeyDecoder::inSs3(std::uint8_t byte) {
  if (byte < 0x20 || byte >= 0x7F) return abandonAndRetry(byte);
  if (byte >= 0x40) {
    std::optional<std::string> key;
    if (!overlong_) key = decodeSs3(parameters_, static_cast<char>(byte));
    return finishSequence(std::move(key));
  }
  collect(byte);
  return needMore();
}

// The first byte of a character outside ASCII; bytes that cannot begin one are dropped.
KeyDecoder::Step KeyDecoder::startUtf8(std::uint8_t byte, bool altPrefix) {
  lowest_ = 0x80;
  highest_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    continuations_ = 1;
    codePoint_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    continuations_ = 2;
    codePoint_ = byte & 0x0F;
    if (byte == 0xE0) lowest_ = 0xA0;   // shorter forms are overlong
    if (byte == 0xED) highest_ = 0x9F;  // surrogates are no characters
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    continuations_ = 3;
    codePoint_ = byte & 0x07;
    if (byte == 0xF0) lowest_ = 0x90;
    if (byte == 0xF4) highest_ = 0x8F;  // beyond U+10FFFF
  } else {
    state_ = State::ground;
    return notKey();
  }
  state_ = State::utf8;
  altPrefix_ = altPrefix;
  return needMore();
}

// A continuation byte of a UTF-8 character; anything else breaks it and is read afresh.
KeyDecoder::Step KeyDecoder::inUtf8(std::uint8_t byte) {
  if (byte < lowest_ || byte > highest_) return abandonAndRetry(byte);
  codePoint_ = (codePoint_ << 6) | (byte & 0x3F);
  lowest_ = 0x80;
  highest_ = 0xBF;
  if (--continuations_ > 0) return needMore();
  const bool alt = altPrefix_;
  reset();
  if (alt) return keyStep(keys::extended(0));
  const auto pcByte = cp437FromUnicode(codePoint_);
  return keyStep(std::string(1, pcByte ? static_cast<char>(*pcByte) : kUnshowable));
}

// Drops the unfinished sequence and reads the byte that broke it as the start of something new.
KeyDecoder::Step KeyDecoder::abandonAndRetry(std::uint8_t byte) {
  reset();
  return fromGround(byte);
}

// Ends a CSI or SS3 sequence with its key, or with nothing when it is no key.
KeyDecoder::Step KeyDecoder::finishSequence(std::optional<std::string> key) {
  reset();
  if (!key) return notKey();
  return keyStep(std::move(*key));
}

// Keeps a parameter byte, or notes that the sequence is longer than any key.
void KeyDecoder::collect(std::uint8_t byte) {
  if (parameters_.size() < kLongestParameters) {
    parameters_.push_back(static_cast<char>(byte));
  } else {
    overlong_ = true;
  }
}

}  // namespace tf
