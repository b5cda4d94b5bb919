// The line store: line records, the list between the sentinels, the position
// in the text and the stepping rules over EUC-JP two-byte characters.
#include "linestore.h"

#include <cstdlib>
#include <cstring>

#include "display.h"
#include "fonts.h"
#include "graphics.h"
#include "prompt.h"
#include "startup.h"

Line* list_head = nullptr;
Line* list_tail = nullptr;
Line* cur_line = nullptr;
Line* top_line = nullptr;
int16_t cursor_col = 0;
int16_t cursor_row = 0;
int16_t caret_x = 0;
int32_t line_count = 0;
int16_t modified = 0;
char yank_buf[kLineBuf];
char split_buf[kLineBuf];

namespace {

// Position records kept for the sentinels: a line reference and a column.
struct Position {
    Line* line;
    int16_t col;
};

Position* head_pos = nullptr;
Position* tail_pos = nullptr;
// The record linked before list_head; no operation uses it.
Line* before_head = nullptr;
// Allocations left before store_alloc fails; negative: never fail.
long alloc_budget = -1;

void free_all() {
    if (list_head != nullptr) {
        Line* p = list_head->next;
        while (p != nullptr && p != list_tail) {
            Line* next = p->next;
            free_line_record(p);
            p = next;
        }
    }
    if (list_tail != nullptr) free_line_record(list_tail);
    if (list_head != nullptr) free_line_record(list_head);
    if (before_head != nullptr) free_line_record(before_head);
    std::free(head_pos);
    std::free(tail_pos);
    list_head = list_tail = before_head = nullptr;
    head_pos = tail_pos = nullptr;
}

}  // namespace

void linestore_reset() {
    free_all();
    cur_line = top_line = nullptr;
    cursor_col = cursor_row = caret_x = 0;
    line_count = 0;
    modified = 0;
    yank_buf[0] = '\0';
    split_buf[0] = '\0';
    alloc_budget = -1;
}

size_t copy_bounded_n(char* dst, size_t dstsize, const char* src, size_t n) {
    if (dstsize == 0) return 0;
    size_t len = 0;
    while (len < n && len + 1 < dstsize && src[len] != '\0') ++len;
    std::memcpy(dst, src, len);
    dst[len] = '\0';
    return len;
}

size_t copy_bounded(char* dst, size_t dstsize, const char* src) {
    return copy_bounded_n(dst, dstsize, src, static_cast<size_t>(-1));
}

void store_fail_after(long n) { alloc_budget = n; }

void* store_alloc(size_t n) {
    void* p = nullptr;
    if (alloc_budget != 0) {
        p = std::malloc(n == 0 ? 1 : n);
        if (alloc_budget > 0 && p != nullptr) --alloc_budget;
    }
    if (p == nullptr) show_message("alloc() is unable to find memory!");
    return p;
}

void show_message(const char* text) {
    clearband(prompt_y);
    drawstring(0, prompt_y, text);
    // The whole key: a scan code left over would run as the next command.
    getkey_full();
    clearband(prompt_y);
}

Line* new_line_record(int n) {
    if (n < 0) n = 0;
    Line* rec = static_cast<Line*>(store_alloc(sizeof(Line)));
    if (rec == nullptr) return nullptr;
    char* buf = static_cast<char*>(store_alloc(static_cast<size_t>(n) + 1));
    if (buf == nullptr) {
        std::free(rec);
        return nullptr;
    }
    buf[0] = '\0';
    rec->prev = rec->next = nullptr;
    rec->text = buf;
    rec->capacity = static_cast<int16_t>(n + 1 > kLineBuf ? kLineBuf : n + 1);
    return rec;
}

void free_line_record(Line* rec) {
    if (rec == nullptr) return;
    std::free(rec->text);
    std::free(rec);
}

void link_after(Line* at, Line* rec) {
    rec->prev = at;
    rec->next = at->next;
    if (at->next != nullptr) at->next->prev = rec;
    at->next = rec;
}

