/*
 * Bodies for CursesTerminal in which drawing, suspending and resuming do nothing and reading a key
 * throws.
 */
#include "platform/curses_terminal.h"

#include <stdexcept>

// Placeholder until the curses backend lands.
namespace vur {
struct CursesTerminal::State {};
CursesTerminal::CursesTerminal() : state_(std::make_unique<State>()) {}
// Defined here because unique_ptr needs the complete State to delete it.
CursesTerminal::~CursesTerminal() = default;
void CursesTerminal::present(const ScreenGrid&, CursorPos) {}
std::uint8_t CursesTerminal::read_key_byte() { throw std::runtime_error("no terminal yet"); }
void CursesTerminal::suspend() {}
void CursesTerminal::resume() {}
}  // namespace vur
