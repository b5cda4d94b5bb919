// The line reader and the writer; every code but EUC-JP is converted on the way.
#include "textfile.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include <sys/stat.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kWriteBlock = 1u << 18;  // bytes gathered before each fwrite
// Bytes whose code decides how a file is first read: enough for the first
// kanji of nearly any text, little against the reading of a large file.
constexpr size_t kProbeBytes = 1u << 16;
// Bytes of a file in another code than EUC-JP read at a time: few enough that the
// block is still in the cache when it is converted (reads into a buffer of
// 256 KB took three times as long), and converted they must fit in the read
// buffer beside the bytes not yet taken.
constexpr size_t kRawBlock = 1u << 16;

}  // namespace

// The reading and conversion of a file not in EUC-JP on a thread of
// its own, a few blocks ahead of the lines being cut from them; where no
// thread can be had, each block is read and converted when it is taken.
struct DecodeAhead {
    // Converted blocks kept ready: more than one buffer of lines takes, so
    // the conversion goes on while the lines of a whole buffer are cut.
    static constexpr int kSlots = 2 * static_cast<int>(kReadBlock / kRawBlock);
    struct Slot {
        std::string bytes;  // cap bytes
        size_t len = 0;
        bool full = false;  // converted, not yet taken
        bool last = false;  // the end of the file
    };

    // The decoder has just started, so it holds no unfinished character;
    // cap covers a block with the most a later one can carry.
    DecodeAhead(FILE* fp, Decoder& d, CodeDetector* detector)
        : fp(fp), d(d), detector(detector), cap(decode_room(d, kRawBlock + kDecodeCarryMax)) {
        raw.resize(kRawBlock);
        try {
            for (Slot& s : slots) s.bytes.resize(cap);
            thread = std::thread([this] { run(); });
        } catch (const std::exception&) {
            // No thread or no memory for the slots: converted when taken.
        }
    }
    ~DecodeAhead() { finish(); }
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // The next block, converted, into out (room for cap bytes): returns the
    // bytes put there; *last is set at the end of the file.
    size_t take(char* out, bool* last) {
        if (!thread.joinable()) return step(out, last);
        Slot& s = slots[next];
        {
            std::unique_lock<std::mutex> lock(m);
            filled.wait(lock, [&s] { return s.full; });
        }
        std::memcpy(out, s.bytes.data(), s.len);
        const size_t n = s.len;
        *last = s.last;
        {
            std::lock_guard<std::mutex> lock(m);
            s.full = false;
        }
        emptied.notify_one();
        next = (next + 1) % kSlots;
        return n;
    }

    // Stops the thread; the decoder and error are the caller's again.
    void finish() {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        emptied.notify_one();
        if (thread.joinable()) thread.join();
    }

    // One block read and converted into out; at the end of the file, the
    // rest of the conversion.
    size_t step(char* out, bool* last) {
        const size_t got = std::fread(raw.data(), 1, raw.size(), fp);
        if (got != 0 && detector != nullptr)
            detect_feed(*detector, std::string_view(raw.data(), got));
        if (got != 0) return decode_block_to(d, std::string_view(raw.data(), got), out);
        *last = true;
        if (std::ferror(fp)) error = errno != 0 ? errno : EIO;
        return decode_finish_to(d, out);
    }

    void run() {
        for (int i = 0;; i = (i + 1) % kSlots) {
            Slot& s = slots[i];
            {
                std::unique_lock<std::mutex> lock(m);
                emptied.wait(lock, [&] { return !s.full || stop; });
                if (stop) return;
            }
            bool last = false;
            const size_t n = step(s.bytes.data(), &last);
            {
                std::lock_guard<std::mutex> lock(m);
                s.len = n;
                s.last = last;
                s.full = true;
            }
            filled.notify_one();
            if (last) return;
        }
    }

