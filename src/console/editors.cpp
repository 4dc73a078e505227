#include "console/editors.h"

#include "console/keys.h"
#include "text/text_ops.h"

namespace tf {

namespace {

using CharacterFilter = bool (*)(char);

bool isTextCharacter(char c) { return c >= ' ' && c <= '~'; }
bool isDigitCharacter(char c) { return (c >= '0' && c <= '9') || c == '.' || c == ' '; }

// One editor run. The cursor's column is always the start column plus `position`.
class FieldEditRun {
 public:
  FieldEditRun(EditorState& state, CharacterFilter accepts)
      : state_(state),
        console_(state.console),
        accepts_(accepts),
        startRow_(console_.cursorRow()),
        startColumn_(console_.cursorColumn()) {}

  EditEnd run() {
    std::string key;
    while (key != keys::kEnter) {
      // Waiting blocks instead of polling. A polling loop shows the cursor on its first empty pass,
      // before any key arrives, so the cursor is shown before each wait.
      console_.showCursor(4, 7);
      key = console_.waitKey();
      if (key.empty()) continue;  // no key: the next pass
      if (refusedPaste()) continue;
      if (key == keys::kUp) return EditEnd::up;
      if (key == keys::kEsc) return EditEnd::esc;
      handle(key);
    }
    return EditEnd::enter;
  }

 private:
  int width() const { return state_.fieldWidth; }

  // A paste never answers a one-character question (a field of one cell): the rest of the paste is
  // dropped with one tone, and the question waits for a key typed by hand.
  bool refusedPaste() {
    if (width() != 1 || !console_.keyWasPasted()) return false;
    console_.dropPaste();
    console_.errorTone();
    return true;
  }

  // Past the last cell only Backspace, Left and Right are taken; anything else but Enter is refused.
  void handle(const std::string& key) {
    const bool atEnd = position_ >= width();
    if (atEnd && key != keys::kBackspace && key != keys::kLeft && key != keys::kRight) {
      if (key != keys::kEnter) console_.errorTone();
      return;
    }
    apply(key);
    redraw();
  }

  void apply(const std::string& key) {
    std::string& buffer = state_.editBuffer;
    if (key.size() == 1 && accepts_(key[0])) {
      buffer.insert(std::min<std::size_t>(position_, buffer.size()), 1, key[0]);
      ++position_;
      if (buffer.size() > static_cast<std::size_t>(width())) buffer.resize(width());
    } else if (key == keys::kRight) {
      if (position_ < width()) {
        if (buffer.size() <= static_cast<std::size_t>(position_)) buffer.push_back('_');
        ++position_;
      }
    } else if (key == keys::kLeft) {
      if (position_ > 0) --position_;
    } else if (key == keys::kBackspace) {
      if (position_ > 0) {
        --position_;
        buffer.erase(position_, 1);
        buffer.push_back('_');
      }
    } else if (key == keys::kDel) {
      if (buffer.size() > static_cast<std::size_t>(position_)) {
        buffer.erase(position_, 1);
        buffer.push_back('_');
      }
    }
  }

  // The whole field is drawn again: blanks across its width, then the text, then the cursor.
  void redraw() {
    console_.moveCursor(startRow_, startColumn_);
    console_.print(blanks(width()));
    console_.moveCursor(startRow_, startColumn_);
    console_.print(state_.editBuffer);
    console_.moveCursor(startRow_, startColumn_ + position_);
  }

  EditorState& state_;
  Console& console_;
  CharacterFilter accepts_;
  int startRow_;
  int startColumn_;
  int position_ = 0;
};

}  // namespace

EditEnd TextEditor(EditorState& state) { return FieldEditRun(state, isTextCharacter).run(); }

EditEnd DigitEditor(EditorState& state) { return FieldEditRun(state, isDigitCharacter).run(); }

EditEnd askOnRow24(EditorState& state, int questionColumn, std::string_view question, int answerColumn,
                   char shown) {
  Console& console = state.console;
  state.editBuffer.clear();
  console.setColours(7, 1);
  console.moveCursor(24, questionColumn);
  console.print(question);
  console.setColours(7, 0);
  console.moveCursor(24, answerColumn);
  console.print(std::string_view(&shown, 1));
  console.moveCursor(24, answerColumn);
  state.fieldWidth = 1;
  const EditEnd end = TextEditor(state);
  console.setColours(7, 1);
  return end;
}

bool AbandonPrompt(EditorState& state) {
  Console& console = state.console;
  console.setColours(7, 1);
  console.blankRow(24);
  // Up or Esc ends the answer as Enter does: only what was typed counts.
  askOnRow24(state, 19, "Abandon Option Y/N : ", 40);
  const bool abandon = upperCase(state.editBuffer) == "Y";
  state.editBuffer.clear();
  console.blankRow(24);
  if (!abandon) console.setColours(7, 0);
  return abandon;
}

}  // namespace tf
