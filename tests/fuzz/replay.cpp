/*
 * replay.cpp - runs the fuzzing harness over saved inputs without
 * libFuzzer, for compilers that have none (the coverage build uses it to
 * replay the committed corpus).  Arguments are files or folders of files;
 * every input runs once, in name order.  Ends with "N passed, 0 failed";
 * a violated invariant aborts as it does under the fuzzer.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
    std::vector<std::filesystem::path> inputs;
    for (int k = 1; k < argc; ++k) {
        std::filesystem::path a(argv[k]);
        if (std::filesystem::is_directory(a)) {
            for (const auto &entry : std::filesystem::directory_iterator(a))
                if (entry.is_regular_file()) inputs.push_back(entry.path());
        } else {
            inputs.push_back(a);
        }
    }
    std::sort(inputs.begin(), inputs.end());
    int ran = 0;
    for (const auto &path : inputs) {
        std::ifstream file(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        ++ran;
    }
    if (ran == 0) {
        std::printf("no input to replay\n");
        return 1;
    }
    std::printf("%d passed, 0 failed\n", ran);
    return 0;
}
