/*
 * Feeds queued keys to the program and records the frames and sounds it answers with. New keys
 * join the back of the script; readKey and dropPaste take them from the front. Both raise
 * keysRead, the one scale that places pastes, sounds and date changes.
 */
#include "support/fake_terminal.h"

#include <algorithm>

namespace tf {

FakeTerminal& FakeTerminal::type(std::string_view text) {
  for (char c : text) script.emplace_back(1, c);
  return *this;
}

FakeTerminal& FakeTerminal::press(const std::string& key) {
  script.push_back(key);
  return *this;
}

FakeTerminal& FakeTerminal::paste(std::string_view text) {
  // Places count from the first key ever taken, so keys already gone are added to those waiting.
  // On a fresh terminal, type("ab") and a three-character paste give first 2, end 5.
  const std::size_t first = keysRead + script.size();
  for (char c : text) script.emplace_back(1, c == '\n' ? '\r' : c);
  pastes.push_back({first, keysRead + script.size()});
  return *this;
}

void FakeTerminal::present(const TextScreen& frame) {
  lastFrame = frame;
  ++framesPresented;
}

std::string FakeTerminal::readKey(std::optional<std::chrono::milliseconds>) {
  // The timeout plays no part: an empty script throws at once and leaves keysRead unchanged.
  if (script.empty()) throw ScriptExhausted();
  std::string key = script.front();
  script.pop_front();
  ++keysRead;
  return key;
}

namespace {

// The paste that the last key read came from, if any.
const FakeTerminal::Paste* pasteOf(const std::vector<FakeTerminal::Paste>& pastes, std::size_t keysRead) {
  if (keysRead == 0) return nullptr;
  for (const FakeTerminal::Paste& paste : pastes) {
    // keysRead already counts the last key, whose own place is one less.
    if (keysRead - 1 >= paste.first && keysRead - 1 < paste.end) return &paste;
  }
  return nullptr;
}

}  // namespace

bool FakeTerminal::lastKeyPasted() const { return pasteOf(pastes, keysRead) != nullptr; }

void FakeTerminal::dropPaste() {
  const Paste* paste = pasteOf(pastes, keysRead);
  while (paste && keysRead < paste->end && !script.empty()) {
    script.pop_front();
    ++keysRead;
  }
}

void FakeTerminal::tone(int hertz, std::chrono::microseconds sounding, std::chrono::microseconds silence) {
  sounds.push_back({SoundEvent::Kind::tone, hertz, sounding, silence, keysRead});
}

CalendarDate FakeTerminal::today() {
  CalendarDate now = date;
  for (const DateChange& change : dateChanges) {
    // Later entries override earlier ones, so changes belong in rising order of afterKeys.
    if (keysRead >= change.afterKeys) now = change.date;
  }
  return now;
}

void FakeTerminal::bell() { sounds.push_back({SoundEvent::Kind::bell, 0, {}, {}, keysRead}); }

std::size_t FakeTerminal::tones() const {
  return std::count_if(sounds.begin(), sounds.end(),
                       [](const SoundEvent& e) { return e.kind == SoundEvent::Kind::tone; });
}

std::size_t FakeTerminal::bells() const {
  return std::count_if(sounds.begin(), sounds.end(),
                       [](const SoundEvent& e) { return e.kind == SoundEvent::Kind::bell; });
}

}  // namespace tf
