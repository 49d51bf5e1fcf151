// Runs a fuzz target's inputs once each, without libFuzzer: the corpus
// replay of the test suite. Every argument is an input file or a folder
// whose regular files are run in the order of their names, all in one
// process, as libFuzzer runs the files it is given (an input can depend on
// the state that earlier inputs left). Each input is named on standard
// error before it runs, so a sanitizer report or a crash shows which one it
// was; an input that runs for more than ten seconds stops the replay. Paths
// are made absolute first: a target may work in a folder of its own.
//
// The target is held to what libFuzzer holds it to: it gets each input in a
// heap block of exactly the input's size, so that a read one past the end
// is a sanitizer report whatever the size; an input the target changed
// stops the replay; and one allocation of more than 2 GB stops it too.
#include <sanitizer/asan_interface.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

// AddressSanitizer's settings for the replay, below those of ASAN_OPTIONS:
// an allocation larger than libFuzzer's malloc limit is reported and stops
// the run, where the allocator would otherwise grant it.
extern "C" char const* __asan_default_options()
{
    return "max_allocation_size_mb=2048:allocator_may_return_null=0";
}

namespace {

constexpr unsigned seconds_per_input = 10;

void on_timeout(int)
{
    static char const message[] = "replay: the input above ran for more than ten seconds\n";
    (void)!write(STDERR_FILENO, message, sizeof message - 1);
    _exit(70);
}

std::vector<std::filesystem::path> inputs_of(std::vector<std::string> const& arguments)
{
    std::vector<std::filesystem::path> inputs;
    for (auto const& argument : arguments) {
        if (!std::filesystem::is_directory(argument)) {
            inputs.push_back(std::filesystem::absolute(argument));
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (auto const& entry : std::filesystem::directory_iterator(argument))
            if (entry.is_regular_file()) files.push_back(std::filesystem::absolute(entry.path()));
        std::sort(files.begin(), files.end());
        inputs.insert(inputs.end(), files.begin(), files.end());
    }
    return inputs;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::filesystem::path> const inputs = inputs_of(std::vector<std::string>(argv + 1, argv + argc));
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s INPUT-OR-FOLDER...\n", argv[0]);
        return 2;
    }
    std::signal(SIGALRM, on_timeout);
    for (auto const& input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
            return 1;
        }
        std::vector<std::uint8_t> const bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto const data = std::make_unique<std::uint8_t[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), data.get());
        std::fprintf(stderr, "Running: %s\n", input.c_str());
        alarm(seconds_per_input);
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
        alarm(0);
        if (!std::equal(bytes.begin(), bytes.end(), data.get())) {
            std::fprintf(stderr, "replay: the target wrote into the input above\n");
            return 1;
        }
    }
    std::fprintf(stderr, "replay: %zu inputs run\n", inputs.size());
    return 0;
}
