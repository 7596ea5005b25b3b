#pragma once
// The library's error box: "SPOOLCORE::<place> Error: <system text>" for the calling
// thread's last system error, captioned "Spoolcore()". It goes through the program's message
// box provider, so a program without a desktop gets the text on stderr.

#include <string>

namespace spoolcore {

// The text of a system error code, without a trailing line break.
std::string system_error_text(int code);

// The box's text for a place (null reads as "") and an error code, at most 255 characters.
std::string error_box_text(const char* place, int code);

// Shows the box for the last system error; returns 1.
int show_api_error(const char* place);

// Shows the box for a given error code; returns 1.
int show_error_box(const char* place, int code);

}  // namespace spoolcore
