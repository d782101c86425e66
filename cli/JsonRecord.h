#pragma once

#include <string>
#include <string_view>

#include "core/Global.h"

// A configuration record as readable JSON, lossless both ways: every extended value as the text of
// ExtendedToExactText, every flag and reserved byte as its byte value.
//   {"ann_distance": "0.01", "dt": "0.0001", "ann": 0, "reserved": [0, 0, 0],
//    "slots": [{"slot": 1, "gravon": 1, "A": "5", "B": "1.5", "X": ..., "W": "0"}, ... 48 ...]}
std::string RecordToJson(const MivonFileRecord& record);

// Reads that form back. Values may be given as strings or as JSON numbers (taken by their literal
// text, never through a double). Slots are placed by their "slot" number, each of 1..48 exactly
// once. On failure returns false, leaves record unchanged and says what is wrong in error.
bool JsonToRecord(std::string_view text, MivonFileRecord& record, std::string& error);
