// Feeds arbitrary bytes to the key decoder, with Esc timeouts at places the input chooses, and
// checks what every key the program can be handed must be.
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/key_decoder.h"

namespace {

// A key is one character other than 0 (typed, or a control key), or character 0 and a scan code.
bool wellFormed(const std::string& key) {
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0';
}

void check(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

// The first byte says after which bytes of each run of eight the terminal falls quiet (bit i: a
// timeout after the i-th byte); the rest is what the terminal sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t quietAfter = data[0];
  tf::KeyDecoder decoder;
  for (std::size_t i = 1; i < size; ++i) {
    const tf::KeyDecoder::Step step = decoder.feed(data[i]);
    if (step.outcome == tf::KeyDecoder::Outcome::key) check(wellFormed(step.key));
    if (step.outcome != tf::KeyDecoder::Outcome::key) check(step.key.empty());
    check((step.outcome == tf::KeyDecoder::Outcome::needMore) == decoder.pending() ||
          step.outcome == tf::KeyDecoder::Outcome::key);
    // Every sequence ends at its final byte (0x40 to 0x7E), so after one nothing is left open,
    // unless it was the "[" or "O" that opens a sequence; no sequence can swallow later keys.
    if (data[i] >= 0x40 && data[i] <= 0x7e && data[i] != '[' && data[i] != 'O') check(!decoder.pending());
    if (quietAfter & (1u << (i % 8))) {
      const auto key = decoder.timeout();
      if (key) check(wellFormed(*key));
      check(!decoder.pending());
    }
  }
  return 0;
}
