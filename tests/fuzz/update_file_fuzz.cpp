// Fuzz target: an update file. The check gives exactly one refusal or an update whose parts are all of
// the file; the page overlay of an accepted update serves exactly its files over the built-in ones.
//
// Each input is checked twice: as the whole file (signature and all), and with the signature that the
// stand-in verification accepts appended, so the fuzzer works on what lies behind the signature.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "actions/limits.h"
#include "actions/messages.h"
#include "actions/update_check.h"
#include "base/text.h"
#include "check.h"
#include "crypto_stub.h"
#include "server/assets.h"
#include "server/content_types.h"

using namespace brantelo;

namespace {

constexpr std::string_view kMagic{"QVRUPD\x01\x0A", 8};
constexpr std::size_t kApiOffset = kMagic.size() + 3 * 2;  // after the three version numbers

void put_u16(std::string& out, std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The file an update was read from, written out again without its signature.
std::string encode(const CheckedUpdate& u) {
    std::string out(kMagic);
    put_u16(out, u.version.major);
    put_u16(out, u.version.minor);
    put_u16(out, u.version.patch);
    put_u16(out, u.api_level);
    put_u16(out, static_cast<std::uint16_t>(u.note.size()));
    out += u.note;
    put_u16(out, static_cast<std::uint16_t>(u.entries.size()));
    for (const UpdateEntry& e : u.entries) {
        out.push_back(static_cast<char>(e.name.size()));
        out += e.name;
        put_u32(out, static_cast<std::uint32_t>(e.data->size()));
        out += *e.data;
    }
    return out;
}

// The name rule for an update's files written out a second time.
bool reference_file_name(std::string_view n) {
    if (n.empty() || n.size() > 48 || n.find("..") != std::string_view::npos) return false;
    auto lower_or_digit = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
    if (!lower_or_digit(n.front())) return false;
    if (!std::all_of(n.begin(), n.end(),
                     [&](char c) { return lower_or_digit(c) || c == '-' || c == '.' || c == '_'; }))
        return false;
    const std::string_view ext =
        n.substr(n.rfind('.') == std::string_view::npos ? n.size() : n.rfind('.') + 1);
    for (std::string_view e : {"js", "mjs", "css", "html", "json", "txt", "svg", "png", "ico", "woff2"})
        if (ext == e && n.find('.') != std::string_view::npos) return true;
    return false;
}

void check_overlay(const CheckedUpdate& u) {
    const AssetTable builtin = builtin_assets();
    const AssetTable table = overlay(u.entries);
    std::set<std::string> paths;
    for (const Asset& a : table) FUZZ_CHECK(paths.insert(a.path).second);  // one file per path

    std::size_t added = 0;
    for (const UpdateEntry& e : u.entries) {
        const std::string path = e.name == "index.html" ? "/" : "/" + e.name;
        const Asset* a = find_asset(table, path);
        FUZZ_CHECK(a && a->bytes == *e.data && a->owned == e.data);
        FUZZ_CHECK(a->content_type == content_type_for(e.name).value_or(kOctetStream));
        if (!find_asset(builtin, path)) ++added;
    }
    FUZZ_CHECK(table.size() == builtin.size() + added);
    // The built-in files the update does not carry stay as they were.
    for (const Asset& b : builtin) {
        const bool replaced = std::any_of(u.entries.begin(), u.entries.end(), [&](const UpdateEntry& e) {
            return (e.name == "index.html" ? "/" : "/" + e.name) == b.path;
        });
        const Asset* a = find_asset(table, b.path);
        FUZZ_CHECK(a);
        if (!replaced) FUZZ_CHECK(a->bytes.data() == b.bytes.data() && a->bytes.size() == b.bytes.size());
    }
}

void check_file(std::string_view file) {
    fuzz::CryptoRecord& record = fuzz::crypto_record();
    record = {};
    const Outcome<CheckedUpdate, UpdateFault> got = check_update(file, fuzz::accepted_key());

    const bool looks_like_update = file.size() >= kMagic.size() + 64 && file.starts_with(kMagic);
    if (!looks_like_update) {
        FUZZ_CHECK(!got && got.failure().refusal == UpdateRefusal::not_an_update);
        FUZZ_CHECK(!record.verify_called);
        return;
    }
    // The signature covers every byte before it, and nothing is read before it is verified.
    FUZZ_CHECK(record.verify_called && record.verified_digest == record.digest);
    FUZZ_CHECK(record.hashed == reinterpret_cast<const std::uint8_t*>(file.data()) &&
               record.hashed_len == file.size() - 64);
    const bool signed_ok = file.substr(file.size() - 64) == fuzz::kAcceptedSignature;
    if (!signed_ok) {
        FUZZ_CHECK(!got && got.failure().refusal == UpdateRefusal::bad_signature);
        return;
    }

    if (!got) {
        const UpdateFault& f = got.failure();
        FUZZ_CHECK(f.refusal != UpdateRefusal::not_an_update && f.refusal != UpdateRefusal::bad_signature);
        FUZZ_CHECK(valid_utf8(f.message));
        if (f.refusal == UpdateRefusal::bad_file_name) {
            // The shown name: no control characters, at most 48 characters, between the quotes.
            FUZZ_CHECK(f.message.starts_with(msg::kBadUpdateFileNameOpening) &&
                       f.message.ends_with(msg::kBadUpdateFileNameClosing));
            const std::string_view shown =
                std::string_view(f.message).substr(msg::kBadUpdateFileNameOpening.size(),
                                                   f.message.size() - msg::kBadUpdateFileNameOpening.size() -
                                                       msg::kBadUpdateFileNameClosing.size());
            const std::u32string cps = utf8_decode(shown);
            FUZZ_CHECK(cps.size() <= kShownUpdateFileNameCodePoints);
            for (char32_t c : cps) FUZZ_CHECK(!is_control(c));
        } else {
            FUZZ_CHECK(f.message == refusal_text(f.refusal));
        }
        // Only a soundly built file gets as far as its API level: with the level this program offers it
        // is accepted.
        if (f.refusal == UpdateRefusal::needs_newer_program) {
            std::string offered(file);
            offered[kApiOffset] = static_cast<char>(kApiLevel);
            offered[kApiOffset + 1] = 0;
            FUZZ_CHECK(check_update(offered, fuzz::accepted_key()).ok());
        }
        return;
    }

    const CheckedUpdate& u = *got;
    FUZZ_CHECK(u.api_level <= kApiLevel);
    FUZZ_CHECK(u.note.size() <= kMaxUpdateNoteBytes && valid_utf8(u.note));
    FUZZ_CHECK(!u.entries.empty() && u.entries.size() <= kMaxUpdateFiles);
    std::set<std::string> names;
    std::size_t total = kMagic.size() + 5 * 2 + u.note.size() + 2 + 64;
    for (const UpdateEntry& e : u.entries) {
        FUZZ_CHECK(e.data && reference_file_name(e.name) && valid_update_file_name(e.name));
        FUZZ_CHECK(names.insert(e.name).second);
        total += 1 + e.name.size() + 4 + e.data->size();
    }
    // The parts add up to the whole file, and written out again they are the file.
    FUZZ_CHECK(total == file.size());
    FUZZ_CHECK(encode(u) == file.substr(0, file.size() - 64));
    check_overlay(u);

    // The same file asking for a newer program is refused for that alone.
    std::string newer(file);
    newer[kApiOffset] = static_cast<char>(kApiLevel + 1);
    newer[kApiOffset + 1] = 0;
    const Outcome<CheckedUpdate, UpdateFault> refused = check_update(newer, fuzz::accepted_key());
    FUZZ_CHECK(!refused && refused.failure().refusal == UpdateRefusal::needs_newer_program);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);
    check_file(data);
    check_file(std::string(data) + std::string(fuzz::kAcceptedSignature));

    // Names alone, against the rule.
    const std::string_view name = data.substr(0, 60);
    FUZZ_CHECK(valid_update_file_name(name) == reference_file_name(name));
    return 0;
}
