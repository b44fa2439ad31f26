// A background load for bench/host_bench.mjs (its busy phase): threads of one process that keep setting
// up and releasing memory maps the way a thread stack is made and dropped (map, guard page, touch,
// unmap), so every release flushes the other cores' TLBs by interrupt. While it runs, each mapping change
// of any multi-threaded program on these cores gets dearer, as on a loaded virtual machine.
//
//   map_churn THREADS [SECONDS]      (default: until killed)
//
// Linux only; built by the bench with the system's C++ compiler.
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kStackBytes = 256 * 1024;
std::atomic<bool> stop{false};
std::atomic<unsigned long long> releases{0};

void churn() {
    const long page = sysconf(_SC_PAGESIZE);
    unsigned long long n = 0;
    while (!stop.load(std::memory_order_relaxed)) {
        void* p = mmap(nullptr, kStackBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (p == MAP_FAILED) continue;
        char* base = static_cast<char*>(p);
        if (mprotect(base + page, kStackBytes - page, PROT_READ | PROT_WRITE) == 0)
            for (std::size_t off = kStackBytes - 4 * page; off < kStackBytes; off += page) base[off] = 1;
        munmap(p, kStackBytes);
        // A short-lived thread too: its start and end change the process's maps and signal masks.
        if (++n % 16 == 0) std::thread([] {}).join();
    }
    releases.fetch_add(n);
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc > 1 ? std::atoi(argv[1]) : 4;
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 0;
    if (threads < 1) {
        std::fprintf(stderr, "usage: map_churn THREADS [SECONDS]\n");
        return 2;
    }
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back(churn);
    if (seconds > 0) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stop = true;
        for (std::thread& t : pool) t.join();
        std::printf("%llu maps released by %d threads in %d s\n", releases.load(), threads, seconds);
        return 0;
    }
    for (std::thread& t : pool) t.join();  // killed by the bench
}
