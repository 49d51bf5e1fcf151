// The two files the outlier-locus scan reads besides the project: the
// parameter file "simParamFile.txt", which turns the scan into the export
// of simulated data sets, and the simulation file of an earlier run, which
// stands for the simulated null distribution.
#pragma once

#include <ostream>

#include "foundation/my_string.h"
#include "simulation/outlier_scan.h"

namespace simulation {

// The parameters of "simParamFile.txt".
struct ExportParameters {
    int data_sets = 1;
    int loci = 0;
    int groups = 0;
    int demes = 0;
    double FSC = 0;
    double FCT = 0;
};

enum class ExportFile { absent, read, refused };

// Both files are opened once without waiting and read only as regular
// files; a directory, a named pipe or a device at the name is named, with a
// WARNING in log and on standard error, and never read.

// Reads the parameter file at path into e: lines 3, 5, 7 and 9 hold the
// counts, lines 11 and 13 FSC and FCT, the others are labels. A blank or
// missing FSC or FCT line reads 0. The file is refused, with a WARNING in
// log naming it and the line, when a value line holds something other than
// a number (a file that puts its labels and values on other lines than
// these), when a count lies beyond its bound (count_limits), when it asks
// for no data set, or when it is no file to read: no data set is exported.
ExportFile read_export_parameters(my_string const& path, ExportParameters& e, std::ostream& log);

// The null distribution of an earlier run's simulation file: after its
// header line, FST and H_B of every line (the first and third of three
// fields, or the first and fifth of seven for the hierarchical model);
// the other fields are passed over whatever they hold, so that a file
// written with "NA" for the target heterozygosity reads back. Returns the
// number of lines added to null; 0 when the file does not open, -1 when it
// is no file to read (named in log).
int read_simulation_file(my_string const& path, bool hierarchical, OutlierNullDistribution& null, std::ostream& log);

}  // namespace simulation
