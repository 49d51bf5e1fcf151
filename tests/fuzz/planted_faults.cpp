// A fuzz target that holds nothing but faults, one for each input it knows
// by name: the replay's own test gives it one such input at a time and
// expects the replay to fail with that fault's report. Other inputs do
// nothing.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Volatile, so that the compiler neither folds a fault away nor warns of it.
volatile int zero = 0;
volatile int largest = INT_MAX;
volatile double huge = 1e30;
void* volatile kept = nullptr;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const input(reinterpret_cast<char const*>(data), size);
    if (input == "heap-overflow") {
        char* block = new char[4];
        block[zero + 4] = 1;
        delete[] block;
    }
    if (input == "leak") {
        kept = std::malloc(1000);
        kept = nullptr;
    }
    if (input == "signed-overflow") zero = largest + 1;
    // 17 bytes: a vector grown by doubling would have room beyond them.
    if (input == "read-past-the-end") zero = data[size];
    if (input == "float-cast-overflow") zero = static_cast<int>(huge);
    if (input == "write-into-input") const_cast<std::uint8_t*>(data)[0] = 'X';
    if (input == "huge-allocation") {
        kept = std::malloc(std::size_t{3} << 30);
        std::free(kept);
    }
    return 0;
}
