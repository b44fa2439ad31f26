// The texts of start-up, shown in the fatal message (the program speaks Russian).
#pragma once

#include <string_view>

namespace brantelo::msg {

// Start-up.
inline constexpr std::string_view kNoRandom =
    "Не удалось получить случайные числа от Windows. Программа не может безопасно запуститься.";
inline constexpr std::string_view kNoBrowser =
    "Не удалось открыть окно программы: не найден браузер (Microsoft Edge или Google Chrome).";
inline constexpr std::string_view kCannotStart = "Не удалось запустить программу: ";
inline constexpr std::string_view kNoSockets = "сетевые функции системы недоступны";

}  // namespace brantelo::msg
