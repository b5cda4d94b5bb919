/*
 * Prints the edited text by passing it through outside programs one after the other. print_command
 * gathers the lines into one string, and run feeds it to doraku and collects the pages. The pages
 * then go to a second run, of lp, or to a file, depending on the answer typed at the start. Each
 * path ends in one message, shown by prompt_notice, which waits for a key.
 */
#include "printcmd.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "atomicfile.h"
#include "hostpath.h"
#include "linestore.h"
#include "prompt.h"
#include "state.h"

namespace {

constexpr int kAnswerMax = 79;  // the prompt line's field

// The layout program: doraku beside this program, else doraku on PATH.
std::string doraku_program() {
    char self[4096];
    // readlink adds no terminating zero, so the string is built from the length n.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string dir(self, static_cast<size_t>(n));
        // Keeps the slash: "/usr/bin/x" becomes "/usr/bin/".
        dir.resize(dir.rfind('/') + 1);
        struct stat st;
        if (stat((dir + "doraku").c_str(), &st) == 0 && (st.st_mode & S_IXUSR))
            return dir + "doraku";
    }
    return "doraku";
}

// Runs argv with in as its standard input; its standard output goes to
// *out and the first line of its messages to *err.  The exit status, or -1
// when it could not run.
int run(const std::vector<std::string>& argv, const std::string& in, std::string* out,
        std::string* err) {
    // Files rather than pipes let the child write any amount while the parent only waits; with
    // pipes both could block on a full one.
    FILE* input = std::tmpfile();
    FILE* output = std::tmpfile();
    FILE* errors = std::tmpfile();
    // The flush must come before the fork, as the child reads the descriptor and not this buffer.
    if (!input || !output || !errors || std::fwrite(in.data(), 1, in.size(), input) != in.size() ||
        std::fflush(input) != 0) {
        *err = std::strerror(errno);
        for (FILE* f : {input, output, errors})
            if (f) std::fclose(f);
        return -1;
    }
    // Parent and child share the file offset, so without this the child would start reading at the
    // end of the input.
    std::rewind(input);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fileno(input), 0);
        dup2(fileno(output), 1);
        dup2(fileno(errors), 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; descriptor 2 is the errors file by now, so this line
        // becomes *err in the parent.
        std::fprintf(stderr, "%s: %s\n", argv[0].c_str(), std::strerror(errno));
        _exit(127);
    }
    int status = -1;
    // A failed fork and a child ended by a signal both give -1.
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        status = WEXITSTATUS(status);
    else
        status = -1;
    auto slurp = [](FILE* f) {
        std::string s;
        std::rewind(f);
        char buf[1 << 16];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        return s;
    };
    *out = slurp(output);
    *err = slurp(errors);
    if (size_t nl = err->find('\n'); nl != std::string::npos) err->resize(nl);
    for (FILE* f : {input, output, errors}) std::fclose(f);
    return status;
}

}  // namespace

void print_command() {
    char answer[kAnswerMax + 1] = {};
    promptline("Print to (Enter: lp): ", kAnswerMax, answer, true);
    // Only a lone Esc cancels; an empty answer means lp.
    if (is_cancel(answer)) return;
    std::string text;
    each_line([&](std::string_view line) {
        text.append(line);
        text += '\n';
        return true;
    });
    const char* name = settings.file_name[0] ? settings.file_name : "(no name)";
    std::string pages, err;
    const int st = run({doraku_program(), "-t", "-e", "euc", "-T", name}, text, &pages, &err);
    std::string msg;
    if (st != 0) {
        // err is empty when the program failed without a message, so a fixed text stands in.
        msg = "Can't lay out the pages: " + (err.empty() ? std::string("doraku did not run") : err);
    } else if (answer[0] == '\0') {
        std::string out;
        const int lp = run({"lp", "-t", name}, pages, &out, &err);
        msg = lp == 0 ? "Sent to lp: " + out.substr(0, out.find('\n'))
                      : "lp failed: " + (err.empty() ? std::to_string(lp) : err);
    } else {
        std::string reason;
        const std::string host = host_path(answer);
        msg = atomic_write_file(host, pages, &reason) ? "Wrote the pages to " + host
                                                      : "Can't write " + host + ": " + reason;
    }
    // Cut to 79 bytes, the width of the prompt line's field.
    prompt_notice(msg.substr(0, 79).c_str());
}
