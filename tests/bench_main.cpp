// The benchmarks' main: standard output carries the benchmark library's report alone
// (so that --benchmark_format=json gives JSON); what the programs under measure print
// on their console goes to standard error.
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

namespace {

// An unbuffered stream onto a file descriptor.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int fd) : fd_(fd) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::streamsize done = 0;
        while (done < n) {
            ssize_t w = ::write(fd_, s + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += w;
        }
        return done;
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }

private:
    int fd_;
};

}  // namespace

int main(int argc, char** argv) {
    std::fflush(stdout);
    int report = ::dup(STDOUT_FILENO);
    if (report < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        std::fprintf(stderr, "%s: standard output cannot be kept for the report: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    DescriptorBuffer reportBuffer(report);
    std::streambuf* console = std::cout.rdbuf(&reportBuffer);
    benchmark::Initialize(&argc, argv);
    int code = 0;
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) code = 1;
    else benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::cout.rdbuf(console);
    ::close(report);
    return code;
}