    FILE* const fp;
    Decoder& d;                    // the thread's while it runs
    CodeDetector* const detector;  // fed the blocks as read, when set (the thread's too)
    const size_t cap;              // the most a block can become
    std::string raw;               // a block as read, before its conversion
    Slot slots[kSlots];
    int next = 0;   // the slot taken next
    int error = 0;  // of the read, set before the last slot is filled
    std::mutex m;
    std::condition_variable filled, emptied;
    bool stop = false;
    std::thread thread;
};

LineReader::LineReader(FILE* fp) : fp_(fp), buf_(static_cast<char*>(std::malloc(kReadBlock))) {}
LineReader::~LineReader() { std::free(buf_); }

// Reads and converts until the buffer is full or the file ends; false
// when nothing was added.
bool LineReader::fill() {
    if (!decoding_) return fill_raw();
    if (buf_ == nullptr) return false;
    if (pos_ > 0) {
        std::memmove(buf_, buf_ + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // Converted blocks are taken while the buffer has room for the most a
    // block can become.
    bool added = false;
    while (!src_done_ && kReadBlock - end_ >= ahead_->cap) {
        bool last = false;
        const size_t put = ahead_->take(buf_ + end_, &last);
        if (last) {
            src_done_ = true;
            error_ = ahead_->error;
        }
        end_ += put;
        if (put != 0) added = true;
    }
    return added;
}

bool LineReader::fill_raw() {
    if (src_done_ || buf_ == nullptr) return false;
    // Keeps the unread bytes at the front.
    if (pos_ > 0) {
        std::memmove(buf_, buf_ + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    size_t got = std::fread(buf_ + end_, 1, kReadBlock - end_, fp_);
    if (detector_ != nullptr && got > 0)
        detect_feed(*detector_, std::string_view(buf_ + end_, got));
    end_ += got;
    if (got == 0) {
        src_done_ = true;
        if (std::ferror(fp_)) error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

int LineReader::next_byte() {
    if (npushed_ > 0) return pushed_[--npushed_];
    if (pos_ == end_ && !fill()) return EOF;
    return static_cast<unsigned char>(buf_[pos_++]);
}

void LineReader::push_back(int c) {
    if (c != EOF && npushed_ < 2) pushed_[npushed_++] = c;
}

// The bytes of the line are handed over in parts: the rest of the read
// buffer at a time, so a line of any length costs one pass.  A CR right
// before the LF is part of the line end, unless CRs are kept; every other
// byte, a CR at the end of the file too, stays.  NUL bytes, which no line
// can hold, are left out and noted.
template <typename Put>
int LineReader::euc_line(Put&& put) {
    auto put_bytes = [&](const char* p, size_t len) -> bool {
        while (len > 0) {
            const char* z = static_cast<const char*>(std::memchr(p, '\0', len));
            const size_t k = z != nullptr ? static_cast<size_t>(z - p) : len;
            if (k > 0 && !put(p, k)) return false;
            if (z == nullptr) break;
            nul_seen_ = true;
            p += k + 1;
            len -= k + 1;
        }
        return true;
    };
    bool got_any = false;
    bool cr_held = false;  // a CR ended the bytes read so far: an LF next makes it a line end
    while (pos_ < end_ || fill()) {
        got_any = true;
        const char* s = buf_ + pos_;
        const size_t n = end_ - pos_;
        const char* lf = static_cast<const char*>(std::memchr(s, '\n', n));
        size_t take = lf != nullptr ? static_cast<size_t>(lf - s) : n;
        pos_ += lf != nullptr ? take + 1 : take;
        bool crlf = false;
        if (lf != nullptr && !keep_cr_) {
            if (take > 0 && s[take - 1] == '\r') {
                crlf = true;
                --take;
            } else if (take == 0 && cr_held) {
                crlf = true;
                cr_held = false;
            }
        }
        if (cr_held && !put("\r", 1)) return -1;
        cr_held = false;
        if (lf == nullptr && !keep_cr_ && take > 0 && s[take - 1] == '\r') {
            --take;
            cr_held = true;
        }
        if (!put_bytes(s, take)) return -1;
        if (lf != nullptr) {
            note_end(crlf);
            return 1;
        }
    }
    eof_ = true;
    if (!got_any) return 0;
    if (cr_held && !put("\r", 1)) return -1;
    // The last line of a file that does not end in a line end.
    last_open_ = true;
    return 1;
}

int LineReader::read_line_euc(std::string& line) {
    line.clear();
    if (eof_) return 0;
    int r = euc_line([&line](const char* p, size_t n) {
        line.append(p, n);
        return true;
    });
    return r > 0 && !eof_ ? 1 : 0;
}

namespace {

// Line ends gathered before they are added to the batch at once.
constexpr int32_t kRunLines = 4096;
// Line ends of a block of 64 bytes written without a test each: lines of
// the usual lengths give at most this many in 64 bytes.
constexpr int kEndsAtOnce = 4;
// Or-ed into a mask of line ends so that its lowest set bit is defined.
constexpr uint64_t kTopBit = 1ull << 63;

// Bits k of *lf and *cr are set when p[k] is an LF or a CR, for k < 64:
// each 16 bytes are loaded once for both.
inline void line_end_masks(const char* p, uint64_t* lf, uint64_t* cr) {
#ifdef __SSE2__
    const __m128i want_lf = _mm_set1_epi8('\n');
    const __m128i want_cr = _mm_set1_epi8('\r');
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    auto mask = [](__m128i v, __m128i want) {
        return static_cast<uint64_t>(
            static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want))));
    };
    *lf = mask(v0, want_lf) | mask(v1, want_lf) << 16 | mask(v2, want_lf) << 32 |
          mask(v3, want_lf) << 48;
    *cr = mask(v0, want_cr) | mask(v1, want_cr) << 16 | mask(v2, want_cr) << 32 |
          mask(v3, want_cr) << 48;
#else
    uint64_t l = 0, c = 0;
    for (int k = 0; k < 64; ++k) {
        l |= static_cast<uint64_t>(p[k] == '\n') << k;
        c |= static_cast<uint64_t>(p[k] == '\r') << k;
    }
    *lf = l;
    *cr = c;
#endif
}

}  // namespace

// The common EUC lines in place: those whose line end is in the buffer with
// no NUL before it.  Returns the lines taken (-1 when memory ran out);
// anything else is left for euc_line.  The line ends are found 64 bytes at
// a time, and runs of LF lines go to the batch at once; a block of 64
// bytes without a CR LF costs no look at each line's last byte.
int LineReader::euc_fast(LineBatch& batch) {
    // The first NUL of the buffer, found once: lines before it need no look.
    const char* s = buf_ + pos_;
    const char* nul = static_cast<const char*>(std::memchr(s, '\0', end_ - pos_));
    const size_t n = static_cast<size_t>((nul != nullptr ? nul : buf_ + end_) - s);
    uint32_t ends[kRunLines];
    int32_t run = 0;      // lines gathered in ends
    size_t run_base = 0;  // offset of the first of them
    size_t line0 = 0;     // offset of the line being looked at
    int taken = 0;
    bool any_lf = false;  // an LF line end (no CR before it) was taken
    auto flush = [&]() {
        if (run != 0 && !batch.add_run(s + run_base, ends, run)) return false;
        taken += run;
        run = 0;
        run_base = line0;
        return true;
    };
    // The line ends of lf (bits from at), each looked at for a CR before it.
    auto each_end = [&](size_t at, uint64_t lf) {
        while (lf != 0) {
            const size_t q = at + static_cast<size_t>(__builtin_ctzll(lf));
            lf &= lf - 1;
            const bool crlf = !keep_cr_ && q > line0 && s[q - 1] == '\r';
            note_end(crlf);
            if (crlf) {
                // Its two ending bytes go: the line is added on its own.
                if (!flush()) return false;
                if (!batch.add(s + line0, q - 1 - line0)) return false;
                ++taken;
                line0 = run_base = q + 1;
                continue;
            }
            ends[run++] = static_cast<uint32_t>(q + 1 - run_base);
            line0 = q + 1;
            if (run == kRunLines && !flush()) return false;
        }
        return true;
    };
    size_t at = 0;
    for (; at + 64 <= n; at += 64) {
        uint64_t lf, cr;
        line_end_masks(s + at, &lf, &cr);
        if (lf == 0) continue;
        const bool cr_before = at > 0 && s[at - 1] == '\r';
        if (keep_cr_) cr = 0;
        if ((lf & ((cr << 1) | (cr_before && !keep_cr_ ? 1u : 0u))) != 0) {
            if (!each_end(at, lf)) return -1;
            continue;
        }
        // Only LF line ends here.
        if (first_crlf_ < 0) first_crlf_ = 0;
        any_lf = true;
        if (run > kRunLines - 64 && !flush()) return -1;
        // The first kEndsAtOnce ends are written whether or not there are
        // as many (run counts only the real ones), so the usual block of
        // one to three lines takes no branch that depends on its count.
        const uint32_t off = static_cast<uint32_t>(at + 1 - run_base);
        uint32_t* out = ends + run;
        uint64_t m = lf;
        for (int k = 0; k < kEndsAtOnce; ++k) {
            out[k] = off + static_cast<uint32_t>(__builtin_ctzll(m | kTopBit));
            run += m != 0 ? 1 : 0;
            m &= m - 1;
        }
        while (m != 0) {
            ends[run++] = off + static_cast<uint32_t>(__builtin_ctzll(m));
            m &= m - 1;
        }
        line0 = at + 64 - static_cast<size_t>(__builtin_clzll(lf));
    }
    if (any_lf) ends_seen_ |= kEndLf;
    if (at < n) {
        uint64_t lf = 0;
        for (size_t k = at; k < n; ++k) lf |= static_cast<uint64_t>(s[k] == '\n') << (k - at);
        if (!each_end(at, lf)) return -1;
    }
    if (!flush()) return -1;
    pos_ += line0;
    return taken;
}

bool LineReader::read_all(FileCode code, LineBatch& batch) {
    // The file's size bounds the room made ready for its lines (a code
    // that converts may come out larger; its blocks past that are made as
    // they are needed).
    uint64_t expected = UINT64_MAX;  // not known
    struct stat st;
    if (fstat(fileno(fp_), &st) == 0 && S_ISREG(st.st_mode)) {
        const uint64_t size = static_cast<uint64_t>(st.st_size);
        const long at = std::ftell(fp_);
        expected =
            at > 0 && static_cast<uint64_t>(at) < size ? size - static_cast<uint64_t>(at) : size;
    }
    batch.expect(expected);
    // Every other code becomes EUC-JP as it is read, and is then cut into
    // lines as EUC-JP is; so does EUC-JP when asked, where the text holds
    // extra characters whose pairs its own codes must not take.
    decoding_ = filecode_converts(code) || (extras_ != nullptr && decode_euc_);
    if (decoding_) {
        decoder_start(decoder_, code);
        decoder_.extras = extras_;
        try {
            ahead_ = std::make_unique<DecodeAhead>(fp_, decoder_, detector_);
        } catch (const std::bad_alloc&) {
            return false;  // no memory for even one block
        }
        code = EUC;
    }
    // The conversion's thread ends with the reading, whatever way it ends,
    // so report() and the stream are the caller's again.
    struct EndAhead {
        std::unique_ptr<DecodeAhead>& ahead;
        ~EndAhead() {
            if (ahead) ahead->finish();
        }
    } end_ahead{ahead_};
    if (buf_ == nullptr) return false;
    eof_ = false;
    for (;;) {
        int got = euc_fast(batch);
        if (got < 0) return false;
        lines_done_ += static_cast<uint64_t>(got);
        // The line that goes past the buffer or holds a NUL, in parts.
        int r = euc_line([&batch](const char* p, size_t n) { return batch.append(p, n); });
        if (r < 0) return false;
        if (nul_seen_ && nul_line_ == 0) nul_line_ = lines_done_ + 1;
        nul_seen_ = false;
        if (r == 0) return true;
        if (!batch.end_line()) return false;
        ++lines_done_;
    }
}

FileCode detect_file_code(FILE* fp) {
    CodeDetector d;
    std::string block(kReadBlock, '\0');
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), fp)) > 0)
        detect_feed(d, std::string_view(block.data(), got));
    bool bad = std::ferror(fp) != 0;
    std::clearerr(fp);
    std::rewind(fp);
    return bad ? EUC : detect_result(d);
}

