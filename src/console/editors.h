// The two line editors and the abandon question. They talk to their callers only through the
// shared editor state and the cursor position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tf {

struct EditorState {
  explicit EditorState(Console& c) : console(c) {}
  Console& console;
  std::string editBuffer;
  std::int16_t fieldWidth = 0;
  std::string upFlag;
  std::string escFlag;
  std::string abandonAnswer;
};

// Edits editBuffer in the field of fieldWidth cells that starts at the cursor; ends on Enter, Up
// or Esc. Takes the characters " " to "~".
void TextEditor(EditorState& state);
// The same, taking only the digits, the point and the blank.
void DigitEditor(EditorState& state);
// Asks a one-character question on row 24: the question in white on blue from questionColumn, the
// answer cell at answerColumn in white on black showing `shown`, which is only shown: editBuffer
// starts empty. Returns with the colours at white on blue and the answer in editBuffer.
void AskOnRow24(EditorState& state, int questionColumn, std::string_view question, int answerColumn,
                char shown = ' ');
// Asks "Abandon Option Y/N : " on row 24 and leaves "Y" or "N" in abandonAnswer.
void AbandonPrompt(EditorState& state);

}  // namespace tf
