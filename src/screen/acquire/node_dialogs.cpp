/*
 * Collects formulas and the two kinds of nodes from the keyboard and appends them to the tables in
 * the context's store. Formulas are optional behind a section question, while both node sections
 * go straight into the entry loop, which runs its body before asking whether more follow. Records
 * are added one at a time, so elements already entered stay stored if a later read throws.
 */
#include "screen/acquire/node_dialogs.h"

#include "platform/cp866.h"
#include "screen/acquire/section_question.h"
#include "screen/acquire/yes_no.h"
#include "screen/layout.h"

namespace vur {

namespace {

void enter_one_definition(Context& ctx) {
  Console& console = ctx.console;
  // Ends the line of the previous answer in whichever window holds it.
  console.new_line();
  console.select_window(win::definition_entry);
  console.new_line();
  console.write("   ФОРМУЛИРОВКА ОПРЕДЕЛЕНИЯ ОБЩЕЙ ЦЕЛИ"_cp);
  console.new_line();
  console.write("Каково имя определяемой переменной?  "_cp);
  std::string variable = console.read_line();
  console.new_line();
  console.write("Каковы выражения, определяющие переменную?  "_cp);
  std::string expression = console.read_line();
  // Reached only after both lines are read, so a failure during the second question leaves no
  // half-filled definition.
  ctx.store.define.add_last(Define{std::move(variable), std::move(expression)});
}

// The node window's heading: two lines, the second after a TAB.
void node_heading(Console& console, const std::string& first, const std::string& second) {
  // Selected once per section: the loop bodies that follow write to whichever window is current.
  console.select_window(win::node_entry);
  console.new_line();
  console.write(first);
  console.new_line();
  console.write('\t');
  console.write(second);
}

}  // namespace

bool enter_definitions(Context& ctx) {
  // Нет returns before the loop, leaving the definitions untouched.
  if (!ask_section_question(ctx.console, "Хотите ли Вы задать формулы?"_cp)) return false;
  entry_loop(ctx.console, [&] { enter_one_definition(ctx); });
  return true;
}

void enter_terminal_nodes(Context& ctx) {
  Console& console = ctx.console;
  node_heading(console, "ЗАДАНИЕ КОНЦЕВЫХ УЗЛОВ ДЛЯ ЭТОГО"_cp, "НАБОРА ПРАВИЛ"_cp);
  entry_loop(console, [&] {
    console.new_line();
    console.write("Введите текст для концевого узла: "_cp);
    ctx.store.terminal_node.add_last(TerminalNode{console.read_line()});
  });
}

void enter_hypothesis_nodes(Context& ctx) {
  Console& console = ctx.console;
  node_heading(console, "ЗАДАНИЕ ГИПОТЕТИЧЕСКИХ УЗЛОВ "_cp, "ДЛЯ НАБОРА ПРАВИЛ"_cp);
  entry_loop(console, [&] {
    console.new_line();
    console.write("Введите строку для определения"_cp);
    console.new_line();
    console.write("гипотетического узла: "_cp);
    ctx.store.hypotesis_node.add_last(HypotesisNode{console.read_line()});
  });
}

}  // namespace vur
