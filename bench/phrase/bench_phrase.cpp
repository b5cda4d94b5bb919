// Phrase conversion measured on the sentence set (sentences.tsv, built by
// make-sentences.sh from the Japanese manual pages with mecab's readings):
// first-choice accuracy and the time to convert a 40-character reading, for
// each engine alone (anthy, libkkc with its language model) and for the
// editor's own path (anthy with the suite's dictionary and the learned
// choices), all in this one run.
//
// The editor's path learns as a user would: each sentence is converted
// before it is learned, then its words (as mecab splits them) are accepted,
// so a sentence gains only from what came before it.
#include <anthy/anthy.h>
#include <iconv.h>
#include <libkkc/libkkc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "atomicfile.h"
#include "phrase.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr size_t kTimedChars = 40;  // the reading length the time target names
constexpr int kTimedRuns = 5;       // conversions of each timed reading; the median is taken
// The first two are percentages of characters and of whole sentences, the third is milliseconds.
// They only decide the "met" or "NOT met" printed at the end; the exit status doesn't depend on
// them.
constexpr double kCharTarget = 96.0, kSentenceTarget = 62.0, kTimeTargetMs = 20.0;

// One line of the sentence set. The reading is what an engine is given and the text is what its
// answer is compared with; the words serve only the learning that follows a measured sentence.
struct Sentence {
    std::string text, reading;                               // UTF-8
    std::vector<std::pair<std::string, std::string>> words;  // reading, word (UTF-8)
};

// Converts the whole string in one iconv call, so the buffer must hold all of the result. Twice
// the input is enough both ways: a two-byte EUC-JP kana grows to three bytes in UTF-8, and ASCII
// stays at one.
std::string iconv_to(const char* to, const char* from, const std::string& s) {
    iconv_t cd = iconv_open(to, from);
    std::string out(s.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(s.data());
    size_t inleft = s.size(), outleft = out.size();
    char* op = out.data();
    iconv(cd, &in, &inleft, &op, &outleft);
    iconv_close(cd);
    // iconv leaves in outleft the number of bytes it did not use, so the difference is the length
    // written and the zero padding is cut off.
    out.resize(out.size() - outleft);
    return out;
}
std::string to_euc(const std::string& s) { return iconv_to("EUC-JP", "UTF-8", s); }
std::string from_euc(const std::string& s) { return iconv_to("UTF-8", "EUC-JP", s); }

// Decodes UTF-8 to code points, so that lengths and distances count characters and not bytes. The
// lead byte gives the length n and its low bits, and each following byte adds six more: E3 81 82
// gives 3, then 0xC1, then 0x3042. The check against the size keeps a character cut short at the
// end from reading past the string.
std::u32string chars(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t v = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + k < utf8.size(); ++k) v = (v << 6) | (utf8[i + k] & 0x3F);
        out += v;
        i += n;
    }
    return out;
}

// Levenshtein distance kept in a single row: before d[j] is overwritten it still holds the value
// for one character less of a, and prev holds the diagonal neighbour. For "ab" against "b" the row
// goes 0 1, then 1 1, then 2 1, and the answer is 1, the one deletion.
size_t edit_distance(const std::u32string& a, const std::u32string& b) {
    std::vector<size_t> d(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) d[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t prev = d[0];
        d[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t t = d[j];
            d[j] = std::min({d[j] + 1, d[j - 1] + 1, prev + (a[i - 1] != b[j - 1] ? 1 : 0)});
            prev = t;
        }
    }
    return d[b.size()];
}

std::vector<Sentence> load(const char* path) {
    std::vector<Sentence> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        std::istringstream ls(line);
        std::string field;
        while (std::getline(ls, field, '\t')) f.push_back(field);
        // Field 0 is not used; 1 is the text, 2 the reading, 3 the words. An empty last field is
        // not returned by getline, so a line without words has three fields and is skipped as
        // well.
        if (f.size() < 4) continue;
        Sentence s{f[1], f[2], {}};
        std::istringstream ws(f[3]);
        std::string w;
        while (ws >> w) {
            // Split at the first slash, the reading before it and the word after it, so a word may
            // itself contain a slash. An item without a slash is dropped.
            size_t slash = w.find('/');
            if (slash != std::string::npos)
                s.words.emplace_back(w.substr(0, slash), w.substr(slash + 1));
        }
        out.push_back(std::move(s));
    }
    return out;
}

// The suite's main dictionary (candidate lines "reading /word/word/"), EUC-JP.
std::unordered_map<std::string, std::vector<std::string>> load_dictionary(const char* path) {
    // Keys and words stay in EUC-JP as read. Both bytes of a kana or kanji have the high bit set
    // there, so the searches for a space or a slash cannot hit the middle of a character.
    std::unordered_map<std::string, std::vector<std::string>> dict;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        size_t sp = line.find(" /");
        if (sp == std::string::npos) continue;
        // A reading that occurs on several lines gathers the words of all of them, in file order.
        auto& list = dict[line.substr(0, sp)];
        // Starts behind the first slash and takes what lies before each next one: in "ka /a/b/" p
        // is 4, then 6, giving "a" and "b". Text after the last slash is not taken, nor is an
        // empty word between two slashes.
        size_t p = sp + 2;
        for (size_t q; (q = line.find('/', p)) != std::string::npos; p = q + 1)
            if (q > p) list.push_back(line.substr(p, q - p));
    }
    return dict;
}

