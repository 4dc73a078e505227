// Turns text screens into the bytes that make a terminal show them. Pure: no I/O, no state.
//
// The bytes of one frame never rely on the terminal's own wrapping or scrolling: every run of cells
// starts at an explicit position (CSI row ; col H) or where the cursor is known to stand, and
// nothing follows a write into column 80 but another explicit position. Writing the bottom-right
// cell leaves xterm-like terminals (and the Linux console) with a pending wrap that the next
// positioning cancels, so nothing scrolls.
//
// Between frames the terminal's colours are those of the frame's current pair (colours()), and its
// cursor stands where the frame shows it: each frame leaves them so, and the next frame starts
// from them. A frame rendered without a previous one assumes nothing and sets every attribute.
#pragma once

#include <cstdint>
#include <string>

#include "console/text_screen.h"

namespace tf {

// Which terminal the bytes are for: only the cursor shape and the bell differ.
enum class TerminalKind { linuxConsole, xterm };

// How the characters outside 32 to 126 are drawn: as their code page 437 glyphs in UTF-8, or, where
// the locale's character set is not UTF-8, as plain ASCII stand-ins (a blank for code 0).
enum class Charset { utf8, ascii };

// The bytes that change a terminal showing `previous` into one showing `next`: only the changed
// cells, colours only where the pair changes, the cursor hidden while drawing and then placed,
// shaped and shown as `next` says. With no previous frame every cell is painted.
std::string renderFrame(const TextScreen* previous, const TextScreen& next,
                        TerminalKind kind = TerminalKind::xterm, Charset charset = Charset::utf8);

// A forced full repaint, as after a resize or a return from suspension: attributes reset, the whole
// window cleared (also the part beyond 80 x 25), then every cell painted.
std::string renderRepaint(const TextScreen& next, TerminalKind kind = TerminalKind::xterm,
                          Charset charset = Charset::utf8);

// The plain ASCII character (32 to 126) that stands in for a byte's code page 437 glyph: the
// letter without its accent, "+" "-" "|" "=" for the box lines, "#" for blocks and shades.
char asciiStandIn(std::uint8_t byte);

// The bytes that give the cursor the shape nearest to these scan lines of an 8-line cell.
//
// The Linux console has sizes measured from the bottom of the cell; lines 4 to 7 are exactly its
// "lower half" (ESC [ ? 4 c). Other terminals offer only a block, an underline or a bar (DECSCUSR).
// The lower half becomes the blinking underline (ESC [ 3 SP q): like the PC's cursor it sits on the
// bottom of the cell and blinks, and it stays clearly apart from the block that xterm-like
// terminals use for their own cursor. Shapes of five lines and more become the blinking block.
std::string cursorShape(int firstScanLine, int lastScanLine, TerminalKind kind);

// The bytes that give the cursor back the terminal's own shape.
std::string cursorShapeReset(TerminalKind kind);

}  // namespace tf
