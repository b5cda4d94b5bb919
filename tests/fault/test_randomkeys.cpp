// A long seeded run of random keys through the kobri program on a real
// Japanese file and the prepared dictionaries: cursor and insert mode, every
// input mode, look-ups with the candidate chooser, English and personal
// dictionary look-ups, searches, goto, help, code toggles and saves.  The
// program must not crash or report a sanitizer error, and every file it
// saved must read back with every line within 511 bytes.
//
// KOBRI_FAULT_KEYS sets the number of keys (default 100000), KOBRI_FAULT_SEED
// the seed.  The keys never leave the editor: no F9, no ALT-z, and no
// lower-case z or q, which typed alone as an answer would end the program.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "editor_fixture.h"

namespace {

constexpr int kLineLimit = 511;

struct Token {
    double weight;
    std::vector<std::string> keys;  // one is chosen at random
};

// Romaji syllables without z and q.
const std::vector<std::string> kSyllables = {
    "a",      "i",     "u",       "e",    "o",        "ka",       "ki",   "ku",      "ke",
    "ko",     "sa",    "shi",     "su",   "se",       "so",       "ta",   "chi",     "tsu",
    "te",     "to",    "na",      "ni",   "nu",       "ne",       "no",   "ha",      "hi",
    "fu",     "he",    "ho",      "ma",   "mi",       "mu",       "me",   "mo",      "ya",
    "yu",     "yo",    "ra",      "ri",   "ru",       "re",       "ro",   "wa",      "wo",
    "n",      "n'",    "ga",      "gi",   "gu",       "ge",       "go",   "ji",      "da",
    "de",     "do",    "ba",      "bi",   "bu",       "be",       "bo",   "pa",      "pi",
    "pu",     "pe",    "po",      "kya",  "kyo",      "sha",      "shu",  "sho",     "cha",
    "chu",    "cho",   "nya",     "rya",  "ryo",      "gya",      "t-",   "kk",      "tt",
    "ss",     "xa",    "-",       ",",    ".",        "!",        "?",    "#",       "`",
    "'",      "kanji", "nihongo", "kana", "hiragana", "katakana", "ai",   "kaeru",   "hashi",
    "sakura", "kawa",  "yama",    "hito", "mono",     "oku",      "kaku", "shinbun", "denki",
    "gakkou",
};

std::vector<Token> key_table() {
    std::vector<std::string> ascii;
    for (char c = ' '; c < 0x7F; ++c)
        if (c != 'z' && c != 'q' && c != '<') ascii.push_back(std::string(1, c));
    ascii.push_back("<lt>");
    std::vector<std::string> capitals;
    for (char c = 'A'; c <= 'Y'; ++c)
        if (c != 'Q') capitals.push_back(std::string(1, c));
    std::vector<std::string> searches;
    for (const char* w : {"a", "ka", "the", "x", "\xa4\xa2"}) searches.push_back(w);
    return {
        {30, kSyllables},
        {8, ascii},
        {1.5, capitals},
        {4, {" "}},
        {6, {"<Enter>"}},
        {4, {"<BS>"}},
        {4, {"<Esc>"}},
        {15,
         {"<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>", "b", "e",
          "<Ctrl-b>", "<Ctrl-f>"}},
        {10, {"x", "s", "j", "o", "p", "y", "d", "D"}},
        {6, {"i", "a", "<F4>"}},
        {5, {"<F2>"}},
        {4, {"<Alt-e>", "<Alt-o>", "<Alt-g>", "<Alt-d>", "<F7>", "<F8>", "<Alt-m>"}},
        {2, {"<F3>", "<F11>", "<F12>"}},
        {1, {"/ka<Enter>", "/the<Enter>", "?a<Enter>", "/<Enter>"}},
        {1, {"n", "N"}},
        {1, {"g1<Enter>", "g5<Enter>", "g99999<Enter>", "g0<Enter>", "gx<Enter>"}},
        {0.3, {"<Alt-w>"}},
        {0.2,
         {"<F10>out1.txt<Enter>", "<F10>out2.txt<Enter>", "<F10>out3.txt<Enter>",
          "<F10>nodir/x<Enter>"}},
        {0.05, {"<Alt-r>other.txt<Enter>", "<Alt-r>missing<Enter>"}},
        {0.3, {"<F6>"}},
        {0.5, {"<F1>"}},
        {0.3, {"<Alt-s>"}},
        {0.5, {"<Tab>", "<Del>", "<Ins>", "<F5>", "<LF>", "<Ctrl-a>", "<Ctrl-k>"}},
    };
}

// Number of keys in a piece of script: each token in angle brackets is one.
int count_keys(const std::string& s) {
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') i = s.find('>', i);
        ++n;
    }
    return n;
}

std::string make_script(unsigned seed, int keys, int* made) {
    std::vector<Token> table = key_table();
    std::vector<double> w;
    for (const Token& t : table) w.push_back(t.weight);
    std::mt19937 rng(seed);
    std::discrete_distribution<size_t> pick(w.begin(), w.end());
    std::string script;
    int n = 0;
    while (n < keys) {
        const Token& t = table[pick(rng)];
        const std::string& k =
            t.keys[std::uniform_int_distribution<size_t>(0, t.keys.size() - 1)(rng)];
        script += k;
        n += count_keys(k);
        if (n % 64 == 0) script += "\n";
    }
    *made = n;
    return script;
}

