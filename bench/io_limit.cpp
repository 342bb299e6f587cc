// korvel_io_limit IN OUT SIZE: the physical limit of a conversion on this
// machine: one thread reads IN in blocks of 1 MiB while another writes SIZE
// bytes to OUT in blocks of 1 MiB, as a converter that cost nothing would.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s IN OUT SIZE\n", argv[0]);
        return 2;
    }
    constexpr std::size_t kBlock = 1 << 20;
    const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
    const int out = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) {
        std::perror("open");
        return 1;
    }
    bool failed = false;
    std::thread reader([&] {
        std::vector<char> b(kBlock);
        ssize_t n;
        while ((n = read(in, b.data(), b.size())) > 0) {
        }
        if (n < 0) failed = true;
    });
    std::vector<char> b(kBlock, 'x');
    for (unsigned long long left = std::strtoull(argv[3], nullptr, 10); left > 0;) {
        const std::size_t want = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
        const ssize_t n = write(out, b.data(), want);
        if (n <= 0) {
            std::perror("write");
            failed = true;
            break;
        }
        left -= static_cast<unsigned long long>(n);
    }
    reader.join();
    return failed || close(out) != 0 ? 1 : 0;
}
