// The history as a list of steps, each a list of change records with their
// bytes.  Steps [0, done) are done, the rest undone (ready for redo).
#include "undo.h"

#include <cassert>
#include <deque>
#include <new>
#include <vector>

namespace {

// One change, as the history keeps it.  The lines of a line change are
// packed in bytes with their lengths, since a line may hold any byte.
struct Rec {
    ChangeKind kind;
    int32_t line;
    int32_t pos;
    std::string removed;         // bytes kinds: the bytes; line kinds: the lines packed
    std::string inserted;        // as removed
    std::vector<uint32_t> lens;  // line kinds: the length of each line
};

struct Step {
    int32_t line;  // where the cursor stood when the step began
    int32_t col;
    std::vector<Rec> recs;
};

struct History {
    std::deque<Step> steps;
    size_t done = 0;
    long saved = 0;           // the step count of the text last written, -1: gone
    bool recording = false;   // false until the first step boundary
    bool open = false;        // the next change joins steps.back()
    bool keep = false;        // the next boundary is ignored
    bool applying = false;    // the history's own changes are not recorded
    bool broken = false;      // the current step lost a change: record no more of it
    bool unrecorded = false;  // a change since the text was last written is not in the steps
    int32_t mark_line = 0;
    int32_t mark_col = 0;
    long budget = -1;
    std::string message;
};
History h;

void may_alloc() {
    if (h.budget == 0) throw std::bad_alloc();
    if (h.budget > 0) --h.budget;
}

// Makes the record of change; the lines of a file read are read from the
// text, where they stand while the observer runs.
Rec make_rec(const Change& c) {
    may_alloc();
    Rec r{c.kind, c.line, c.pos, {}, {}, {}};
    if (c.kind == ChangeKind::InsertLines || c.kind == ChangeKind::DeleteLines) {
        std::string& packed = c.kind == ChangeKind::InsertLines ? r.inserted : r.removed;
        if (c.count == 1) {
            packed.assign(c.kind == ChangeKind::InsertLines ? c.inserted : c.removed);
            r.lens.push_back(static_cast<uint32_t>(packed.size()));
        } else {
            assert(c.kind == ChangeKind::InsertLines && c.inserted.empty());
            // Exact sizes: the copy of a file read is as large as the file.
            size_t bytes = 0;
            for (int32_t i = 0; i < c.count; ++i)
                bytes += static_cast<size_t>(line_len(c.line + i));
            packed.reserve(bytes);
            r.lens.reserve(static_cast<size_t>(c.count));
            for (int32_t i = 0; i < c.count; ++i) {
                std::string_view t = line_view(c.line + i);
                packed.append(t);
                r.lens.push_back(static_cast<uint32_t>(t.size()));
            }
        }
    } else {
        r.removed.assign(c.removed);
        r.inserted.assign(c.inserted);
    }
    return r;
}

// Drops the oldest step, keeping the step counts right.
void drop_oldest() {
    h.steps.pop_front();
    if (h.done > 0) --h.done;
    if (h.saved >= 0) --h.saved;  // the written text was before the first step: gone
}

void drop_all(const char* why) {
    h.steps.clear();
    h.done = 0;
    h.saved = -1;
    h.open = false;
    h.message = why;
}

void add_rec(const Change& c) {
    for (;;) {
        try {
            if (!h.open) {
                // A change after undo: the steps undone can no longer be redone.
                if (h.done < h.steps.size()) {
                    h.steps.erase(h.steps.begin() + static_cast<long>(h.done), h.steps.end());
                    if (h.saved > static_cast<long>(h.done)) h.saved = -1;
                }
                may_alloc();
                h.steps.push_back(Step{h.mark_line, h.mark_col, {}});
                ++h.done;
                h.open = true;
            }
            h.steps.back().recs.push_back(make_rec(c));
            return;
        } catch (const std::bad_alloc&) {
            if (h.steps.size() > (h.open ? 1u : 0u)) {
                drop_oldest();
                h.message = "No memory for the undo history: its oldest steps are dropped";
                continue;
            }
            // The current step alone does not fit: it cannot be undone whole.
            drop_all("No memory for the undo history: it is dropped");
            h.broken = true;
            return;
        }
    }
}

std::string_view line_of(const Rec& r, const std::string& packed, size_t i, size_t* off) {
    std::string_view t(packed.data() + *off, r.lens[i]);
    *off += r.lens[i];
    return t;
}

EditStatus insert_lines(const Rec& r, const std::string& packed) {
    size_t off = 0;
    if (r.lens.size() > 1) {
        // The lines of a file read go back in as one batch, as they came.
        LineBatch batch;
        for (size_t i = 0; i < r.lens.size(); ++i) {
            std::string_view t = line_of(r, packed, i, &off);
            if (!batch.add(t.data(), t.size())) return EditStatus::NoMemory;
        }
        return insert_batch(r.line, batch);
    }
    for (size_t i = 0; i < r.lens.size(); ++i) {
        std::string_view t = line_of(r, packed, i, &off);
        EditStatus s = insert_line(r.line + static_cast<int32_t>(i), t);
        if (s != EditStatus::Done) return s;
    }
    return EditStatus::Done;
}

// From the last line back: a line removed at the end of its block moves no
// other line's bytes.
EditStatus remove_lines(const Rec& r) {
    for (size_t i = r.lens.size(); i > 0; --i) {
        EditStatus s = remove_line(r.line + static_cast<int32_t>(i) - 1);
        if (s != EditStatus::Done) return s;
    }
    return EditStatus::Done;
}

EditStatus put_back(const Rec& r) {
    switch (r.kind) {
        case ChangeKind::InsertBytes:
            return delete_range(r.line, r.pos, static_cast<int32_t>(r.inserted.size()));
        case ChangeKind::DeleteBytes:
            return insert_bytes(r.line, r.pos, r.removed);
        case ChangeKind::ReplaceLine:
            return replace_line(r.line, r.removed);
        case ChangeKind::SplitLine:
            return join_line(r.line);
        case ChangeKind::JoinLines:
            return split_line(r.line, r.pos);
        case ChangeKind::InsertLines:
            return remove_lines(r);
        case ChangeKind::DeleteLines:
            return insert_lines(r, r.removed);
    }
    return EditStatus::BadPosition;
}

EditStatus make_again(const Rec& r) {
    switch (r.kind) {
        case ChangeKind::InsertBytes:
            return insert_bytes(r.line, r.pos, r.inserted);
        case ChangeKind::DeleteBytes:
            return delete_range(r.line, r.pos, static_cast<int32_t>(r.removed.size()));
        case ChangeKind::ReplaceLine:
            return replace_line(r.line, r.inserted);
        case ChangeKind::SplitLine:
            return split_line(r.line, r.pos);
        case ChangeKind::JoinLines:
            return join_line(r.line);
        case ChangeKind::InsertLines:
            return insert_lines(r, r.inserted);
        case ChangeKind::DeleteLines:
            return remove_lines(r);
    }
    return EditStatus::BadPosition;
}

// Runs fn over a step's records (backward for undo) with recording off.
template <typename Fn>
bool apply(const Step& s, bool backward, Fn fn) {
    h.applying = true;
    bool ok = true;
    size_t n = s.recs.size();
    for (size_t k = 0; k < n && ok; ++k)
        ok = fn(s.recs[backward ? n - 1 - k : k]) == EditStatus::Done;
    h.applying = false;
    h.open = false;
    if (!ok) drop_all("No memory to undo: the text stays as it is now and the history is dropped");
    return ok;
}

void where(const Step& s, int32_t* line, int32_t* col) {
    *line = s.recs.empty() ? s.line : s.recs.front().line;
    *col = s.recs.empty() ? s.col : s.recs.front().pos;
}

}  // namespace