FileCode guess_file_code(FILE* fp) {
    CodeDetector d;
    std::string block(kProbeBytes, '\0');
    size_t got = std::fread(block.data(), 1, block.size(), fp);
    detect_feed(d, std::string_view(block.data(), got));
    bool bad = std::ferror(fp) != 0;
    std::clearerr(fp);
    std::rewind(fp);
    return bad ? EUC : detect_guess(d);
}

namespace {

// Writes the blocks of a save to fp on a thread of its own, so the next
// block is gathered while the last one is converted (with an encoder) and
// the system takes it; where no thread can be had, each block is written
// at once.  The encoder is the writer's until finish returns.
class BlockWriter {
  public:
    BlockWriter(FILE* fp, const std::function<void(uint64_t)>& progress, Encoder* enc)
        : fp_(fp), progress_(progress), enc_(enc) {}
    ~BlockWriter() { finish(); }
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Hands over p[0..n), which must stay as it is until the next put or
    // finish returns; last ends the conversion after it.  False once a
    // write has failed.
    bool put(const char* p, size_t n, bool last) {
        if (!started_) start();
        if (!thread_.joinable()) {
            write(p, n, last);
            return !failed_;
        }
        std::unique_lock<std::mutex> lock(m_);
        idle_.wait(lock, [this] { return p_ == nullptr; });
        if (failed_) return false;
        p_ = p;
        n_ = n;
        last_ = last;
        work_.notify_one();
        return true;
    }

