// The line store: the doubly linked list of line records between list_head
// and list_tail, the position in the text, the yank buffer and the rules for
// stepping over the two-byte characters of EUC-JP.
#pragma once
#include <cstddef>
#include <cstdint>
#include "state.h"

// Forgets every line and position (test support); create_store starts a new list.
void linestore_reset();

// Creates the sentinels and the empty list; ends the program when it cannot.
void create_store();

// A detached record with an empty text and room for n bytes plus the NUL, or
// nullptr after the allocation message.
Line* new_line_record(int n);
// Releases a record and its buffer (the record must be unlinked first).
void free_line_record(Line* rec);
// Links rec after at (both directions); does not touch line_count.
void link_after(Line* at, Line* rec);
// Unlinks rec from the list (both directions); does not free it.
void unlink_line(Line* rec);

// The first and the last line of the text; list_tail and list_head in an empty text.
Line* first_line();
Line* last_line();
// 1 when no line stands between the sentinels.
int text_empty();
// 1 when rec is a line of the text (not a sentinel, not null).
int is_text_line(const Line* rec);

// 1 when cur_line can take extra more bytes (its buffer grown if needed); else
// 0 after "Line too long" or the memory messages.
int ensure_room(int extra);
// Inserts bytes at cursor_col of cur_line and moves cursor_col past them; with
// two_byte set, bit 7 of every inserted byte is set on the way in.
void insert_text(const char* bytes, int two_byte);

// Stepping over characters.  A byte with bit 7 set starts a two-byte character
// only when a second byte follows it before the NUL, so a lone high byte at the
// end of a broken line is one character of its own and no step leaves the text.
int forward_width(const char* text, int i);
int backward_width(const char* text, int i);
// Offset of the first byte of the last character; -1 for an empty text.
int16_t last_char_index(const char* text);

// A heap block, or nullptr after "alloc() is unable to find memory!" and a key.
void* store_alloc(size_t n);
// Test support: make the next n calls of store_alloc succeed and every later
// one fail (n < 0: never fail).
void store_fail_after(long n);

// Shows a message on the prompt line, waits for one key (an extended key is
// read whole) and clears the line.
void show_message(const char* text);

// Copies src into dst of size dstsize (NUL included), cutting it when it is
// longer; returns the number of bytes copied.  Every fixed buffer of the
// editor is filled through this.
size_t copy_bounded(char* dst, size_t dstsize, const char* src);
// Same for at most n bytes of src.
size_t copy_bounded_n(char* dst, size_t dstsize, const char* src, size_t n);

// Working copy of the tail of a line during an insertion.
extern char split_buf[kLineBuf];
