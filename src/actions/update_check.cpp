/*
 * Decides whether the bytes of an update file are acceptable and unpacks them into a
 * CheckedUpdate. check_update tests size, marker and signature before parsing any field, then
 * reads header, note and entries strictly in sequence through a ByteReader, and compares the API
 * level last. A failure ends the check with one UpdateFault, whose text comes from refusal_text
 * or, for an entry's name, from bad_file_name_message. The result holds its own copies of the
 * note, names and file contents, so it does not depend on the input buffer.
 */
#include "actions/update_check.h"

#include <memory>
#include <utility>

#include "actions/limits.h"
#include "actions/messages.h"
#include "base/byte_reader.h"
#include "base/text.h"
#include "platform/crypto.h"
#include "server/content_types.h"

namespace brantelo {

namespace {

constexpr std::string_view kMagic{"QVRUPD\x01\x0A", 8};
constexpr std::size_t kSignatureBytes = 64;
// This lower bound keeps the size subtraction in check_update from wrapping and leaves the marker
// wholly inside the signed payload.
constexpr std::size_t kMinBytes = kMagic.size() + kSignatureBytes;

UpdateFault refused(UpdateRefusal r) { return {r, std::string(refusal_text(r))}; }

bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::string_view refusal_text(UpdateRefusal r) {
    switch (r) {
        case UpdateRefusal::too_large:
            return msg::kUpdateTooLarge;
        case UpdateRefusal::not_an_update:
            return msg::kNotAnUpdate;
        case UpdateRefusal::bad_signature:
            return msg::kBadSignature;
        case UpdateRefusal::damaged:
            return msg::kUpdateDamaged;
        case UpdateRefusal::bad_file_name:
            return msg::kBadUpdateFileNameOpening;
        case UpdateRefusal::needs_newer_program:
            return msg::kNeedsNewerProgram;
    }
    return msg::kUpdateDamaged;
}

std::string bad_file_name_message(std::string_view name) {
    std::u32string shown;
    for (char32_t c : utf8_decode(name)) {
        if (is_control(c)) continue;
        // Tested after control characters are skipped, so these do not count towards the limit.
        if (shown.size() == kShownUpdateFileNameCodePoints) break;
        shown.push_back(c);
    }
    return std::string(msg::kBadUpdateFileNameOpening) + utf8_encode(shown) +
           std::string(msg::kBadUpdateFileNameClosing);
}

bool valid_update_file_name(std::string_view name) {
    // The first character must be a letter or digit, so names such as ".js" or "-a.js" fail.
    if (name.empty() || name.size() > kMaxUpdateFileNameBytes || !is_lower_or_digit(name.front()))
        return false;
    for (char c : name)
        if (!is_lower_or_digit(c) && c != '-' && c != '.' && c != '_') return false;
    if (name.find("..") != std::string_view::npos) return false;
    // Only names whose extension has a content type can be served.
    return content_type_for(name).has_value();
}

Outcome<CheckedUpdate, UpdateFault> check_update(std::string_view bytes, const UpdateKey& key) {
    if (bytes.size() > kMaxUpdateBytes) return refused(UpdateRefusal::too_large);
    if (bytes.size() < kMinBytes || bytes.substr(0, kMagic.size()) != kMagic)
        return refused(UpdateRefusal::not_an_update);

    // The signature comes before every other field, so any damage reads as a bad signature.
    const std::string_view payload = bytes.substr(0, bytes.size() - kSignatureBytes);
    const auto* sig = reinterpret_cast<const std::uint8_t*>(bytes.data() + payload.size());
    const platform::Digest digest =
        platform::sha256(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    if (!platform::ecdsa_p256_verify(key.data(), digest, sig)) return refused(UpdateRefusal::bad_signature);

    ByteReader in(payload.substr(kMagic.size()));
    CheckedUpdate update;
    // Declarators are evaluated left to right, so the fields are read in file order.
    const auto major = in.take_u16(), minor = in.take_u16(), patch = in.take_u16(), api = in.take_u16();
    const auto note_len = in.take_u16();
    // Stands for the four reads above as well: when one of them runs short, so does this one, and
    // the dereferences below need all of them present.
    if (!note_len) return refused(UpdateRefusal::damaged);
    update.version = {*major, *minor, *patch};
    update.api_level = *api;
    if (*note_len > kMaxUpdateNoteBytes) return refused(UpdateRefusal::damaged);
    const auto note = in.take_bytes(*note_len);
    if (!note) return refused(UpdateRefusal::damaged);
    update.note = std::string(*note);
    if (!valid_utf8(update.note)) return refused(UpdateRefusal::damaged);

    const auto count = in.take_u16();
    if (!count || *count < 1 || *count > kMaxUpdateFiles) return refused(UpdateRefusal::damaged);
    for (std::size_t i = 0; i < *count; ++i) {
        const auto name_len = in.take_u8();
        if (!name_len) return refused(UpdateRefusal::damaged);
        const auto name = in.take_bytes(*name_len);
        if (!name) return refused(UpdateRefusal::damaged);
        // Ahead of the name rule, so a name that is not UTF-8 counts as damage and the bad-name
        // message is built from valid text.
        if (!valid_utf8(*name)) return refused(UpdateRefusal::damaged);
        if (!valid_update_file_name(*name))
            return UpdateFault{UpdateRefusal::bad_file_name, bad_file_name_message(*name)};
        // A repeated name is refused, not overwritten. Names are already limited to lower case, so
        // two of them cannot differ by letter case alone.
        for (const UpdateEntry& earlier : update.entries)
            if (earlier.name == *name) return refused(UpdateRefusal::damaged);
        const auto data_len = in.take_u32();
        if (!data_len) return refused(UpdateRefusal::damaged);
        const auto data = in.take_bytes(*data_len);
        if (!data) return refused(UpdateRefusal::damaged);
        update.entries.push_back({std::string(*name), std::make_shared<const std::string>(*data)});
        if (i + 1 < *count && in.at_end()) return refused(UpdateRefusal::damaged);  // entries are missing
    }
    // Bytes left over after the last announced entry are refused, even though the signature covers
    // them.
    if (!in.at_end()) return refused(UpdateRefusal::damaged);

    // Only a soundly built file gets as far as its API level.
    if (update.api_level > kApiLevel) return refused(UpdateRefusal::needs_newer_program);
    return update;
}

}  // namespace brantelo
