// The viewer's dictionary text: the glosa file held whole in memory between
// two line feeds, found in the current directory, and the start-up load that
// reads it and its word index.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "sizes.h"

namespace peldo {

// The text block of L + 100 bytes (see load_text).  A dictionary read from
// its file lies in the file's own pages, mapped privately, so a start costs
// no copy of it; a text given as bytes has memory of its own.
class TextBlock {
  public:
    TextBlock() = default;
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;
    ~TextBlock() { clear(); }
    // A zeroed block of size bytes; false when it cannot be had.
    bool allocate(size_t size);
    // Maps len bytes of the open file fd at position 1 of a zeroed block of
    // size bytes (reading them in when the file cannot be mapped); false
    // with the reason on failure.
    bool load_file(int fd, size_t len, size_t size, std::string* reason);
    void clear();
    unsigned char* data() { return text_; }
    const unsigned char* data() const { return text_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    unsigned char& operator[](size_t p) { return text_[p]; }
    const unsigned char& operator[](size_t p) const { return text_[p]; }
    const unsigned char* begin() const { return text_; }
    const unsigned char* end() const { return text_ + size_; }

  private:
    unsigned char* region_ = nullptr;  // the mapping, one page before the text
    size_t region_size_ = 0;
    unsigned char* text_ = nullptr;
    size_t size_ = 0;
};

// The loaded dictionary (dictionary.cpp: load_text, load_dictionary).
// Position p of the text holds byte p - 1 of the file; positions 0 and L + 1
// hold line feeds; stamp is L + 1 once a text is loaded.
struct Dictionary {
    TextBlock text;
    uint32_t stamp = 0;
};
extern const Dictionary& dict;

// Forgets every state of the viewer, frees the text, the index, the fonts
// and the cache and closes the level-2 font file, as at program start.
void peldo_reset();
void reset_dictionary();

// Opens a data file for reading only when it is a regular file: a FIFO, a
// device or a directory is refused without blocking.  nullptr with the
// reason otherwise.
FILE* open_data_file(const char* name, std::string* reason);
// The host path of a bare data file name (the current directory's).
std::string host_path(const char* name);
// Writes the lines that follow a failure to open a data file: the host path
// and the reason, then how the viewer's data is prepared.
void explain_missing(FILE* stream, const char* name, const std::string& reason);

// Makes the text block from the file's bytes (for tests and the benchmark).
bool load_text(const std::string& bytes);

// Loads "glosa" and the index, asking on standard output whether to build a
// missing or stale one; ask shows the question and answers the key pressed.
// kGoOn or an exit status.
int load_dictionary(int (*ask)(const char* question));

}  // namespace peldo
