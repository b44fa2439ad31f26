// The Windows build's signature check (CNG) against Project Wycheproof's ECDSA P-256 vectors.
// Usage: wycheproof_check [--allow-refused-valid ID]... <ecdsa_secp256r1_sha256_p1363_test.json>
// Prints "N passed, M failed" and ends with 0 only when every case passed. A runtime with a known flaw
// may be allowed to refuse the named *valid* cases (reported as known refusals); accepting an invalid
// signature is never allowed.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <set>
#include <string>

#include "wycheproof_vectors.h"

int main(int argc, char** argv) {
    std::set<int> allowed;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--allow-refused-valid" && i + 1 < argc) {
            allowed.insert(std::atoi(argv[++i]));
        } else if (!path) {
            path = argv[i];
        } else {
            path = nullptr;
            break;
        }
    }
    if (!path) {
        std::fprintf(stderr, "usage: wycheproof_check [--allow-refused-valid ID]... <vectors.json>\n");
        return 2;
    }
    try {
        int passed = 0, failed = 0, known = 0;
        for (const wycheproof::Case& c : wycheproof::load(path)) {
            const bool accepted = wycheproof::accepted(c);
            if (accepted == c.valid) {
                ++passed;
            } else if (c.valid && allowed.count(c.id)) {
                ++known;
                std::printf("tcId %d (%s): valid but refused by this runtime (allowed)\n", c.id,
                            c.comment.c_str());
            } else {
                ++failed;
                std::printf("tcId %d (%s): expected %s\n", c.id, c.comment.c_str(),
                            c.valid ? "valid" : "invalid");
            }
        }
        if (known)
            std::printf("%d passed, %d failed, %d known refusals\n", passed, failed, known);
        else
            std::printf("%d passed, %d failed\n", passed, failed);
        return failed == 0 && passed > 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "wycheproof_check: %s\n", e.what());
        return 1;
    }
}
