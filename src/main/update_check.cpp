/*
 * Turns the bytes of a signed update file into a CheckedUpdate, or into a refusal with a text for
 * the user. The check works inwards: total size, magic, signature, fixed header, note, entries,
 * and last the API level. Each field's bounds are tested before it is read, because the integer
 * readers do no checking themselves. The result holds copies of the note, names and contents, so
 * it does not depend on the input buffer afterwards.
 */
#include "update_check.h"

#include <memory>
#include <utility>

#include "../platform/crypto.h"
#include "text.h"

namespace brantelo {

namespace {

constexpr std::string_view kMagic{"QVRUPD\x01\x0A", 8};
constexpr std::size_t kSignatureSize = 64;
// The smallest size is 8 + 64 = 72 bytes. Testing it first keeps the later subtraction of the
// signature size from wrapping around.
constexpr std::size_t kMinSize = kMagic.size() + kSignatureSize;
constexpr std::size_t kMaxNote = 4000;
constexpr std::size_t kMaxFiles = 16;
constexpr std::size_t kMaxNameBytes = 48;
constexpr std::size_t kShownNameChars = 48;

// Reads little-endian: the bytes 34 12 (hex) give 0x1234. The caller must make sure that both
// bytes exist. The casts matter where char is signed, since a byte such as 0xFF would otherwise
// extend its sign into the upper bits.
std::uint16_t u16_at(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      (static_cast<unsigned char>(b[at + 1]) << 8));
}

std::uint32_t u32_at(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    // Goes from the highest byte down to the lowest. Testing before decrementing lets the unsigned
    // index stop after 0 instead of wrapping.
    for (std::size_t i = 4; i-- > 0;) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

UpdateCheck refused(UpdateRefusal r) { return {std::nullopt, r, std::string(refusal_text(r))}; }

bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

// The text for bad_file_name ends with an opening quote and is only complete once
// bad_file_name_message has added the name and the closing quote.
std::string_view refusal_text(UpdateRefusal r) {
    switch (r) {
        case UpdateRefusal::too_large:
            return "файл слишком большой для обновления";
        case UpdateRefusal::not_an_update:
            return "это не файл обновления программы";
        case UpdateRefusal::bad_signature:
            return "подпись не подтверждена: файл повреждён или выпущен не автором программы";
        case UpdateRefusal::damaged:
            return "файл обновления повреждён";
        case UpdateRefusal::bad_file_name:
            return "в обновлении недопустимое имя файла «";
        case UpdateRefusal::needs_newer_program:
            return "этому обновлению нужна более новая программа — скачайте новую «Brantelo.exe»";
    }
    return "файл обновления повреждён";
}

// Cuts the name after 48 decoded characters rather than bytes, so no character is split. Control
// characters are dropped and do not count towards the 48.
std::string bad_file_name_message(std::string_view name) {
    std::u32string shown;
    for (char32_t c : utf8_decode(name)) {
        if (is_control(c)) continue;
        if (shown.size() == kShownNameChars) break;
        shown.push_back(c);
    }
    return std::string(refusal_text(UpdateRefusal::bad_file_name)) + utf8_encode(shown) + "»";
}

// The allowed characters leave out both kinds of slash and upper case, and the first one must be a
// letter or digit, so ".a" fails. "a..b" fails too, although each of its characters is allowed.
bool valid_update_file_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameBytes || !is_lower_or_digit(name.front())) return false;
    for (char c : name)
        if (!is_lower_or_digit(c) && c != '-' && c != '.' && c != '_') return false;
    if (name.find("..") != std::string_view::npos) return false;
    // Only names whose extension has a content type can be served.
    return content_type_for(name).has_value();
}

UpdateCheck check_update(std::string_view bytes, const UpdateKey& key) {
    if (bytes.size() > kMaxUpdateSize) return refused(UpdateRefusal::too_large);
    if (bytes.size() < kMinSize || bytes.substr(0, kMagic.size()) != kMagic)
        return refused(UpdateRefusal::not_an_update);

    // The signature comes before every other field, so any damage reads as a bad signature.
    const std::string_view payload = bytes.substr(0, bytes.size() - kSignatureSize);
    const auto* sig = reinterpret_cast<const std::uint8_t*>(bytes.data() + payload.size());
    const platform::Digest digest =
        platform::sha256(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    if (!platform::ecdsa_p256_verify(key.data(), digest, sig)) return refused(UpdateRefusal::bad_signature);

    const std::size_t end = payload.size();
    // The fixed part is 18 bytes: 8 of magic, three version numbers, the API level and the note
    // length at 2 bytes each.
    if (end < 18) return refused(UpdateRefusal::damaged);
    CheckedUpdate update;
    update.version = {u16_at(payload, 8), u16_at(payload, 10), u16_at(payload, 12)};
    update.api_level = u16_at(payload, 14);
    const std::size_t note_len = u16_at(payload, 16);
    if (note_len > kMaxNote || 18 + note_len > end) return refused(UpdateRefusal::damaged);
    update.note = std::string(payload.substr(18, note_len));
    if (!valid_utf8(update.note)) return refused(UpdateRefusal::damaged);

    // The note may end exactly at the payload's end, so the two bytes of the file count need a
    // test of their own.
    if (20 + note_len > end) return refused(UpdateRefusal::damaged);
    const std::size_t count = u16_at(payload, 18 + note_len);
    if (count < 1 || count > kMaxFiles) return refused(UpdateRefusal::damaged);

    std::size_t at = 20 + note_len;
    for (std::size_t i = 0; i < count; ++i) {
        if (at + 1 > end) return refused(UpdateRefusal::damaged);
        const std::size_t name_len = static_cast<unsigned char>(payload[at]);
        if (at + 1 + name_len > end) return refused(UpdateRefusal::damaged);
        const std::string_view name = payload.substr(at + 1, name_len);
        at += 1 + name_len;
        if (!valid_utf8(name)) return refused(UpdateRefusal::damaged);
        if (!valid_update_file_name(name))
            return {std::nullopt, UpdateRefusal::bad_file_name, bad_file_name_message(name)};
        // Names must be unique within an update. With at most 16 entries a plain search is enough.
        for (const UpdateEntry& earlier : update.entries)
            if (earlier.name == name) return refused(UpdateRefusal::damaged);
        if (at + 4 > end) return refused(UpdateRefusal::damaged);
        const std::size_t data_len = u32_at(payload, at);
        at += 4;
        // Compared by subtraction because data_len can be close to 4 GiB, and at + data_len could
        // wrap where size_t has 32 bits. The test before it ensures that at is not past end.
        if (data_len > end - at) return refused(UpdateRefusal::damaged);
        update.entries.push_back(
            {std::string(name), std::make_shared<const std::string>(payload.substr(at, data_len))});
        at += data_len;
        if (i + 1 < count && at == end) return refused(UpdateRefusal::damaged);  // entries are missing
    }
    if (at != end) return refused(UpdateRefusal::damaged);

    // Only a soundly built file gets as far as its API level.
    if (update.api_level > kApiLevel) return refused(UpdateRefusal::needs_newer_program);
    // The reason means nothing on success; a caller has to look at the optional update first.
    return {std::move(update), UpdateRefusal::damaged, {}};
}

}  // namespace brantelo
