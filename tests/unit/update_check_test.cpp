// The update-file check: every refusal at its boundary, the shown name, the version order.
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/limits.h"
#include "actions/update_check.h"
#include "platform/crypto.h"

namespace brantelo {
namespace {

// A test key pair made with libcrypto; the check gets its public half as the key.
class Signer {
public:
    Signer() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), EVP_PKEY_free) {
        if (!key_) throw std::runtime_error("no key");
        // An uncompressed point is 65 bytes: the marker 0x04, then X and Y of 32 bytes each. The
        // key handed to the check leaves out the marker, so X is in bytes 0 to 31 and Y in 32 to
        // 63.
        unsigned char point[65];
        std::size_t len = 0;
        if (EVP_PKEY_get_octet_string_param(key_.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &len) !=
                1 ||
            len != 65 || point[0] != 0x04)
            throw std::runtime_error("no public point");
        std::copy(point + 1, point + 65, public_.begin());
    }
    const UpdateKey& public_key() const { return public_; }

    // The payload followed by its signature, r then s.
    std::string sign(const std::string& payload) const {
        // EVP_PKEY_sign takes a digest that is already made, so the payload is hashed here and not
        // again inside libcrypto.
        const platform::Digest d =
            platform::sha256(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
        std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(
            EVP_PKEY_CTX_new_from_pkey(nullptr, key_.get(), nullptr), EVP_PKEY_CTX_free);
        // The first call has no output buffer and only reports the largest size. The second sets
        // der_len to the real size, often smaller, and the parser must get that one.
        std::size_t der_len = 0;
        if (!ctx || EVP_PKEY_sign_init(ctx.get()) != 1 ||
            EVP_PKEY_sign(ctx.get(), nullptr, &der_len, d.data(), d.size()) != 1)
            throw std::runtime_error("sign");
        std::vector<unsigned char> der(der_len);
        if (EVP_PKEY_sign(ctx.get(), der.data(), &der_len, d.data(), d.size()) != 1)
            throw std::runtime_error("sign");
        // d2i_ECDSA_SIG moves the pointer it is given, so it gets a copy.
        const unsigned char* p = der.data();
        std::unique_ptr<ECDSA_SIG, decltype(&ECDSA_SIG_free)> sig(
            d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der_len)), ECDSA_SIG_free);
        // DER drops leading zero bytes, but the file needs 32 bytes for each number, so
        // BN_bn2binpad fills up on the left. Both numbers stay owned by sig.
        unsigned char rs[64];
        if (!sig || BN_bn2binpad(ECDSA_SIG_get0_r(sig.get()), rs, 32) != 32 ||
            BN_bn2binpad(ECDSA_SIG_get0_s(sig.get()), rs + 32, 32) != 32)
            throw std::runtime_error("signature form");
        return payload + std::string(reinterpret_cast<const char*>(rs), 64);
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, EVP_PKEY_free};
    UpdateKey public_{};
};

// One key pair, made on first use, serves the whole test program. It is new in each run, so signed
// files have to be made on the spot and cannot be stored as constants.
const Signer& signer() {
    static const Signer s;
    return s;
}

