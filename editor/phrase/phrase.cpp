// The phrase converter: anthy's context for the segments and candidates, and
// the editor's layers over them.
#include "phrase.h"

#include <algorithm>
#include <cassert>

#if KOBRI_HAVE_ANTHY
#include <anthy/anthy.h>
#endif

namespace {

// A byte of EUC-JP that starts a two-byte character.
bool lead_byte(unsigned char c) { return (c & 0x80) != 0; }

// Characters of an EUC-JP text.
size_t char_count(std::string_view euc) {
    size_t n = 0;
    for (size_t i = 0; i < euc.size(); i += lead_byte(euc[i]) && i + 1 < euc.size() ? 2 : 1) ++n;
    return n;
}

// Row 1 of JIS X 0208 (EUC-JP lead byte 0xA1) holds the punctuation: 、。・「」
// and the like, which stay as typed whatever the engine makes of them.
bool punctuation_only(std::string_view euc) {
    if (euc.empty() || euc.size() % 2 != 0) return false;
    for (size_t i = 0; i < euc.size(); i += 2)
        if (static_cast<unsigned char>(euc[i]) != 0xA1) return false;
    return true;
}

bool has_kanji(std::string_view euc) {
    for (size_t i = 0; i + 1 < euc.size(); ++i) {
        auto c = static_cast<unsigned char>(euc[i]);
        if (!lead_byte(c)) continue;
        if (c >= 0xB0) return true;  // rows 16 and on: the kanji
        ++i;
    }
    return false;
}

void add_unique(std::vector<std::string>& list, const std::string& s) {
    if (list.size() >= kPhraseCandidatesMax || s.empty()) return;
    if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
}

void put_first(std::vector<std::string>& list, const std::string& s) {
    auto it = std::find(list.begin(), list.end(), s);
    if (it == list.end()) {
        list.insert(list.begin(), s);
        if (list.size() > kPhraseCandidatesMax) list.pop_back();
    } else {
        std::rotate(list.begin(), it, it + 1);
    }
}

bool ends_with(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Swaps the kana of one row of JIS X 0208 for the other: hiragana are row 4
// (lead byte 0xA4), katakana row 5 (0xA5); katakana past ン (ヴヵヶ) have no
// hiragana and stay.
std::string swap_kana(std::string_view euc, unsigned char from, unsigned char to) {
    std::string out(euc);
    for (size_t i = 0; i + 1 < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (!lead_byte(c)) continue;
        auto t = static_cast<unsigned char>(out[i + 1]);
        constexpr unsigned char kLastHiragana = 0xF3;  // ん
        if (c == from && t <= kLastHiragana) out[i] = static_cast<char>(to);
        ++i;
    }
    return out;
}

}  // namespace

// The engine behind the converter: one anthy context holding the last
// conversion, so that a resize works on it.
class PhraseEngine {
  public:
#if KOBRI_HAVE_ANTHY
    ~PhraseEngine() {
        if (ctx_ != nullptr) anthy_release_context(ctx_);
    }
    bool open(std::string* message) {
        // anthy_init reads the dictionary of the package anthy-common; it
        // writes nothing as long as no segment is committed to it.
        if (anthy_init() != 0 || (ctx_ = anthy_create_context()) == nullptr) {
            if (message != nullptr)
                *message =
                    "Phrase conversion is off: anthy's dictionary cannot be read (install the "
                    "Debian package anthy-common); F2 converts words as before";
            return false;
        }
        anthy_context_set_encoding(ctx_, ANTHY_EUC_JP_ENCODING);
        return true;
    }
    bool set(const std::string& reading) { return anthy_set_string(ctx_, reading.c_str()) == 0; }
    int segments() {
        anthy_conv_stat cs{};
        anthy_get_stat(ctx_, &cs);
        return cs.nr_segment;
    }
    // Segment i with the engine's candidates.
    PhraseSegment segment(int i) {
        PhraseSegment seg;
        seg.reading = text(i, NTH_UNCONVERTED_CANDIDATE);
        anthy_segment_stat ss{};
        anthy_get_segment_stat(ctx_, i, &ss);
        int n = std::min<int>(ss.nr_candidate, kPhraseCandidatesMax);
        for (int k = 0; k < n; ++k) add_unique(seg.candidates, text(i, k));
        return seg;
    }
    void resize(int i, int by) { anthy_resize_segment(ctx_, i, by); }
    std::string reading(int i) { return text(i, NTH_UNCONVERTED_CANDIDATE); }

