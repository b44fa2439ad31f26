// Every text the server shows to its user, in one place (the program speaks Russian; the Page translates
// what it shows itself). The features' texts are in actions/messages.h, those of start-up in
// app/messages.h.
#pragma once

#include <string_view>

namespace brantelo::msg {

// Framing and the guard.
inline constexpr std::string_view kBadRequest = "Неверный запрос";
inline constexpr std::string_view kRequestRefused = "Запрос отклонён";
inline constexpr std::string_view kTooManyConnections = "Слишком много соединений";
inline constexpr std::string_view kMethodNotAllowed = "Метод не разрешён";
// In UTF-8 this text is 19 bytes: nine two-byte letters and a space. The size of these views
// counts bytes, as a Content-Length must, and not letters.
inline constexpr std::string_view kNotFound = "Не найдено";
inline constexpr std::string_view kNoLength = "Не указан размер файла";
inline constexpr std::string_view kBodyTooLarge = "Файл слишком большой";
inline constexpr std::string_view kBodyIncomplete = "Файл получен не полностью";

// The page that a window of another run (or a copied address) sees.
inline constexpr std::string_view kRefusalPage =
    "<!doctype html><html lang=\"ru\"><meta charset=\"utf-8\"><title>Brantelo</title><p>Это окно не "
    "связано с запущенной программой. Закройте его и запустите «Brantelo.exe» заново.</p></html>";

}  // namespace brantelo::msg