void unlink_line(Line* rec) {
    if (rec->prev != nullptr) rec->prev->next = rec->next;
    if (rec->next != nullptr) rec->next->prev = rec->prev;
    rec->prev = rec->next = nullptr;
}

Line* first_line() { return list_head->next; }
Line* last_line() { return list_tail->prev; }
int text_empty() { return list_head->next == list_tail ? 1 : 0; }
int is_text_line(const Line* rec) {
    return rec != nullptr && rec != list_head && rec != list_tail && rec != before_head;
}

void create_store() {
    head_pos = static_cast<Position*>(std::malloc(sizeof(Position)));
    tail_pos = static_cast<Position*>(std::malloc(sizeof(Position)));
    if (head_pos == nullptr || tail_pos == nullptr) {
        show_message("Can't allocate data structures");
        getkey();
        leaveeditor_status(1);
    }
    list_head = new_line_record(0);
    before_head = new_line_record(0);
    list_tail = new_line_record(0);
    if (list_head == nullptr || before_head == nullptr || list_tail == nullptr) {
        std::fputs("Unable to allocate file memory!\n", stderr);
        kobri_exit(1);
    }
    before_head->next = list_head;
    list_head->prev = before_head;
    list_head->next = list_tail;
    list_tail->prev = list_head;
    list_tail->next = nullptr;
    head_pos->line = list_head;
    head_pos->col = 0;
    tail_pos->line = list_tail;
    tail_pos->col = 0;
    line_count = 0;
    yank_buf[0] = '\0';
    split_buf[0] = '\0';
}

int forward_width(const char* text, int i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c & 0x80) != 0 && text[i + 1] != '\0') return 2;
    return 1;
}

// The step back lands on the start of the character before i, found by
// stepping forward from the start, so a broken pair never puts the cursor
// inside a character or before the line.
int backward_width(const char* text, int i) {
    if (i <= 0) return 1;
    int pos = 0;
    int prev = 0;
    while (pos < i && text[pos] != '\0') {
        prev = pos;
        pos += forward_width(text, pos);
    }
    int w = i - prev;
    return w > 0 ? w : 1;
}

int16_t last_char_index(const char* text) {
    int pos = 0;
    int last = -1;
    while (text[pos] != '\0') {
        last = pos;
        pos += forward_width(text, pos);
    }
    return static_cast<int16_t>(last);
}

int ensure_room(int extra) {
    int len = static_cast<int>(std::strlen(cur_line->text));
    int need = len + extra + 1;
    if (cur_line->capacity >= need) return 1;
    if (need > kLineBuf) {
        show_message("Line too long");
        return 0;
    }
    int size = need + 10 > kLineBuf ? kLineBuf : need + 10;
    char* buf = static_cast<char*>(store_alloc(static_cast<size_t>(size)));
    if (buf == nullptr) {
        show_message("Can't add anything, file is too big!");
        return 0;
    }
    std::memcpy(buf, cur_line->text, static_cast<size_t>(len) + 1);
    std::free(cur_line->text);
    cur_line->text = buf;
    cur_line->capacity = static_cast<int16_t>(size);
    return 1;
}

void insert_text(const char* bytes, int two_byte) {
    int n = static_cast<int>(std::strlen(bytes));
    if (!ensure_room(n)) return;
    char* text = cur_line->text;
    int len = static_cast<int>(std::strlen(text));
    int col = cursor_col;
    if (col > len) col = len;
    if (col < len) {
        copy_bounded(split_buf, sizeof split_buf, text + col);
        text[col] = '\0';
    } else {
        split_buf[0] = '\0';
    }
    for (int i = 0; i < n; ++i) {
        char b = bytes[i];
        if (two_byte) b = static_cast<char>(static_cast<unsigned char>(b) | 0x80);
        text[col + i] = b;
    }
    text[col + n] = '\0';
    cursor_col = static_cast<int16_t>(col + n);
    std::memcpy(text + col + n, split_buf, std::strlen(split_buf) + 1);
}
