// Runs a fuzz target once on every file of the directories given (a missing
// directory counts as empty): the seed corpora and the inputs of faults
// found before, with the target's own checks, in builds without libFuzzer.
#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<std::string> files_in(const std::string& dir) {
    std::vector<std::string> v;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return v;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name != "." && name != "..") v.push_back(dir + "/" + name);
    }
    closedir(d);
    std::sort(v.begin(), v.end());
    return v;
}

bool read_all(const std::string& path, std::string* out) {
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) out->append(buf, n);
    std::fclose(fp);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i)
        for (const std::string& f : files_in(argv[i])) inputs.push_back(f);
    // Read everything first: the target may change the current directory.
    std::vector<std::string> bytes(inputs.size());
    for (size_t i = 0; i < inputs.size(); ++i)
        if (!read_all(inputs[i], &bytes[i])) {
            std::fprintf(stderr, "cannot read %s\n", inputs[i].c_str());
            return 1;
        }
    LLVMFuzzerInitialize(&argc, &argv);
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::fprintf(stderr, "%s\n", inputs[i].c_str());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes[i].data()), bytes[i].size());
    }
    std::fprintf(stderr, "%zu inputs passed\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
