// The platform's ECDSA P-256 check against Project Wycheproof's vectors (IEEE P1363 signatures): OpenSSL
// on Linux, CNG in the Windows build (run under wine here).
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "wycheproof_vectors.h"

namespace {

// The vectors in the repository, named by the build (tests/fixtures/wycheproof).
constexpr const char kVectorsFile[] = BRANTELO_WYCHEPROOF_FILE;

// Wine's CNG (through its crypto library) refuses this one valid point-doubling case; real Windows and
// OpenSSL accept it. The expectation can only excuse a valid case refused, never an invalid one accepted.
constexpr int kWineRefusesPointDoubling = 204;

bool running_under_wine() {
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

TEST(Wycheproof, EveryValidSignatureIsAcceptedAndEveryInvalidOneRefused) {
    const std::vector<wycheproof::Case> cases = wycheproof::load(kVectorsFile);
    ASSERT_EQ(cases.size(), 262u);
    const std::set<int> known_refusals =
        running_under_wine() ? std::set<int>{kWineRefusesPointDoubling} : std::set<int>{};
    int valid = 0, invalid = 0, known = 0;
    for (const wycheproof::Case& c : cases) {
        const bool accepted = wycheproof::accepted(c);
        if (c.valid && !accepted && known_refusals.contains(c.id)) {
            ++known;
        } else {
            EXPECT_EQ(accepted, c.valid) << "tcId " << c.id << ": " << c.comment;
        }
        (c.valid ? valid : invalid)++;
    }
    EXPECT_EQ(valid, 173);
    EXPECT_EQ(invalid, 89);
    if (known)
        std::printf("known refusals of this runtime: %d (tcId %d)\n", known, kWineRefusesPointDoubling);
}

}  // namespace