  private:
    std::string text(int i, int k) {
        constexpr int kSegmentBuf = 1024;  // a segment of the longest reading, in any candidate
        char buf[kSegmentBuf];
        int n = anthy_get_segment(ctx_, i, k, buf, sizeof buf);
        return n < 0 ? std::string() : std::string(buf, std::min<int>(n, sizeof buf - 1));
    }
    anthy_context_t ctx_ = nullptr;
#else
    bool open(std::string* message) {
        if (message != nullptr)
            *message =
                "Phrase conversion is off: kobri was built without anthy (install the Debian "
                "package libanthy-dev and build again); F2 converts words as before";
        return false;
    }
    bool set(const std::string&) { return false; }
    int segments() { return 0; }
    PhraseSegment segment(int) { return {}; }
    void resize(int, int) {}
    std::string reading(int) { return {}; }
#endif
};

PhraseConverter::PhraseConverter() = default;
PhraseConverter::~PhraseConverter() = default;

bool PhraseConverter::open(std::string* message) {
    if (engine_) return true;
    auto engine = std::make_unique<PhraseEngine>();
    if (!engine->open(message)) return false;
    engine_ = std::move(engine);
    return true;
}

bool PhraseConverter::available() const { return engine_ != nullptr; }

void PhraseConverter::set_word_source(PhraseWordSource source) { words_ = std::move(source); }

bool PhraseConverter::start_learning(const std::string& path, std::string_view bytes,
                                     LearnFiles files, std::string* message) {
    learning_ = true;
    return learned_.start(path, bytes, std::move(files), message);
}

void PhraseConverter::stop_learning() {
    learning_ = false;
    learned_.reset();
}

// The editor's layers over the engine's candidates of one segment, in the
// order they win: punctuation as typed; the text accepted for this reading
// before, or for its longest start whose rest the best candidate ends with
// (a word learned once, then typed with another particle after it); the
// engine's order; the dictionaries' words after the engine's.
void PhraseConverter::refine(PhraseSegment& seg) const {
    if (words_)
        for (const std::string& w : words_(seg.reading)) add_unique(seg.candidates, w);
    if (seg.candidates.empty()) seg.candidates.push_back(seg.reading);
    if (punctuation_only(seg.reading)) {
        put_first(seg.candidates, seg.reading);
        return;
    }
    if (!learning_) return;
    std::string_view exact = learned_.lookup(seg.reading);
    if (!exact.empty()) {
        put_first(seg.candidates, std::string(exact));
        return;
    }
    std::string_view r = seg.reading;
    std::vector<size_t> ends;  // where each character of the reading ends
    for (size_t i = 0; i < r.size(); i += lead_byte(r[i]) && i + 1 < r.size() ? 2 : 1)
        ends.push_back(i + (lead_byte(r[i]) && i + 1 < r.size() ? 2 : 1));
    // Starts of at least two characters, so one kana learned alone decides
    // nothing; the whole reading was looked at above.
    constexpr size_t kPrefixMinChars = 2;
    for (size_t k = ends.size() - 1; k >= kPrefixMinChars && k < ends.size(); --k) {
        size_t n = ends[k - 1];
        std::string_view learned = learned_.lookup(r.substr(0, n));
        std::string_view rest = r.substr(n);
        // Only where the engine's best makes a word of that start too: a
        // learned word does not turn kana the engine kept (していません) into
        // kanji (指定ません).
        const std::string& best = seg.candidates.front();
        if (!learned.empty() && ends_with(best, rest) &&
            has_kanji(std::string_view(best).substr(0, best.size() - rest.size()))) {
            put_first(seg.candidates, std::string(learned) + std::string(rest));
            return;
        }
    }
}

std::vector<PhraseSegment> PhraseConverter::convert(std::string_view reading) {
    std::vector<PhraseSegment> segs;
    if (!engine_ || reading.empty() || reading.size() > kPhraseReadingMax) return segs;
    if (!engine_->set(std::string(reading))) return segs;
    int n = engine_->segments();
    for (int i = 0; i < n; ++i) {
        PhraseSegment seg = engine_->segment(i);
        if (i > 0 && particle_moves(seg)) {
            // The particle goes to the end of the segment before, and the
            // segments from that one on are read again.
            engine_->resize(i - 1, 1);
            n = engine_->segments();
            segs.pop_back();
            --i;
            seg = engine_->segment(i);
        }
        std::string rest = seg.reading;
        if (learning_)
            for (int k = i + 1; k < n; ++k) rest += engine_->reading(k);
        if (int by = learned_reach(rest, seg); by > 0) {
            engine_->resize(i, by);
            n = engine_->segments();
            seg = engine_->segment(i);
        }
        segs.push_back(std::move(seg));
        refine(segs.back());
    }
    return segs;
}

// A word learned with a kanji that starts where the segment does and ends in
// a later one (さん|しょうすること where さんしょう is learned as 参照): the
// characters the segment grows by to hold the longest such word, or 0.
int PhraseConverter::learned_reach(std::string_view rest, const PhraseSegment& seg) const {
    if (!learning_) return 0;
    std::vector<size_t> ends;  // where each character of rest ends
    for (size_t i = 0; i < rest.size() && i < kLearnFieldMax;) {
        i += lead_byte(rest[i]) && i + 1 < rest.size() ? 2 : 1;
        ends.push_back(i);
    }
    size_t own = char_count(seg.reading);
    for (size_t k = ends.size(); k > own; --k)
        if (has_kanji(learned_.lookup(rest.substr(0, ends[k - 1]))))
            return static_cast<int>(k - own);
    return 0;
}

// A segment that begins with a one-kana particle the engine took into a
// word (はいか 配下, where は ends the word before): true when what follows the
// particle begins with a word of two kana or more learned with a kanji, and
// the engine's best candidate does not keep the particle.
bool PhraseConverter::particle_moves(const PhraseSegment& seg) const {
    if (!learning_) return false;
    // は が を に で の と も: the particles that end a phrase, in EUC-JP.
    static const char* const kParticles[] = {"\xA4\xCF", "\xA4\xAC", "\xA4\xF2", "\xA4\xCB",
                                             "\xA4\xC7", "\xA4\xCE", "\xA4\xC8", "\xA4\xE2"};
    std::string_view r = seg.reading;
    if (r.size() < 6) return false;
    std::string_view head = r.substr(0, 2);
    if (std::none_of(std::begin(kParticles), std::end(kParticles),
                     [&](const char* p) { return head == p; }))
        return false;
    if (seg.candidates.front().compare(0, 2, head) == 0) return false;
    constexpr size_t kWordMinBytes = 4;  // two kana
    for (size_t n = r.size() - 2; n >= kWordMinBytes; n -= 2) {
        if (has_kanji(learned_.lookup(r.substr(2, n)))) return true;
    }
    return false;
}

bool PhraseConverter::resize(std::vector<PhraseSegment>& segs, size_t i, int by) {
    if (!engine_ || i >= segs.size() || by == 0) return false;
    size_t len = char_count(segs[i].reading);
    if (by < 0 && len <= static_cast<size_t>(-by)) return false;
    if (by > 0 && i + 1 == segs.size()) return false;
    engine_->resize(static_cast<int>(i), by);
    int n = engine_->segments();
    segs.resize(i);
    for (int k = static_cast<int>(i); k < n; ++k) {
        segs.push_back(engine_->segment(k));
        refine(segs.back());
    }
    return true;
}

bool PhraseConverter::accept(const std::vector<PhraseSegment>& segs, std::string* message) {
    if (!learning_) return true;
    std::vector<std::pair<std::string, std::string>> choices;
    for (const PhraseSegment& s : segs) {
        assert(!s.candidates.empty());
        choices.emplace_back(s.reading, s.text());
    }
    return learned_.choose_all(choices, message);
}

std::string phrase_katakana(std::string_view euc) { return swap_kana(euc, 0xA4, 0xA5); }
std::string phrase_hiragana(std::string_view euc) { return swap_kana(euc, 0xA5, 0xA4); }
