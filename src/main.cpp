// Entry point of tavicore. Until the batch driver lands it only prints how
// the program is called.
#include <iostream>

int main()
{
    std::cout << "  Usage:\n    tavicore test.tvp test.tvs\n";
    return 0;
}
