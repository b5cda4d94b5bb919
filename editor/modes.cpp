// The editor's modes, written only here.
#include "modes.h"

namespace {
Modes modes_rec;
}  // namespace
const Modes& modes = modes_rec;

void modes_reset() { modes_rec = Modes{}; }
void set_insert_mode(int on) { modes_rec.insert_mode = on; }
void set_mark_col(int col) { modes_rec.mark_col = col; }
void set_cmd_row(int row) { modes_rec.cmd_row = static_cast<int16_t>(row); }
