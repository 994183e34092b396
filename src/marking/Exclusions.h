// The auto-check exclusions: files the rules must never mark, by extension, name words, size and
// date. A pure test on the options and one record.
#pragma once

#include "engine/FileRecord.h"
#include "marking/MarkingOptions.h"

namespace quillane {

// True when auto-check must leave this file alone: it meets any of the exclusion criteria (a
// size bound of 0 is none).
bool IsExcludedFromAutoCheck(const MarkingOptions& options, const FileRecord& record);

}  // namespace quillane