void undo_reset() { h = History{}; }

void undo_record(const Change& change) {
    if (h.applying) return;
    if (!h.recording || h.broken) {
        h.unrecorded = true;
        return;
    }
    add_rec(change);
}

void undo_step(int32_t line, int32_t col) {
    if (h.keep) {
        h.keep = false;
        return;
    }
    h.recording = true;
    h.open = false;
    h.broken = false;
    h.mark_line = line;
    h.mark_col = col;
}

void undo_keep_step() { h.keep = h.open; }

bool undo_last(int32_t* line, int32_t* col) {
    h.keep = false;
    if (h.done == 0) return false;
    const Step& s = h.steps[h.done - 1];
    where(s, line, col);
    if (!apply(s, true, put_back)) return false;
    --h.done;
    return true;
}

bool redo_next(int32_t* line, int32_t* col) {
    h.keep = false;
    if (h.done >= h.steps.size()) return false;
    const Step& s = h.steps[h.done];
    where(s, line, col);
    if (!apply(s, false, make_again)) return false;
    ++h.done;
    return true;
}

void undo_note_saved() {
    h.saved = static_cast<long>(h.done);
    h.unrecorded = false;
}
bool undo_at_saved() { return !h.unrecorded && h.saved == static_cast<long>(h.done); }
size_t undo_count() { return h.done; }
size_t redo_count() { return h.steps.size() - h.done; }

std::string undo_take_message() {
    std::string m;
    m.swap(h.message);
    return m;
}

void undo_fail_after(long n) { h.budget = n; }