// Writes the low byte first and drops what lies above 16 bits: 0x0102 becomes 02 01.
void put16(std::string& b, unsigned v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

const std::string kMagic("QVRUPD\x01\x0A", 8);

struct File {
    std::string name;
    std::string data;
};

// The defaults describe a file that passes, so a test changes just the part it is about. The note
// is 19 bytes, as its nine Cyrillic letters take two each, which makes the payload 57 bytes and
// the signed file 121.
struct Layout {
    Version version{2, 1, 0};
    unsigned api = 2;
    std::string note = "Что нового";
    std::vector<File> files{{"app.css", "body{}"}};
};

// The tests rely on these positions: magic at 0, version at 8, API level at 14, note length at 16,
// note at 18, then the file count and the entries. Nothing is checked here, so layouts that break
// the rules can be written too.
std::string payload_of(const Layout& l) {
    std::string b = kMagic;
    put16(b, l.version.major);
    put16(b, l.version.minor);
    put16(b, l.version.patch);
    put16(b, l.api);
    put16(b, static_cast<unsigned>(l.note.size()));
    b += l.note;
    put16(b, static_cast<unsigned>(l.files.size()));
    for (const File& f : l.files) {
        // The length takes one byte, so a name in a test must stay under 256 bytes.
        b.push_back(static_cast<char>(f.name.size()));
        b += f.name;
        put32(b, static_cast<std::uint32_t>(f.data.size()));
        b += f.data;
    }
    return b;
}

using UpdateCheck = Outcome<CheckedUpdate, UpdateFault>;

// The refusal's message, or nothing for a file that passed.
std::string message_of(const UpdateCheck& c) { return c ? std::string() : c.failure().message; }

// check takes the whole file as it is. check_signed adds a true signature first, so a refusal
// comes from the payload and not from the signature; check_layout builds the payload as well.
UpdateCheck check(const std::string& bytes) { return check_update(bytes, signer().public_key()); }
UpdateCheck check_signed(const std::string& payload) { return check(signer().sign(payload)); }
UpdateCheck check_layout(const Layout& l) { return check_signed(payload_of(l)); }

const std::string kTooLarge = "файл слишком большой для обновления";
const std::string kNotAnUpdate = "это не файл обновления программы";
const std::string kBadSignature = "подпись не подтверждена: файл повреждён или выпущен не автором программы";
const std::string kDamaged = "файл обновления повреждён";
const std::string kNewerProgram =
    "этому обновлению нужна более новая программа — скачайте новую «Brantelo.exe»";

void expect_refused(const UpdateCheck& c, UpdateRefusal r, const std::string& message) {
    // ASSERT leaves only this helper, and the calling test goes on. It stands first because the
    // lines below read the failure, which a passed check does not have.
    ASSERT_FALSE(c.ok());
    EXPECT_EQ(c.failure().refusal, r);
    EXPECT_EQ(c.failure().message, message);
}

TEST(UpdateCheck, AcceptsAWellFormedFileAndReturnsItsParts) {
    Layout l;
    l.version = {2, 3, 4};
    // The explicit length keeps the zero byte inside the data, and the last file shows that an
    // entry may be empty.
    l.files = {{"index.html", "<p>"}, {"app.js", std::string("a\0b", 3)}, {"logo.png", ""}};
    UpdateCheck c = check_layout(l);
    ASSERT_TRUE(c.ok()) << message_of(c);
    EXPECT_EQ(c->version, (Version{2, 3, 4}));
    EXPECT_EQ(c->api_level, 2);
    EXPECT_EQ(c->note, "Что нового");
    ASSERT_EQ(c->entries.size(), 3u);
    EXPECT_EQ(c->entries[0].name, "index.html");
    EXPECT_EQ(*c->entries[0].data, "<p>");
    EXPECT_EQ(c->entries[1].name, "app.js");
    EXPECT_EQ(*c->entries[1].data, std::string("a\0b", 3));
    EXPECT_EQ(c->entries[2].name, "logo.png");
    EXPECT_EQ(*c->entries[2].data, "");
}

TEST(UpdateCheck, SizeLimitIsExactlySixteenMebibytes) {
    // A valid file of exactly 16,777,216 bytes: one entry filling what the header leaves.
    Layout l;
    l.note = "";
    // With no note, 8 + 8 + 2 + 2 = 20 bytes come before the first entry. Name length, name, data
    // length and signature bring that to 95, so the data takes the other 16,777,121 bytes.
    const std::size_t fixed = 20 + 1 + std::string("app.js").size() + 4 + 64;
    l.files = {{"app.js", std::string(kMaxUpdateBytes - fixed, 'x')}};
    const std::string exact = signer().sign(payload_of(l));
    ASSERT_EQ(exact.size(), kMaxUpdateBytes);
    UpdateCheck c = check(exact);
    EXPECT_TRUE(c.ok()) << message_of(c);

    // One byte more is too large whatever it contains, even a valid update's bytes.
    expect_refused(check(exact + "x"), UpdateRefusal::too_large, kTooLarge);
    // Zero bytes have neither magic nor signature, so this refusal shows that the size is tested
    // first.
    expect_refused(check(std::string(kMaxUpdateBytes + 1, '\0')), UpdateRefusal::too_large, kTooLarge);
}

// The magic takes 8 bytes and the signature 64, so a file under 72 bytes cannot hold both.
TEST(UpdateCheck, NotAnUpdateBelowSeventyTwoBytesOrWithoutTheMagic) {
    expect_refused(check(""), UpdateRefusal::not_an_update, kNotAnUpdate);
    expect_refused(check(kMagic + std::string(63, '\0')), UpdateRefusal::not_an_update,
                   kNotAnUpdate);  // 71 bytes
    // A 71-byte file made of a signed 7-byte payload still lacks a whole magic.
    expect_refused(check(signer().sign(kMagic.substr(0, 7))), UpdateRefusal::not_an_update, kNotAnUpdate);

    std::string good = signer().sign(payload_of(Layout{}));
    for (std::size_t i = 0; i < 8; ++i) {
        std::string bad = good;
        // The change spoils the signature too, yet the answer is not_an_update, because the magic
        // is tested before the signature.
        bad[i] = static_cast<char>(bad[i] ^ 0x20);
        expect_refused(check(bad), UpdateRefusal::not_an_update, kNotAnUpdate);
    }
    // "QVRUPD" with another format byte.
    std::string other = payload_of(Layout{});
    other[6] = 0x02;
    expect_refused(check_signed(other), UpdateRefusal::not_an_update, kNotAnUpdate);
}

TEST(UpdateCheck, SeventyTwoBytesWithAValidSignatureIsDamaged) {
    // The payload is the magic alone. Its signature is right, so the check goes on to the contents
    // and finds no version there.
    const std::string file = signer().sign(kMagic);
    ASSERT_EQ(file.size(), 72u);
    expect_refused(check(file), UpdateRefusal::damaged, kDamaged);
    // Unsigned, the same size is a bad signature.
    expect_refused(check(kMagic + std::string(64, '\0')), UpdateRefusal::bad_signature, kBadSignature);
}

TEST(UpdateCheck, AnyChangedByteIsABadSignatureNotDamage) {
    const std::string good = signer().sign(payload_of(Layout{}));
    ASSERT_TRUE(check(good).ok());
    const std::size_t note_at = 18;
    // These places run from the version through API level, note length and note to the signature.
    // In the 121-byte file the last four are 56, the end of the payload, 57 and 88, the ends of r,
    // and 120, the end of s.
    const std::size_t positions[] = {8,
                                     14,
                                     16,
                                     note_at,
                                     note_at + 3,
                                     good.size() - 65,
                                     good.size() - 64,
                                     good.size() - 33,
                                     good.size() - 1};
    for (std::size_t at : positions) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x01);
        expect_refused(check(bad), UpdateRefusal::bad_signature, kBadSignature);
    }
    // A note length turned into nonsense is also a bad signature first.
    std::string bad = good;
    // Byte 17 is the high half of the note length, so 19 becomes 0xFF13, or 65299, far past the
    // end. The signature is tested before the length can matter.
    bad[17] = static_cast<char>(0xFF);
    expect_refused(check(bad), UpdateRefusal::bad_signature, kBadSignature);
    // Another key does not confirm it.
    UpdateKey other = signer().public_key();
    other[63] ^= 1;
    expect_refused(check_update(good, other), UpdateRefusal::bad_signature, kBadSignature);
    // Bytes appended after the signature move the signature.
    expect_refused(check(good + "x"), UpdateRefusal::bad_signature, kBadSignature);
}

