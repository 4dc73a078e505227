// The two line editors and the abandon question. They take the field's text and width from the
// shared editor state and the cursor position, and say how they ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace tf {

// How an editor run ended: the key that ended it.
enum class EditEnd { enter, up, esc };

// What the screens and the editors share: the field being edited.
struct EditorState {
  explicit EditorState(Console& c) : console(c) {}
  // The console the editors draw on and read keys from.
  Console& console;
  // The field's text: filled by the caller, edited in place, read back by the caller.
  std::string editBuffer;
  // The field's width in cells; the text is cut to it after each character. 1 is a one-character
  // question, which a paste never answers.
  std::int16_t fieldWidth = 0;
};

// Edits editBuffer in the field of fieldWidth cells that starts at the cursor; ends on Enter, Up
// or Esc, and returns which. Takes the characters " " to "~".
EditEnd TextEditor(EditorState& state);
// The same, taking only the digits, the point and the blank.
EditEnd DigitEditor(EditorState& state);
// Asks a one-character question on row 24: the question in white on blue from questionColumn, the
// answer cell at answerColumn in white on black showing `shown`, which is only shown: editBuffer
// starts empty. Returns how the answer ended, with the colours at white on blue and the answer in
// editBuffer.
EditEnd askOnRow24(EditorState& state, int questionColumn, std::string_view question, int answerColumn,
                   char shown = ' ');
// Asks "Abandon Option Y/N : " on row 24; true when the answer is "Y", whichever key ended it.
// Leaves editBuffer empty, and the colours at white on blue after "Y", white on black otherwise.
[[nodiscard]] bool AbandonPrompt(EditorState& state);

}  // namespace tf
