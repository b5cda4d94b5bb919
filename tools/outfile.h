// Output files of the index tools: each is written under a temporary name in
// the same directory and renamed over its final name only after every write,
// the flush and the sync succeeded, so a failed run never leaves a
// half-written file under the final name.
#pragma once
#include <cstdio>
#include <string>

struct OutFile {
    FILE* fp;
    std::string final_name;
    std::string temp_name;
    bool failed;  // a write, seek or read on fp went wrong
};

// Creates the temporary file beside final_name, opened "w+b"; false when it
// cannot be created.
bool out_create(OutFile* out, const char* final_name);
// Flushes, syncs and closes the file, then renames it over its final name;
// false (and the temporary file removed) when any step or an earlier write failed.
bool out_commit(OutFile* out);
// Closes and removes the temporary file.
void out_abandon(OutFile* out);