TEST(UpdateCheck, NoteLengthBoundaries) {
    Layout l;
    l.note = std::string(4000, 'n');
    EXPECT_TRUE(check_layout(l).ok());
    // The limit counts bytes: this note is 4000 bytes but only 3999 characters.
    l.note = std::string(3998, 'n') + "я";  // 4000 bytes, multi-byte at the end
    EXPECT_TRUE(check_layout(l).ok());
    l.note = std::string(4001, 'n');
    expect_refused(check_layout(l), UpdateRefusal::damaged, kDamaged);
    l.note = "";
    UpdateCheck c = check_layout(l);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->note, "");
}

TEST(UpdateCheck, DamagedHeaders) {
    const std::string header = payload_of(Layout{}).substr(0, 16);  // magic, version, API level
    struct Case {
        const char* what;
        std::string payload;
    };
    std::string note_past_end = header;
    put16(note_past_end, 5);
    note_past_end += "abcd";
    std::string no_count = header;
    put16(no_count, 2);
    no_count += "ab";
    std::string half_count = no_count + "\x01";
    std::string zero_files = no_count;
    put16(zero_files, 0);
    Layout seventeen;
    // Without this the default app.css would stay in the list and make eighteen.
    seventeen.files.clear();
    for (int i = 0; i < 17; ++i) seventeen.files.push_back({"f" + std::to_string(i) + ".js", "x"});
    Layout bad_note;
    bad_note.note = "\xC3\x28";  // not UTF-8
    Layout surrogate_note;
    surrogate_note.note = "\xED\xA0\x80";
    const Case cases[] = {
        {"17-byte payload", header + std::string(1, '\0')},
        {"note beyond the end", note_past_end},
        {"no file count", no_count},
        {"half a file count", half_count},
        {"zero files", zero_files},
        {"seventeen files", payload_of(seventeen)},
        {"note not UTF-8", payload_of(bad_note)},
        {"note with a surrogate", payload_of(surrogate_note)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(check_signed(c.payload), UpdateRefusal::damaged, kDamaged);
    }
    // Taking one file away makes the same layout pass, so the count was the reason for the refusal
    // and not the names.
    Layout sixteen = seventeen;
    sixteen.files.pop_back();
    EXPECT_TRUE(check_layout(sixteen).ok());
}

TEST(UpdateCheck, DamagedEntries) {
    const std::string good = payload_of(Layout{});  // one entry "app.css" with 6 bytes
    struct Case {
        const char* what;
        std::string payload;
    };
    std::string head;  // the header of a file that claims two entries
    {
        Layout l;
        l.files = {{"a.js", "1"}, {"b.js", "2"}};
        head = payload_of(l);
    }
    Layout dup;
    dup.files = {{"app.js", "1"}, {"app.js", "2"}};
    Layout bad_utf8_name;
    bad_utf8_name.files = {{"a\xFF.js", "1"}};
    // The cuts follow the 57-byte payload. 20 + 19 = 39 bytes end right after the file count, so
    // even the name length is absent; four more leave only "app" of "app.css". The second entry of
    // head is 1 + 4 + 4 + 1 = 10 bytes, and without it a count of two has one entry.
    const Case cases[] = {
        {"entries end one byte early", good.substr(0, good.size() - 1)},
        {"trailing byte after the entries", good + "x"},
        {"name length beyond the end", good.substr(0, 20 + Layout{}.note.size())},
        {"name cut short", good.substr(0, 20 + Layout{}.note.size() + 4)},
        {"data length cut short", good.substr(0, good.size() - 6 - 2)},
        {"data length beyond the end", good.substr(0, good.size() - 6) + "body"},
        {"second entry missing", head.substr(0, head.size() - (1 + 4 + 4 + 1))},
        {"two app.js", payload_of(dup)},
        {"name not UTF-8", payload_of(bad_utf8_name)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_refused(check_signed(c.payload), UpdateRefusal::damaged, kDamaged);
    }
    // The count says two, but the first entry's data runs to the end.
    std::string two_claimed = payload_of(Layout{});
    // This is the low byte of the file count, at 18 + 19 = 37.
    two_claimed[18 + Layout{}.note.size()] = 2;
    expect_refused(check_signed(two_claimed), UpdateRefusal::damaged, kDamaged);
    // A data length of 2^32 - 1 never wraps around.
    std::string huge = good.substr(0, good.size() - 6 - 4) + std::string("\xFF\xFF\xFF\xFF", 4) + "body{}";
    expect_refused(check_signed(huge), UpdateRefusal::damaged, kDamaged);
}

// The names show the rule: lower-case letters, digits, dots, hyphens and underscores, with a
// letter or digit first, no empty part beside a dot and a known type last. Each is tried alone and
// in a signed file, so the function and the check must agree.
TEST(UpdateCheck, FileNameRule) {
    const char* valid[] = {
        "index.html", "app.js",   "pdf.worker.min.mjs",
        "a.css",      "0.txt",    "x-y_z.json",
        "logo.png",   "icon.ico", "f.svg",
        "font.woff2", "m.mjs",    "a23456789012345678901234567890123456789012345.js"};  // 48 bytes
    for (const char* n : valid) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(valid_update_file_name(n));
        Layout l;
        l.files = {{n, "x"}};
        EXPECT_TRUE(check_layout(l).ok());
    }
    const char* invalid[] = {
        "App.js",  "x/y.js",  "notes",
        "run.exe", "",        ".css",
        "-a.js",   "_a.js",   "a..js",
        "a.JS",    "a.",      "a.css.",
        "a b.js",  "a\\b.js", "a.jsx",
        "a:b.js",  "ä.js",    "a234567890123456789012345678901234567890123456.js"};  // 49 bytes
    for (const char* n : invalid) {
        SCOPED_TRACE(n);
        EXPECT_FALSE(valid_update_file_name(n));
        Layout l;
        l.files = {{n, "x"}};
        // These names are short or ASCII, so the shown name is at most the first 48 bytes.
        expect_refused(check_layout(l), UpdateRefusal::bad_file_name,
                       "в обновлении недопустимое имя файла «" + std::string(n).substr(0, 48) + "»");
    }
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(UpdateCheck, ShownNameDropsControlCharactersAndKeepsFortyEightCharacters) {
    Layout l;
    l.files = {{"Index.html", "x"}};
    expect_refused(check_layout(l), UpdateRefusal::bad_file_name,
                   "в обновлении недопустимое имя файла «Index.html»");

    struct Case {
        std::string name, shown;
    };
    // Control characters go before the count is made, so ten of them and 50 letters B still give
    // 48 letters. The literal is split before "b.js" because a hex escape would take the b as one
    // more digit.
    const Case cases[] = {
        {std::string("a\x00\x1F\x7F", 4) + "\xC2\x85" + "b.js", "ab.js"},  // U+0000, U+001F, U+007F, U+0085
        {"x\xC2\x9Fy.js", "xy.js"},                                        // U+009F
        {"a\xC2\xA0.js", "a\xC2\xA0.js"},                                  // U+00A0 is no control character
        {"Таблица\tитогов.js", "Таблицаитогов.js"},
        {std::string(60, 'A'), std::string(48, 'A')},
        {std::string(10, '\x01') + std::string(50, 'B'), std::string(48, 'B')},
        {repeat("я", 50), repeat("я", 48)},  // 48 characters, not 48 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bad_file_name_message(c.name), "в обновлении недопустимое имя файла «" + c.shown + "»");
        Layout bad;
        bad.files = {{c.name, "x"}};
        expect_refused(check_layout(bad), UpdateRefusal::bad_file_name, bad_file_name_message(c.name));
    }
}

TEST(UpdateCheck, NameRuleComesBeforeTheDuplicateTest) {
    Layout l;
    // The second name breaks the rule and the third repeats the first, so both faults are present
    // and the name is the one to be reported.
    l.files = {{"app.js", "1"}, {"App.js", "2"}, {"app.js", "3"}};
    expect_refused(check_layout(l), UpdateRefusal::bad_file_name,
                   "в обновлении недопустимое имя файла «App.js»");
}

// Levels up to 2 pass and 3 is the first refused. Advice to get a newer program is given only once
// the contents and names have passed.
TEST(UpdateCheck, ApiLevelIsTestedLast) {
    for (unsigned api : {0u, 1u, 2u}) {
        Layout l;
        l.api = api;
        UpdateCheck c = check_layout(l);
        ASSERT_TRUE(c.ok()) << api;
        EXPECT_EQ(c->api_level, api);
    }
    for (unsigned api : {3u, 65535u}) {
        Layout l;
        l.api = api;
        expect_refused(check_layout(l), UpdateRefusal::needs_newer_program, kNewerProgram);
    }
    // A level that is too high does not hide damage or a bad name.
    Layout damaged;
    damaged.api = 3;
    std::string p = payload_of(damaged);
    // The byte is cut before signing, so the signature holds and the missing data is what the
    // check meets.
    expect_refused(check_signed(p.substr(0, p.size() - 1)), UpdateRefusal::damaged, kDamaged);
    Layout named;
    named.api = 3;
    named.files = {{"run.exe", "x"}};
    expect_refused(check_layout(named), UpdateRefusal::bad_file_name,
                   "в обновлении недопустимое имя файла «run.exe»");
}

TEST(UpdateCheck, VersionIsReadLittleEndian) {
    Layout l;
    // 0x0102 tells the byte orders apart: read the wrong way round it would be 513, not 258.
    // 0xFFFF is the largest value the field can hold.
    l.version = {0x0102, 0xFFFF, 7};
    UpdateCheck c = check_layout(l);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->version, (Version{0x0102, 0xFFFF, 7}));
    EXPECT_EQ(c->version.text(), "258.65535.7");
}

TEST(Version, OrderIsMajorThenMinorThenPatchNumerically) {
    // The list rises strictly, so comparing each pair by position tests less-than and equality in
    // both directions. Compared as text, 2.0.10 would come before 2.0.9.
    const Version ordered[] = {{0, 0, 0},     {0, 0, 1},  {0, 1, 0},  {1, 0, 0},
                               {2, 0, 0},     {2, 0, 9},  {2, 0, 10}, {2, 1, 0},
                               {2, 9, 65535}, {2, 10, 0}, {10, 0, 0}, {65535, 65535, 65535}};
    for (std::size_t i = 0; i < std::size(ordered); ++i)
        for (std::size_t j = 0; j < std::size(ordered); ++j) {
            SCOPED_TRACE(ordered[i].text() + " vs " + ordered[j].text());
            EXPECT_EQ(ordered[i] < ordered[j], i < j);
            EXPECT_EQ(ordered[i] == ordered[j], i == j);
        }
    EXPECT_EQ((Version{2, 10, 3}).text(), "2.10.3");
}

// sign() above uses the same hash function, so fixed digests test it on its own. The empty input
// is a null pointer with length 0. The million letters fill exactly 15,625 blocks of 64 bytes, so
// the padding falls into a block of its own.
TEST(Sha256, KnownDigests) {
    auto hex = [](const platform::Digest& d) {
        std::string s;
        for (auto b : d) {
            static const char* h = "0123456789abcdef";
            s += h[b >> 4];
            s += h[b & 15];
        }
        return s;
    };
    EXPECT_EQ(hex(platform::sha256(nullptr, 0)),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    const std::string abc = "abc";
    EXPECT_EQ(hex(platform::sha256(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size())),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    const std::string million(1000000, 'a');
    EXPECT_EQ(hex(platform::sha256(reinterpret_cast<const std::uint8_t*>(million.data()), million.size())),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
}  // namespace brantelo
