/*
 * Holds the fixed table of offline tools: each word, its handler and whether its arguments keep
 * their case.
 */
#include "tools/tool_commands.h"

namespace {

const ToolCommand TOOLS[] = {
    {"bench", cmd_bench, false},       {"netbench", cmd_netbench, false},
    {"nettune", cmd_nettune, true},    {"bookgen", cmd_bookgen, true},
    {"tune", cmd_tune, true},          {"genesplit", cmd_genesplit, true},
    {"genetune", cmd_genetune, false}, {"pn", cmd_pn, false},
};

}  // namespace

// The span views the namespace-level array, which lives for the whole run.
const std::span<const ToolCommand> tool_commands(TOOLS);