// One converter under measure: UTF-8 reading in, first choice out.
struct Engine {
    const char* name;
    std::function<std::string(const std::string&)> convert;
    // May be null for an engine that does not learn; measure() tests it before the call.
    std::function<void(const Sentence&)> learn;  // after the sentence was measured
};

struct Result {
    double chars = 0, sentences = 0, median_ms = 0;
};

// Scores the whole set first and times afterwards, so a learning engine is timed with everything
// it has learned. The timed conversions themselves teach it nothing.
Result measure(const Engine& e, const std::vector<Sentence>& set, bool show_misses) {
    size_t total = 0, wrong = 0, right = 0;
    for (const Sentence& s : set) {
        std::string got = e.convert(s.reading);
        std::u32string want = chars(s.text), have = chars(got);
        total += want.size();
        // Capped at the length of the expected text: an answer with 9 edits for a text of 4
        // characters counts 4, so one runaway answer cannot weigh more than its own sentence.
        wrong += std::min(edit_distance(want, have), want.size());
        if (want == have)
            ++right;
        else if (show_misses)
            std::printf("  %s: %s | %s\n", e.name, s.text.c_str(), got.c_str());
        if (e.learn) e.learn(s);
    }
    Result r;
    // With 1000 characters expected and 40 wrong this gives 96.00. The sentence figure below
    // counts only answers that match in full.
    r.chars = 100.0 * (1.0 - static_cast<double>(wrong) / total);
    r.sentences = 100.0 * right / set.size();
    // The time of a 40-character reading: the first 40 characters of each
    // reading that long, each converted a few times, the median of all.
    std::vector<double> ms;
    for (const Sentence& s : set) {
        std::u32string c = chars(s.reading);
        if (c.size() < kTimedChars) continue;
        std::string cut;
        // i moves by whole characters, as the lead byte tells, so the cut never splits one: 40
        // kana end at byte 120.
        size_t n = 0, i = 0;
        for (; i < s.reading.size() && n < kTimedChars; ++n) {
            auto b = static_cast<unsigned char>(s.reading[i]);
            i += b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        }
        cut = s.reading.substr(0, i);
        for (int k = 0; k < kTimedRuns; ++k) {
            auto t0 = Clock::now();
            e.convert(cut);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
    }
    std::sort(ms.begin(), ms.end());
    r.median_ms = ms.empty() ? 0 : ms[ms.size() / 2];
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    bool show = argc > 1 && std::string(argv[1]) == "-v";
    std::vector<Sentence> set = load(SOURCE_DIR "/sentences.tsv");
    // Too small a set would make the percentages jump with single sentences; the check also keeps
    // the later division by the set's size from being one by zero.
    if (set.size() < 300) {
        std::fprintf(stderr, "bench_phrase: %s/sentences.tsv has %zu sentences\n", SOURCE_DIR,
                     set.size());
        return 1;
    }

    // anthy alone, as its library converts.
    if (anthy_init() != 0) {
        std::fprintf(stderr, "bench_phrase: anthy cannot start (package anthy-common)\n");
        return 1;
    }
    anthy_context_t ac = anthy_create_context();
    // The readings are handed over and the segments taken back in UTF-8, so this engine needs no
    // conversion of its own.
    anthy_context_set_encoding(ac, ANTHY_UTF8_ENCODING);
    Engine anthy{"anthy",
                 [&](const std::string& r) {
                     std::string out;
                     anthy_set_string(ac, r.c_str());
                     // The stat tells how many segments the reading was split into. Candidate 0 of
                     // each is the first choice, and joined in order they make the sentence.
                     anthy_conv_stat cs{};
                     anthy_get_stat(ac, &cs);
                     char buf[1024];
                     for (int i = 0; i < cs.nr_segment; ++i)
                         if (anthy_get_segment(ac, i, 0, buf, sizeof buf) > 0) out += buf;
                     return out;
                 },
                 nullptr};

    // libkkc alone: its decoder's best path over the language model.
    kkc_init();
    GError* err = nullptr;
    KkcLanguageModel* model = kkc_language_model_load("sorted3", &err);
    if (model == nullptr) {
        std::fprintf(stderr, "bench_phrase: libkkc's model cannot be read (package libkkc-data)\n");
        return 1;
    }
    KkcDecoder* decoder = kkc_decoder_create(model);
    Engine kkc{"libkkc",
               [&](const std::string& r) {
                   std::string out;
                   int n = 0;
                   // Asks for the single best path. A path is a linked list of segments starting
                   // at paths[0]; the outputs are copied into out before the references are
                   // dropped, and the array itself is freed separately.
                   KkcSegment** paths = kkc_decoder_decode(decoder, r.c_str(), 1, nullptr, 0, &n);
                   if (n > 0)
                       for (KkcSegment* s = paths[0]; s != nullptr; s = s->next)
                           out += kkc_segment_get_output(s);
                   for (int i = 0; i < n; ++i) g_object_unref(paths[i]);
                   g_free(paths);
                   return out;
               },
               nullptr};

    // The editor's path: the converter with the suite's dictionary and learning.
    PhraseConverter conv;
    std::string message;
    if (!conv.open(&message)) {
        std::fprintf(stderr, "bench_phrase: %s\n", message.c_str());
        return 1;
    }
    auto dict = load_dictionary(DRIVE_DIR "/kanji/wnndict");
    if (dict.empty())
        std::fprintf(stderr, "bench_phrase: no %s/kanji/wnndict (make drive)\n", DRIVE_DIR);
    // The lookup uses find and not the index operator, so that an unknown reading yields an empty
    // list without adding an entry to dict, which both converters share.
    conv.set_word_source([&](std::string_view r) {
        auto it = dict.find(std::string(r));
        return it == dict.end() ? std::vector<std::string>{} : it->second;
    });
    // The learned choices go to a fresh temporary directory, so each run starts with none and what
    // a user's own editor has learned plays no part.
    char dir[] = "/tmp/bench_phrase.XXXXXX";
    if (mkdtemp(dir) == nullptr) return 1;
    std::string learned = std::string(dir) + "/phrases";
    LearnFiles files;
    files.update = atomic_update_file;
    files.create = [](const std::string& path, std::string_view bytes, bool* exists,
                      std::string* reason) {
        bool ok = atomic_write_new(path, bytes, reason);
        *exists = false;
        return ok;
    };
    conv.start_learning(learned, "", files, &message);
    bool learning = true;
    Engine editor{"editor",
                  [&](const std::string& r) {
                      std::string out;
                      // The converter works in EUC-JP, so the time measured for the editor
                      // includes the change of code in both directions, which the two bare engines
                      // don't have.
                      for (const PhraseSegment& s : conv.convert(to_euc(r))) out += s.text();
                      return from_euc(out);
                  },
                  [&](const Sentence& s) {
                      if (!learning) return;
                      // Each word is passed as a segment whose only candidate is the one the
                      // sentence really uses, as if the user had picked it.
                      std::vector<PhraseSegment> words;
                      for (const auto& [r, w] : s.words)
                          words.push_back({to_euc(r), {to_euc(w)}, 0});
                      conv.accept(words, &message);
                  }};

    // The same path before anything is learned: the engine with the
    // dictionary and the punctuation kept.
    PhraseConverter fresh;
    fresh.open(&message);
    fresh.set_word_source([&](std::string_view r) {
        auto it = dict.find(std::string(r));
        return it == dict.end() ? std::vector<std::string>{} : it->second;
    });
    Engine unlearned{"editor, nothing learned",
                     [&](const std::string& r) {
                         std::string out;
                         for (const PhraseSegment& s : fresh.convert(to_euc(r))) out += s.text();
                         return from_euc(out);
                     },
                     nullptr};

    Result ra = measure(anthy, set, show), rk = measure(kkc, set, show);
    Result ru = measure(unlearned, set, false);
    Result re = measure(editor, set, show);
    learning = false;
    std::printf("phrase conversion, %zu sentences of the Japanese manual pages (first choice)\n",
                set.size());
    std::printf("%-28s %8s %10s %12s\n", "", "chars", "sentences", "40 chars ms");
    auto row = [](const char* name, const Result& r) {
        std::printf("%-28s %7.2f%% %9.2f%% %12.2f\n", name, r.chars, r.sentences, r.median_ms);
    };
    row("anthy", ra);
    row("libkkc", rk);
    row("editor, nothing learned", ru);
    row("editor (anthy + dict + learn)", re);
    // The best of each figure is taken on its own, so the two may come from different engines. The
    // differences are percentage points: 95.10 against 93.00 prints +2.10.
    double best_chars = std::max(ra.chars, rk.chars),
           best_sent = std::max(ra.sentences, rk.sentences);
    std::printf("editor against the better engine: chars %+.2f, sentences %+.2f points\n",
                re.chars - best_chars, re.sentences - best_sent);
    std::printf("targets: chars >= %.0f%% %s, sentences >= %.0f%% %s, 40 chars < %.0f ms %s\n",
                kCharTarget, re.chars >= kCharTarget ? "met" : "NOT met", kSentenceTarget,
                re.sentences >= kSentenceTarget ? "met" : "NOT met", kTimeTargetMs,
                re.median_ms < kTimeTargetMs ? "met" : "NOT met");
    // The file goes first, because rmdir removes only an empty directory.
    unlink(learned.c_str());
    rmdir(dir);
    return 0;
}
