// Times the check of one update file with the built-in key: the whole check, and its SHA-256 and
// signature parts. Usage: update_check_bench <file.qvrupd> [rounds]. bench/update_bench.mjs runs it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "actions/update_check.h"
#include "platform/crypto.h"
#include "actions/limits.h"

namespace {

// Times each of the `rounds` runs of f separately on the monotonic clock and returns the middle of
// the sorted times, so a single slow run hardly moves the figure. An even count takes the upper of
// the two middle values: 10 rounds give index 5, the sixth smallest. `rounds` must be at least 1,
// since an empty vector has no element to return.
template <class F>
double median_ms(int rounds, F&& f) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: update_check_bench <file.qvrupd> [rounds]\n");
        return 2;
    }
    // atoi gives 0 for text that is not a number; raising it to 1 keeps the precondition of
    // median_ms.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that did not open reads as an empty string and ends here too. The test also keeps
    // `bytes.size() - 64` below from wrapping around.
    if (bytes.size() < 64) {
        std::fprintf(stderr, "update_check_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    // This untimed check comes first so that the rounds below never time a refusal; its result
    // also supplies the entry count.
    const auto first = brantelo::check_update(bytes, brantelo::builtin_update_key());
    if (!first) {
        std::fprintf(stderr, "update_check_bench: the file is refused: %s\n",
                     first.failure().message.c_str());
        return 1;
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The last 64 bytes are the signature passed to the ECDSA check, and the digest covers
    // everything before them.
    const std::size_t payload = bytes.size() - 64;
    const double check =
        median_ms(rounds, [&] { (void)brantelo::check_update(bytes, brantelo::builtin_update_key()); });
    brantelo::platform::Digest digest{};
    const double hash = median_ms(rounds, [&] { digest = brantelo::platform::sha256(data, payload); });
    // Needs the digest left by the hash rounds, so it must run after them. It takes ten times the
    // rounds; the printed count is that of the other two timings.
    const double verify = median_ms(rounds * 10, [&] {
        (void)brantelo::platform::ecdsa_p256_verify(brantelo::builtin_update_key().data(), digest,
                                                    data + payload);
    });
    const double mib = static_cast<double>(bytes.size()) / (1024.0 * 1024.0);
    std::printf("update file: %zu bytes (%.2f MiB), %zu entries, median of %d rounds\n", bytes.size(), mib,
                first->entries.size(), rounds);
    std::printf("whole check:    %8.2f ms  (%.0f MiB/s)\n", check, mib / (check / 1000.0));
    std::printf("SHA-256:        %8.2f ms  (%.0f MiB/s)\n", hash, mib / (hash / 1000.0));
    std::printf("ECDSA verify:   %8.3f ms\n", verify);
    return 0;
}
