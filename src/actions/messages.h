// Every text the features show to the user, in one place: saving and opening workbooks, updates,
// support messages (the program speaks Russian; the Page translates what it shows itself). Texts that
// take a value are functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brantelo::msg {

// Saving and opening workbooks.
inline constexpr std::string_view kDefaultBaseName = "П10";
// Sent by handle_save with status 415, before any folder is touched.
inline constexpr std::string_view kNotAWorkbook = "Это не файл Excel";
// Only for FolderFailure::not_found; handle_save answers other folder failures with kCannotWrite.
inline constexpr std::string_view kNoDownloads = "Не найдена папка «Загрузки»";
inline constexpr std::string_view kDownloadsNoAccess = "Нет доступа к папке «Загрузки»";
// new_file_message falls back to this text for both no_name and cannot_create.
inline constexpr std::string_view kCannotCreate = "Не удалось создать файл в папке «Загрузки»";
inline constexpr std::string_view kTooManyNamesakes = "Слишком много файлов с таким именем";
inline constexpr std::string_view kCannotWrite = "Не удалось записать файл";
// Tested before the file's existence, so a path outside saved_paths gets this reply whether or not
// a file is there.
inline constexpr std::string_view kNotSavedHere = "Этот файл программа не сохраняла";
inline constexpr std::string_view kFileGone = "Файл не найден: возможно, его переместили или удалили";
// The mode is looked at last: an unknown mode with an unsaved path gets kNotSavedHere instead.
inline constexpr std::string_view kUnknownMode = "Неизвестный режим";
inline constexpr std::string_view kCannotOpen = "Не удалось открыть";

// Updates.
inline constexpr std::string_view kUpdateTooLarge = "файл слишком большой для обновления";
inline constexpr std::string_view kNotAnUpdate = "это не файл обновления программы";
inline constexpr std::string_view kBadSignature =
    "подпись не подтверждена: файл повреждён или выпущен не автором программы";
inline constexpr std::string_view kUpdateDamaged = "файл обновления повреждён";
// The two halves go around the offending file name, which is why this one ends with an opening
// quote and the next is only the closing one.
inline constexpr std::string_view kBadUpdateFileNameOpening = "в обновлении недопустимое имя файла «";
inline constexpr std::string_view kBadUpdateFileNameClosing = "»";
inline constexpr std::string_view kNeedsNewerProgram =
    "этому обновлению нужна более новая программа — скачайте новую «Brantelo.exe»";
inline constexpr std::string_view kCannotStoreUpdate =
    "Не удалось сохранить файл обновления. Положите его вручную в папку рядом с программой и запустите её "
    "снова.";
// The reason lands in the middle of a sentence and the full stop is added here, so a reason starts
// in lower case and has no final stop, as kNotAnUpdate does. kCannotStoreUpdate is made of whole
// sentences and does not belong here.
inline std::string update_not_accepted(std::string_view reason) {
    return "Обновление не принято: " + std::string(reason) + ".";
}
inline std::string update_not_needed(const std::string& offered, const std::string& in_force) {
    return "Обновление " + offered + " не нужно: уже работает версия " + in_force + ".";
}
// The version goes into the name unchanged, so it must hold only characters a file name may have.
inline std::string stored_update_name(const std::string& version) {
    return "Обновление_qvr_" + version + ".qvrupd";
}

// Support messages.
inline constexpr std::string_view kSupportTooLarge =
    "Письмо или файл слишком большие. Приложить можно до 10 МБ.";
inline constexpr std::string_view kSupportNoKind = "Выберите, о чём письмо.";
inline constexpr std::string_view kSupportBadEmail = "Проверьте адрес e-mail для ответа.";
// The 4000 is plain text and must be changed by hand with the limit. At four UTF-8 bytes at most
// per code point, 4000 of them take 16,000 bytes, which is within kMaxSupportTextBytes (16,384).
inline constexpr std::string_view kSupportNoText = "Опишите проблему (не длиннее 4000 знаков).";
inline constexpr std::string_view kSupportTextDamaged = "Текст письма повреждён.";
// The 10 here is kMaxSupportFileBytes: 10 * 1024 * 1024 = 10,485,760.
inline constexpr std::string_view kSupportFileTooLarge = "Файл слишком большой. Приложить можно до 10 МБ.";
// Listed by hand, so keep it in step with kAttachmentExtensions; "htm" and "jpeg" there are
// covered by HTML and JPG.
inline constexpr std::string_view kSupportBadFile =
    "Этот тип файла приложить нельзя. Подойдут PDF, HTML, PNG, JPG, XLSX и TXT.";
inline constexpr std::string_view kSupportNotConfigured =
    "В этой сборке программы не указан адрес сервера. Скачайте программу с сайта заново.";
inline constexpr std::string_view kSupportOffline =
    "Нет связи с сервером. Проверьте интернет и попробуйте ещё раз.";
// Rounds up to whole minutes, so the user is not told to come back too early: 60 s gives 1, 61 s
// gives (61 + 59) / 60 = 2. The "5 минут" is fixed text for kSupportIntervalSeconds (300).
inline std::string support_too_often(std::uint64_t wait_seconds) {
    return "С одного компьютера можно отправить одно письмо в 5 минут. Подождите ещё " +
           std::to_string((wait_seconds + 59) / 60) + " мин.";
}
inline std::string service_error(int status) {
    return "Сервер ответил ошибкой " + std::to_string(status) + ". Попробуйте позже.";
}

}  // namespace brantelo::msg
