// The two line editors and the abandon question. They talk to their callers only through the
// shared editor state and the cursor position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tf {

// The one channel between the screens and the editors.
struct EditorState {
  explicit EditorState(Console& c) : console(c) {}
  // The console the editors draw on and read keys from.
  Console& console;
  // The field's text: filled by the caller, edited in place, read back by the caller.
  std::string editBuffer;
  // The field's width in cells; the text is cut to it after each character. 1 is a one-character
  // question, which a paste never answers.
  std::int16_t fieldWidth = 0;
  // "Y" when the last editor run ended with the Up arrow; callers empty it when they act on it.
  std::string upFlag;
  // "Y" when the last editor run ended with Esc; AbandonPrompt and callers empty it.
  std::string escFlag;
  // "Y" (abandon) or "N" (go on) from AbandonPrompt; empty again once the caller has acted on it.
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
