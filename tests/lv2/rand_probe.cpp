// A library preloaded into a host (LD_PRELOAD) to see how the process uses
// the C library's random number generator, which the plug-in seeds its noise
// words from. With FERROWIND_RAND_LOG set, every rand(), random(), srand()
// and srandom() call is appended to that file as "name value pid object",
// the object being the file of the code that called (a host's child
// processes inherit the preload and write to the same file). With FERROWIND_RAND_SEED
// and FERROWIND_RAND_SKIP set, the generator is seeded and then drawn from
// that many times when the library loads, so another program can start where
// a host had got to.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

template <class F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// No allocation and no stdio stream: a host may call these anywhere.
void record(const char* name, long value, void* caller) {
    const char* path = std::getenv("FERROWIND_RAND_LOG");
    if (path == nullptr) return;
    Dl_info info{};
    const char* object = dladdr(caller, &info) != 0 && info.dli_fname != nullptr ? info.dli_fname : "?";
    char line[1200];
    const int n = std::snprintf(line, sizeof line, "%s %ld %ld %s\n", name, value, long(getpid()), object);
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (n > 0) {
        const ssize_t written = write(fd, line, static_cast<std::size_t>(n) < sizeof line ? std::size_t(n) : sizeof line - 1);
        (void)written;
    }
    close(fd);
}

__attribute__((constructor)) void startWhereTheHostWas() {
    const char* seed = std::getenv("FERROWIND_RAND_SEED");
    const char* skip = std::getenv("FERROWIND_RAND_SKIP");
    if (seed != nullptr) real<void (*)(unsigned)>("srand")(static_cast<unsigned>(std::strtoul(seed, nullptr, 10)));
    for (long n = skip != nullptr ? std::strtol(skip, nullptr, 10) : 0; n > 0; --n) real<int (*)()>("rand")();
}

}  // namespace

extern "C" {
__attribute__((visibility("default"))) int rand() {
    static const auto next = real<int (*)()>("rand");
    const int v = next();
    record("rand", v, __builtin_return_address(0));
    return v;
}
__attribute__((visibility("default"))) long random() {
    static const auto next = real<long (*)()>("random");
    const long v = next();
    record("random", v, __builtin_return_address(0));
    return v;
}
__attribute__((visibility("default"))) void srand(unsigned seed) {
    static const auto set = real<void (*)(unsigned)>("srand");
    record("srand", long(seed), __builtin_return_address(0));
    set(seed);
}
__attribute__((visibility("default"))) void srandom(unsigned seed) {
    static const auto set = real<void (*)(unsigned)>("srandom");
    record("srandom", long(seed), __builtin_return_address(0));
    set(seed);
}
}
