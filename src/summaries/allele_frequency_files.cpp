/*
 * Writes the allele frequencies of each sample as text files beside the result document. The
 * pooled allele database decides which loci and alleles get a row, while the numbers come from the
 * project's own database, matched by locus index and allele name. Each pooled allele is written
 * twice in one pass: to its locus table and to the list of all loci.
 */
#include "summaries/allele_frequency_files.h"

#include <cstring>
#include <fstream>
#include <iomanip>

#include "foundation/file_helpers.h"
#include "model/allele.h"
#include "model/allele_db.h"
#include "model/locus.h"
#include "popstats/pop_genetics.h"
#include "project/samples.h"
#include "config/settings.h"

namespace summaries {

std::string result_directory(settings const& s)
{
    std::string const path = s.result_doc_path.text();
    std::size_t const slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string project_base_name()
{
    // The directory goes first, so a dot in a folder name is not taken for the extension:
    // "runs.v2/my.data.arp" gives "my.data".
    std::string name = settings::input_file.text();
    std::size_t const slash = name.find_last_of('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    std::size_t const dot = name.find_last_of('.');
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name;
}

}  // namespace summaries

namespace {

// The per-sample frequencies of the allele named like `pooled` at locus l
// of the project's allele database; null when it has none.
TAllele const* project_allele(settings const& s, long l, TAllele const& pooled)
{
    TAlleleDB const* db = s.current_allele_db;
    if (db == nullptr || l >= db->loci.count()) return nullptr;
    TLocus const& locus = *db->loci[l];
    for (long a = 0; a < locus.alleles.count(); ++a)
        if (std::strcmp(locus.alleles[a]->name.text(), pooled.name.text()) == 0) return locus.alleles[a];
    return nullptr;
}

// Zero stands for an allele the project lacks, one without a frequency array, and a sample index
// at or beyond TAllele::numPop.
double frequency_in(TAllele const* allele, long p)
{
    return allele && allele->popFreqs && p < TAllele::numPop ? allele->popFreqs[p] : 0.0;
}

}  // namespace

void Samples::computeAndOutputAlleFreqPerPop(settings& s)
{
    std::string const dir = summaries::result_directory(s);
    std::ios::openmode const mode = s.append_flag ? std::ios::app : std::ios::trunc;
    {
        // Truncated even when append_flag is set, so the sample list is not repeated.
        OutputFile names = open_for_writing((dir + "PopNames.txt").c_str(), std::ios::trunc);
        for (long j = 0; j < count(); ++j) names << "Pop_" << j + 1 << "\t" << Populations[j]->name << "\n";
    }
    OutputFile all = open_for_writing((dir + "AllAlleleFreqs.txt").c_str(), mode);
    // Without fixed notation this means five significant digits: 0.0123456 appears here as
    // 0.012346, but as 0.01235 in the locus table.
    all << std::setprecision(5);
    TAlleleDB& pooled = PopGenetics::globalAllelicDB;
    long const L = pooled.loci.count();
    for (long i = 0; i < L; ++i) {
        OutputFile table = open_for_writing((dir + "AllFreqLocus_" + std::to_string(i + 1) + ".txt").c_str(), mode);
        table.setf(std::ios::right, std::ios::adjustfield);
        table.setf(std::ios::fixed, std::ios::floatfield);
        table.setf(std::ios::showpoint);
        table.precision(5);
        table << std::setw(12) << "Allele";
        for (long j = 0; j < count(); ++j) table << std::setw(12) << ("Pop_" + std::to_string(j + 1));
        table << "\n";
        TLocus& locus = *pooled.loci[i];
        // Sorts the shared pooled list itself, not a copy.
        locus.sort_by_name();
        for (long a = 0; a < locus.alleles.count(); ++a) {
            TAllele const& allele = *locus.alleles[a];
            // Found by name, since positions in the two allele lists need not agree; null yields a
            // row of zeros.
            TAllele const* const own = project_allele(s, i, allele);
            table << std::setw(12) << allele.name;
            all << "Locus_" << i + 1 << "\t" << allele.name << "\t";
            for (long j = 0; j < count(); ++j) {
                table << std::setw(12) << frequency_in(own, j);
                all << frequency_in(own, j) << "\t";
            }
            table << "\n";
            all << "\n";
        }
    }
}