    // Waits for the last block; false, with errno set, when a write failed.
    bool finish() {
        if (thread_.joinable()) {
            {
                std::unique_lock<std::mutex> lock(m_);
                idle_.wait(lock, [this] { return p_ == nullptr; });
                quit_ = true;
                work_.notify_one();
            }
            thread_.join();
        }
        if (sink_ && !sink_->finish()) {
            failed_ = true;
            err_ = errno;
        }
        if (failed_) errno = err_;
        return !failed_;
    }

  private:
    void start() {
        started_ = true;
        try {
            // With an encoder, a writer of its own takes the converted
            // blocks, so converting and writing go on at once too.
            if (enc_ != nullptr) sink_ = std::make_unique<BlockWriter>(fp_, progress_, nullptr);
            thread_ = std::thread([this] { run(); });
        } catch (const std::exception&) {
            // No thread (a limit on processes or memory): written at once.
        }
    }

    void run() {
        std::unique_lock<std::mutex> lock(m_);
        for (;;) {
            work_.wait(lock, [this] { return p_ != nullptr || quit_; });
            if (p_ == nullptr) return;
            const char* p = p_;
            size_t n = n_;
            bool last = last_;
            lock.unlock();
            write(p, n, last);
            lock.lock();
            p_ = nullptr;
            idle_.notify_one();
        }
    }

