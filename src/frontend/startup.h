#pragma once

// Gives every setting and tuning constant its start value; the values that
// differ between the two programs come from the build traits.
void set_default_settings();

// Parses the command line and applies the options in their fixed order, with
// a message for each change. Ends the process with status 0 after help and
// with status 1 after an option error. Sets gtp_mode when GTP was asked for.
void apply_command_line(int argc, char** argv);

// Standard output and error without any buffering, so replies reach the
// controller at once. Standard input is read by the command loop alone.
void make_streams_unbuffered();
