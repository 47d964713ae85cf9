// What the delivered help text says matches what the program does.
#include <gtest/gtest.h>

#include <string>

#include "platform/cp866.h"
#include "platform/system_services.h"
#include "screen/menu/hangup_save.h"

namespace vur {
namespace {

const std::string kDeliveredHelp = std::string(VUR_SOURCE_DATA_DIR) + "/vurshell.hlp";

// The section under the heading (UTF-8), its lines joined by blanks, up to the next empty line.
std::string section(const std::string& heading) {
  const std::string text = cp866::to_utf8(read_text_file(kDeliveredHelp));
  const std::size_t start = text.find("\r\n" + heading + "\r\n");
  if (start == std::string::npos) return "";
  const std::size_t body = start + heading.size() + 4;
  std::string joined = text.substr(body, text.find("\r\n\r\n", body) - body);
  for (std::size_t at; (at = joined.find("\r\n")) != std::string::npos;) joined.replace(at, 2, " ");
  return joined;
}

TEST(DeliveredHelpText, EditorKeysAreTheOnesTheEditorHas) {
  const std::string editor = section("КЛАВИШИ РЕДАКТОРА");
  // Home and End stay in the line; the text's start and end are Ctrl-Home and Ctrl-End.
  EXPECT_NE(editor.find("Home - начало строки, End - ее конец; Ctrl-Home - начало текста, "
                        "Ctrl-End - его конец"),
            std::string::npos)
      << editor;
  EXPECT_EQ(editor.find("как при просмотре"), std::string::npos) << editor;
}

TEST(DeliveredHelpText, TellsOfStoppingTheRescueFilesAndRefusedCharacters) {
  const std::string stopping = section("ДОЛГИЙ ПОИСК РЕШЕНИЯ");
  EXPECT_NE(stopping.find("ESC или Ctrl-C"), std::string::npos) << stopping;
  EXPECT_NE(stopping.find("прервать ли работу"), std::string::npos) << stopping;

  const std::string rescue = section("АВАРИЙНОЕ СОХРАНЕНИЕ");
  EXPECT_NE(rescue.find("не сохраненные правила"), std::string::npos) << rescue;
  EXPECT_NE(rescue.find(std::string(kHangupSaveStem) + kRuleFileSuffix + " текущего каталога"),
            std::string::npos)
      << rescue;
  EXPECT_NE(rescue.find(std::string(kHangupSaveStem) + "-1" + kRuleFileSuffix), std::string::npos)
      << rescue;
  EXPECT_NE(rescue.find("домашнего каталога"), std::string::npos) << rescue;
  EXPECT_NE(rescue.find("car.rul.save"), std::string::npos) << rescue;

  const std::string terminal = section("ТЕРМИНАЛ");
  EXPECT_NE(terminal.find("Символ, которого в CP866 нет"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("при вводе не принимается"), std::string::npos) << terminal;
  EXPECT_NE(terminal.find("не меньше 80x25"), std::string::npos) << terminal;
}

}  // namespace
}  // namespace vur