    // Only one thread at a time gets here: the writer's, or the caller's
    // when there is none.
    void write(const char* p, size_t n, bool last) {
        if (enc_ == nullptr) {
            put_out(p, n);
            return;
        }
        if (failed_) return;
        converted(encode_room(*enc_, n),
                  [&](char* o) { return encode_block_to(*enc_, std::string_view(p, n), o); });
        if (last && !failed_)
            converted(encode_room(*enc_, 0), [&](char* o) { return encode_finish_to(*enc_, o); });
    }

    // Converts into one of two buffers (room bytes at least) with convert,
    // and hands the result on; the sink writes one buffer while the other
    // is filled.
    template <typename Convert>
    void converted(size_t room, Convert&& convert) {
        std::string& out = outs_[out_cur_];
        out.resize(std::max(out.size(), room));
        const size_t m = convert(out.data());
        if (!sink_) {
            put_out(out.data(), m);
            return;
        }
        if (!sink_->put(out.data(), m, false)) failed_ = true;
        out_cur_ ^= 1;
    }

    void put_out(const char* p, size_t n) {
        if (failed_ || n == 0) return;
        if (std::fwrite(p, 1, n, fp_) != n) {
            failed_ = true;
            err_ = errno != 0 ? errno : EIO;
            return;
        }
        written_ += n;
        if (progress_) progress_(written_);
    }

