// Runs every committed input of one fuzz target through that target, under the sanitizers of the
// build: so each input a fuzzer found stays a test. A broken invariant or a sanitizer report stops
// the run with the input's name on the error stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#define ORLO_FUZZ_TARGET(name) extern "C" int orlo_fuzz_##name(const std::uint8_t* data, std::size_t size);
#include "fuzz_targets.inc"
#undef ORLO_FUZZ_TARGET

namespace {

struct Target {
    std::string_view name;
    int (*run)(const std::uint8_t*, std::size_t);
};

constexpr Target targets[] = {
#define ORLO_FUZZ_TARGET(name) {#name, &orlo_fuzz_##name},
#include "fuzz_targets.inc"
#undef ORLO_FUZZ_TARGET
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_replay <target> <corpus folder>\n");
        return 2;
    }
    const std::string_view name = argv[1];
    const auto target = std::find_if(std::begin(targets), std::end(targets), [&](const Target& t) { return t.name == name; });
    if (target == std::end(targets)) {
        std::fprintf(stderr, "no fuzz target named %s\n", argv[1]);
        return 2;
    }
    std::vector<std::filesystem::path> inputs;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(argv[2], error)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    if (error || inputs.empty()) {
        std::fprintf(stderr, "no inputs in %s\n", argv[2]);
        return 1;
    }
    std::sort(inputs.begin(), inputs.end());
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
            return 1;
        }
        std::fprintf(stderr, "%s\n", path.filename().string().c_str());
        // libFuzzer hands over a copy it owns; so does the replay, so reads past the end are caught.
        const std::vector<std::uint8_t> copy(bytes.begin(), bytes.end());
        target->run(copy.data(), copy.size());
    }
    std::printf("%zu inputs of %s passed\n", inputs.size(), argv[1]);
    return 0;
}
