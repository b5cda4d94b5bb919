// Reading and writing the text in EUC-JP, 7-bit JIS, UTF-8 or Shift_JIS with
// LF or CR LF line ends.  The text is EUC-JP inside; every other code is
// converted on the way in and out (filecode.h).  The readers take a stream
// the caller opened, the writer writes to a stream the caller gives; opening
// and committing files is the caller's.
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "filecode.h"
#include "textstore.h"

// The codes by their old short names.
constexpr FileCode EUC = FileCode::Euc;
constexpr FileCode JIS = FileCode::Jis;
constexpr FileCode UTF8 = FileCode::Utf8;
constexpr FileCode SJIS = FileCode::Sjis;

constexpr size_t kReadBlock = 1u << 20;  // bytes read from the file at a time

struct DecodeAhead;

// A file read line by line: blocks of kReadBlock bytes and the bytes a
// reader gave back for its next line.  Every line of the file is read whole,
// whatever its length.
class LineReader {
  public:
    explicit LineReader(FILE* fp);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // One line in EUC form into line (replacing what it held); 1 while the
    // file goes on, 0 at its end.
    int read_line_euc(std::string& line);
    // The end of the file was reached by the last read.
    bool at_end() const { return eof_; }
    // The file's first line end was CR LF.
    bool first_end_crlf() const { return first_crlf_ == 1; }
    // A read of the file failed (errno kept in error()).
    bool failed() const { return error_ != 0; }
    // The line (from 1) of the file's first NUL byte, which no line of the
    // text can hold (the reader leaves it out); 0 when there was none.
    uint64_t nul_line() const { return nul_line_; }
    // The file's last line had no line end.
    bool last_line_open() const { return last_open_; }
    // Lines ended both LF and CR LF.
    bool mixed_ends() const { return ends_seen_ == (kEndLf | kEndCrLf); }
    // With keep set, only an LF ends a line: a CR before it stays in the
    // line, so a file of mixed line ends comes back as it was with LF ends.
    void keep_cr(bool keep) { keep_cr_ = keep; }
    int error() const { return error_; }
    // Forgets the bytes kept back for the next line.
    void drop_pushed() { npushed_ = 0; }

    // The whole rest of the file in code into batch, a line of the text for
    // each line of the file.  False when memory ran out (batch holds the
    // lines read before).
    bool read_all(FileCode code, LineBatch& batch);
    // Feeds every block read as it stands to d (the code of the file found
    // during an EUC-JP read, so a file is read only once when it is EUC-JP).
    void detect_with(CodeDetector* d) { detector_ = d; }
    // Holds the characters with no JIS X 0208 form in x (and an EUC-JP
    // file's user-defined characters, which would meet them there) instead
    // of replacing them by the substitute.
    void hold_extras(ExtraChars* x) { extras_ = x; }
    // With extras held, EUC-JP is read through its decoder too, which gives
    // each of its codes that only an extra character can hold (row 13, the
    // user-defined rows, 0x8F codes) its pair; without, EUC-JP is read as
    // it stands, much faster.
    void decode_euc(bool on) { decode_euc_ = on; }
    // What the conversion of a file not in EUC-JP found (a byte-order mark,
    // characters replaced by the substitute, runs of sets the text does not
    // hold), once read_all returned.
    const DecodeReport& report() const { return decoder_.report; }

  private:
    bool fill();
    bool fill_raw();
    int next_byte();
    void push_back(int c);
    int euc_fast(LineBatch& batch);
    // One EUC line of any length, handed to put in parts as it is read;
    // 0 at the end of the file (nothing read), -1 when put failed, else 1.
    template <typename Put>
    int euc_line(Put&& put);
    void note_end(bool crlf) {
        if (first_crlf_ < 0) first_crlf_ = crlf ? 1 : 0;
        ends_seen_ |= crlf ? kEndCrLf : kEndLf;
    }
    static constexpr int kEndLf = 1, kEndCrLf = 2;  // bits of ends_seen_

    FILE* fp_;
    char* buf_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool eof_ = false;
    bool last_open_ = false;   // the last line read had no line end
    bool keep_cr_ = false;     // a CR before an LF is a byte of the line
    int ends_seen_ = 0;        // kEndLf, kEndCrLf: the line ends met
    bool nul_seen_ = false;    // the line being read had a NUL byte
    uint64_t nul_line_ = 0;    // the first line with one, from 1
    uint64_t lines_done_ = 0;  // lines of the file read whole
    bool src_done_ = false;
    int error_ = 0;
    int pushed_[2] = {0, 0};
    int npushed_ = 0;
    int first_crlf_ = -1;                 // -1 until the first line end was seen
    bool decoding_ = false;               // not EUC-JP: fill converts what it reads
    Decoder decoder_;                     // the conversion's, while ahead_ runs
    std::unique_ptr<DecodeAhead> ahead_;  // reads and converts while decoding_
    CodeDetector* detector_ = nullptr;
    ExtraChars* extras_ = nullptr;
    bool decode_euc_ = false;
};

// Reads fp to its end to find its code (detect_result); the stream is then
// at its start again.  EUC when it cannot be read.
FileCode detect_file_code(FILE* fp);
// The code the first bytes of fp point to (detect_guess); the stream is
// then at its start again.  EUC when it cannot be read.
FileCode guess_file_code(FILE* fp);

// Writes every line of the text to fp in code with line_end after each, a
// UTF-8 byte-order mark first
// when bom is set.  False when a write failed (errno set by the stream).
// After each block it has handed to fp, progress (when set) is told the
// bytes written so far.
// With last_end clear, the text's last line gets no line end (the file it
// was read from had none).  What the code cannot write faithfully refuses
// the save (false, errno EILSEQ), its first case in *refused when given.
// The text's extra characters are those of extras, when given.
bool write_text_to(FILE* fp, FileCode code, std::string_view line_end, bool bom = false,
                   const std::function<void(uint64_t written)>& progress = {}, bool last_end = true,
                   CodeTrouble* refused = nullptr, const ExtraChars* extras = nullptr);
