// A scripted terminal for tests: keys come from a script, frames, tones and bells are recorded,
// and the date is fixed. When the script runs out, the run ends with ScriptExhausted, so no test
// can wait for ever.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_device.h"

namespace tf {

struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the key script ran out") {}
};

struct SoundEvent {
  enum class Kind { tone, bell };
  Kind kind = Kind::bell;
  int hertz = 0;
  std::chrono::microseconds sounding{0};
  std::chrono::microseconds silence{0};
  // How many keys had been read when the sound was made.
  std::size_t afterKeys = 0;
  bool operator==(const SoundEvent&) const = default;
};

class FakeTerminal : public TerminalDevice {
 public:
  // Adds each character of the text to the script as one key.
  FakeTerminal& type(std::string_view text);
  // Adds one key (such as keys::kUp) to the script.
  FakeTerminal& press(const std::string& key);
  // Adds the text to the script as one paste: each character one pasted key, a line end Enter.
  FakeTerminal& paste(std::string_view text);

  void present(const TextScreen& frame) override;
  std::string readKey(std::optional<std::chrono::milliseconds> timeout) override;
  bool lastKeyPasted() const override;
  void dropPaste() override;
  void tone(int hertz, std::chrono::microseconds sounding, std::chrono::microseconds silence) override;
  void bell() override;
  CalendarDate today() override;

  CalendarDate date{15, 6, 1992};
  // The clock moves on: from the moment `afterKeys` keys have been read, today is `date`.
  struct DateChange {
    std::size_t afterKeys;
    CalendarDate date;
  };
  std::vector<DateChange> dateChanges;
  std::deque<std::string> script;
  std::size_t keysRead = 0;
  std::vector<SoundEvent> sounds;
  TextScreen lastFrame;
  std::size_t framesPresented = 0;

  // The keys of each paste, by their place among all the keys read: from `first` up to `end`.
  struct Paste {
    std::size_t first;
    std::size_t end;
  };
  std::vector<Paste> pastes;

  std::size_t tones() const;
  std::size_t bells() const;
};

}  // namespace tf
