// The platform's ECDSA P-256 check against Project Wycheproof's vectors (IEEE P1363 signatures).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "wycheproof_vectors.h"

namespace {

std::string vectors_path() {
    const char* shared = std::getenv("BRANTELO_SHARED");
    return std::string(shared ? shared : "../shared") + "/vectors/ecdsa_secp256r1_sha256_p1363_test.json";
}

TEST(Wycheproof, EveryValidSignatureIsAcceptedAndEveryInvalidOneRefused) {
    const std::vector<wycheproof::Case> cases = wycheproof::load(vectors_path());
    ASSERT_EQ(cases.size(), 262u);
    int valid = 0, invalid = 0;
    for (const wycheproof::Case& c : cases) {
        EXPECT_EQ(wycheproof::accepted(c), c.valid) << "tcId " << c.id << ": " << c.comment;
        (c.valid ? valid : invalid)++;
    }
    EXPECT_EQ(valid, 173);
    EXPECT_EQ(invalid, 89);
}

}  // namespace