    FILE* const fp_;
    const std::function<void(uint64_t)>& progress_;
    std::thread thread_;
    bool started_ = false;
    std::mutex m_;
    std::condition_variable work_, idle_;
    Encoder* const enc_;   // nullptr: the blocks are written as they are
    std::string outs_[2];  // blocks converted, in turn
    int out_cur_ = 0;
    std::unique_ptr<BlockWriter> sink_;  // writes what enc_ converted
    const char* p_ = nullptr;            // the block handed over, until it is written
    size_t n_ = 0;
    bool last_ = false;
    bool quit_ = false;
    bool failed_ = false;  // set by the thread that writes, read under m_ or after it ended
    int err_ = 0;
    uint64_t written_ = 0;
};

}  // namespace

bool write_text_to(FILE* fp, FileCode code, std::string_view line_end, bool bom,
                   const std::function<void(uint64_t written)>& progress, bool last_end,
                   CodeTrouble* refused, const ExtraChars* extras) {
    // Every code but EUC-JP, and EUC-JP for a text with extra characters:
    // the EUC-JP form is gathered as below and each full buffer converted
    // before it is written.
    const bool encoding = filecode_converts(code) || (extras != nullptr && !extras->empty());
    Encoder enc;
    if (encoding) {
        encoder_start(enc, code, bom);
        enc.extras = extras;
    }
    // Lines are gathered in a buffer of about kWriteBlock bytes, handed to
    // the writer each time it fills; two buffers take turns, so one is
    // filled while the other is converted and written.
    BlockWriter writer(fp, progress, encoding ? &enc : nullptr);
    std::string bufs[2];
    int cur = 0;
    std::string* buf = &bufs[0];
    buf->resize(2 * kWriteBlock);
    char* at = buf->data();
    bool ok = true;
    auto flush = [&](bool last) {
        size_t n = static_cast<size_t>(at - buf->data());
        ok = writer.put(buf->data(), n, last);
        buf = &bufs[cur ^ 1];
        buf->resize(bufs[cur].size());
        cur ^= 1;
        at = buf->data();
    };
    int32_t left = store_lines();  // lines not yet written, this one included
    each_line([&](std::string_view line) {
        --left;
        const bool ended = left != 0 || last_end;  // the file's last line may have no end
        // A long line goes in parts of at most kWriteBlock bytes, so a save
        // needs no buffer of the line's size (a conversion carries a
        // character cut between two parts over to the next).
        size_t off = 0;
        do {
            const std::string_view t = line.substr(off, kWriteBlock);
            off += t.size();
            const bool last = off == line.size();
            const size_t worst = t.size() + line_end.size();
            if (static_cast<size_t>(at - buf->data()) + worst > buf->size()) {
                flush(false);
                if (worst > buf->size()) buf->resize(worst);
                at = buf->data();
            }
            std::memcpy(at, t.data(), t.size());
            at += t.size();
            if (last && ended) {
                std::memcpy(at, line_end.data(), line_end.size());
                at += line_end.size();
            }
            if (static_cast<size_t>(at - buf->data()) >= kWriteBlock) flush(false);
        } while (ok && off < line.size());
        return ok;
    });
    if (ok) flush(true);
    if (!writer.finish()) return false;
    // What the code cannot hold would be written as the substitute, or
    // would not read back as the text: the save is refused rather than
    // alter it.
    if (ok && encoding && enc.report.unencodable.count != 0) {
        if (refused != nullptr) *refused = enc.report.unencodable;
        errno = EILSEQ;
        ok = false;
    }
    return ok;
}
