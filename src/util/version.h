#pragma once

// The engine's name and version as GTP reports them and SGF records name the
// engine.
constexpr const char* PROGRAM_NAME = "Vantu";
constexpr const char* PROGRAM_VERSION = "0.10.0";
