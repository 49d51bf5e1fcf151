// Global objects of the process and the start-up of a batch.
//
// A few objects live for the whole process and are built before main runs:
// the error reporter E (foundation/errors.h), the two text defaults of the
// project profile (project/profile_settings.h) and the summary collector
// SumStat (summaries/sum_stat.h). The table of distance-method names, from
// which the result documents print the method in use, is filled at the start
// of every batch by initialize_tavimoro_global_objects, which also points the
// log stream at the reporter's log and opens the batch summary files selected
// by read_global_flags (report/batch_streams.h).
#pragma once

#include "report/batch_streams.h"

// Names of the distance methods by number; slot 9 stays empty.
constexpr int distance_name_count = 10;
constexpr int distance_name_size = 40;
extern char DistanceNames[distance_name_count][distance_name_size];

// Start of a batch: empties _batch_dir, points _AOS_ at the reporter's log
// stream (none before the first project of the process), fills
// DistanceNames and opens the selected summary files with their banner and
// header.
void initialize_tavimoro_global_objects();