// Makes dir/kanji from the prepared kanji directory: links to its files,
// copies of those the editor writes (the glosa file and the personal
// dictionary).  False when there is no prepared drive.
bool private_drive(const std::string& dir) {
    std::string from = std::string(DRIVE_DIR) + "/kanji";
    DIR* d = opendir(from.c_str());
    if (d == nullptr) return false;
    std::string to = dir + "/kanji";
    mkdir(to.c_str(), 0755);
    bool any = false;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (name == "glosa" || name == "mydict")
            write_file(to + "/" + name, read_file(from + "/" + name));
        else if (symlink((from + "/" + name).c_str(), (to + "/" + name).c_str()) != 0)
            return false;
        any = true;
    }
    closedir(d);
    return any && access((to + "/wnndict").c_str(), R_OK) == 0;
}

// The text lines of a saved file as stored: CR dropped, JIS escapes removed.
std::vector<std::string> stored_lines(const std::string& bytes) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (c == '\x1b') {
            i += 2;
        } else if (c == '\n') {
            lines.emplace_back();
        } else if (c != '\r') {
            lines.back().push_back(c);
        }
    }
    if (lines.back().empty()) lines.pop_back();
    return lines;
}

// Loads a saved file through the editor's own reader; the number of lines.
int load_lines(const std::string& path, FileCode code) {
    linestore_reset();
    files_reset();
    create_store();
    set_file_code(code);
    FILE* fp = std::fopen(path.c_str(), "rb");
    if (fp == nullptr) return -1;
    load_text(fp, 1);
    std::fclose(fp);
    int n = 0;
    for (int32_t l = 0; l < store_lines(); ++l) {
        EXPECT_LE(std::strlen(line_text(l)), static_cast<size_t>(kLineLimit));
        ++n;
    }
    return n;
}

// One run of keys random keys from seed with the options opts.
void random_run(const std::string& opts, int want, unsigned seed) {
    SCOPED_TRACE("options \"" + opts + "\", seed " + std::to_string(seed));
    TempDir dir;
    if (!private_drive(dir.path))
        GTEST_SKIP() << "no prepared drive at " << DRIVE_DIR << " (make drive builds it)";
    int made = 0;
    write_file(dir.file("keys"), make_script(seed, want, &made));
    std::string sample = read_file(SAMPLE_TEXT);
    ASSERT_FALSE(sample.empty());
    write_file(dir.file("doc.txt"), sample);
    write_file(dir.file("other.txt"), sample);

    std::string cmd = "DOSROOT='" + dir.path + "' BGI_DISPLAY=headless BGI_KEYS='" +
                      dir.file("keys") + "' '" KOBRI_BIN "' " + opts + " doc.txt >/dev/null 2>'" +
                      dir.file("stderr") + "'";
    std::string full = "cd '" + dir.path + "' && " + cmd;
    int st = std::system(full.c_str());
    std::string err = read_file(dir.file("stderr"));
    ASSERT_TRUE(WIFEXITED(st)) << "the editor died: " << err.substr(0, 4000);
    // A script that runs out ends the program with status 120.
    EXPECT_EQ(WEXITSTATUS(st), 120)
        << "the editor ended before its " << made << " keys: " << err.substr(0, 4000);
    for (const char* bad :
         {"AddressSanitizer", "LeakSanitizer", "runtime error", "UndefinedBehavior"})
        EXPECT_EQ(err.find(bad), std::string::npos) << err.substr(0, 4000);

    int saved = 0;
    std::string sizes;
    for (const char* name : {"doc.txt", "out1.txt", "out2.txt", "out3.txt"}) {
        std::string path = dir.file(name);
        if (access(path.c_str(), F_OK) != 0) continue;
        ++saved;
        std::string bytes = read_file(path);
        for (const std::string& l : stored_lines(bytes))
            EXPECT_LE(l.size(), static_cast<size_t>(kLineLimit)) << name << " has a line too long";
        FileCode code = bytes.find('\x1b') != std::string::npos ? JIS : EUC;
        int n = load_lines(path, code);
        sizes += std::string(" ") + name + (code == JIS ? " (JIS) " : " ") + std::to_string(n) +
                 " lines";
        EXPECT_TRUE(bytes.empty() ? n == 0 : n > 0) << name << " does not read back";
    }
    // No save may leave a temporary file behind.
    RunResult r = run_shell(dir.path, "ls -a | grep -c '^\\..*\\.txt\\.'");
    EXPECT_EQ(r.out, "0\n") << "temporary files left";
    linestore_reset();
    files_reset();
    std::printf("options \"%s\", seed %u: %d keys, %d saved files checked:%s\n", opts.c_str(), seed,
                made, saved, sizes.c_str());
}

// The default settings with the full key count, then the SKK dictionaries,
// JIS files and CR LF line ends with a fifth of it.
TEST(RandomKeys, EditorSurvivesAndSavesReadableFiles) {
    const char* env_keys = std::getenv("KOBRI_FAULT_KEYS");
    const char* env_seed = std::getenv("KOBRI_FAULT_SEED");
    const int want = env_keys != nullptr ? std::atoi(env_keys) : 100000;
    const unsigned seed =
        env_seed != nullptr ? static_cast<unsigned>(std::strtoul(env_seed, nullptr, 10)) : 8u;
    random_run("", want, seed);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    random_run("-s -j -m", want / 5, seed + 1);
}

}  // namespace
