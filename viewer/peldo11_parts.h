// The resets of the viewer module's files, called by peldo_reset.
#pragma once

namespace peldo {

void reset_index_state();
void reset_search_state();
void reset_font_state();
void reset_screen_state();

}  // namespace peldo
