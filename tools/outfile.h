// Output files of the index tools and the data builders, a thin layer over
// the shared atomic writer: each file is written under a temporary name
// beside its final name and put in place only after every write, the flush
// and the sync succeeded, so a failed run never leaves a half-written file
// under the final name.
#pragma once
#include <cstdio>
#include <string>

#include "atomicfile.h"

struct OutFile {
    FILE* fp = nullptr;
    std::string final_name;
    std::string temp_name;
    bool failed = false;  // a write, seek or read on fp went wrong
    std::string reason;   // the system's reason of the last failure
    AtomicFile file;
};

// Creates the temporary file beside final_name, opened "w+b"; false with
// errno and reason set when it cannot be created.
bool out_create(OutFile* out, const char* final_name);
// Flushes, syncs and closes the file, then renames it over its final name;
// false (errno and reason set, the temporary file removed) when any step or
// an earlier write failed.
bool out_commit(OutFile* out);
// out_commit of n files with one sync of their directory (atomic_commit_all);
// returns how many were committed.  The first that failed has errno and its
// reason set, and it and the ones after it are removed.
size_t out_commit_all(OutFile* const* outs, size_t n);
// Closes and removes the temporary file.
void out_abandon(OutFile* out);
