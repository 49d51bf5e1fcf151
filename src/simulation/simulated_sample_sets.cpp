// Sample collections built from one simulated genealogy: mutations are
// placed on the collection's tree, then its tips are read back, sample by
// sample in the order in which they were placed, as samples of the
// project's data type, so that the simulated locus can be analysed like
// real data (the outlier-locus scan).
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "datatypes/sample_factory.h"
#include "foundation/errors.h"
#include "model/haplo_db.h"
#include "popstats/pop_genetics.h"
#include "project/samples.h"
#include "project/structure.h"
#include "config/settings.h"

namespace {

constexpr int hits_bad_size = 177;              // "hits vector has a bad size "
constexpr int error_reading_haplotypes = 147;   // "error while reading haplotypic data"
constexpr int too_many_mutations = 210;         // "Too many mutations during simulations"
// With '0' at code 48, state 200 becomes code 248, which still fits in one byte; from state 208
// on, the sum would pass 255 and wrap onto other characters.
constexpr int largest_single_character_state = 200;

// The class of the simulated samples of a mutation model.
TDataType data_type_of(Mut_Type const& model)
{
    switch (model.model) {
    case Mut_Type::STEPWISE:
        return MICROSAT;
    case Mut_Type::BINARY:
        return RFLP;
    case Mut_Type::DNA:
        return DNA;
    default:
        return STANDARD;
    }
}

char nucleotide(int state)
{
    switch (state) {
    case 1:
        return 'G';
    case 2:
        return 'C';
    case 3:
        return 'T';
    default:
        return 'A';
    }
}

// One template sample: its name and size.
struct SampleTemplate {
    my_string name;
    // Number of gene copies, which is also the number of consecutive tips the sample takes from
    // the tree.
    double size;
};

// The identifier and content of one tip; false when a state cannot be
// written as one character.
bool tip_text(TNode const& tip, Mut_Type const& model, std::string& id, std::string& content)
{
    myVectInt const& seq = *tip.seq;
    int const sites = seq.size;
    // Only this form has a limit on the states. With a locus separator set, the same model is
    // written as numbers further down and cannot fail.
    bool const one_character = model.model == Mut_Type::NEW_STATE && ProfileSettings::LocusSeparator == '\0';
    content.clear();
    if (one_character) {
        for (int s = 0; s < sites; ++s)
            if (seq[s] > largest_single_character_state) return false;
        // State 3 gives '3', but 15 would give '?' and 44 a backslash, so these two are replaced.
        // '+' and '$' lie below '0' in the character set, so no other state from 0 to 200 yields
        // them.
        auto glyph = [](int state) { return state == 15 ? '+' : state == 44 ? '$' : static_cast<char>('0' + state); };
        // The identifier comes from the first site alone while the content covers every site, so
        // the tip must have at least one site; read_tips tests this before it gets here.
        id.assign(1, glyph(seq[0]));
        for (int s = 0; s < sites; ++s) content += glyph(seq[s]);
        return true;
    }
    id = std::to_string(seq[0]);
    if (model.model == Mut_Type::DNA) {
        content.assign(1, nucleotide(seq[sites - 1]));
    } else if (model.model == Mut_Type::BINARY) {
        content.assign(1, seq[sites - 1] == 1 ? '1' : '0');
    } else {
        // States are shifted by 200 and each is followed by a blank: -3 is written as "197 " and 2
        // as "202 ". States above -200 thus stay positive.
        for (int s = 0; s < sites; ++s) content += std::to_string(seq[s] + 200) + " ";
    }
    return true;
}

// The haplotype definition of db with this identifier, appended when none.
HaploDef* definition_for(Haplo_DB& db, std::string const& id, std::string const& content, int copies)
{
    // The identifier alone decides a match; content and copies are used only when a definition is
    // appended. This lets samples that share a haplotype point to one definition.
    for (long k = 0; k < db.haplotypes.count(); ++k)
        if (std::string(db.haplotypes[k]->id.text()) == id) return db.haplotypes[k];
    auto def = std::make_unique<HaploDef>();
    def->id = id.c_str();
    def->content = whole_text(content);
    def->matrixRow = -1;
    def->totalCount = copies;
    // Kept because release() empties def before the pointer can be returned.
    HaploDef* const added = def.get();
    if (db.haplotypes.Add(def.release()) == 0) throw std::bad_alloc();
    return added;
}

// Reads the tips of tree into one sample per template, appended to into.
void read_tips(Samples& into, Samples const& real, std::vector<SampleTemplate> const& templates, Haplo_DB& db,
               TAlleleDB* alleles, Mut_Type const& model, bool genotypic, char const* count_origin)
{
    TTree& tree = into.tree;
    // Lives outside the loops because an individual is filled over two passes: one tip sets its
    // first allele, the next its second.
    TPhenotype individual("simGen", 1.0);
    // Index of the current sample's first tip. Tips carry no sample name here, so the templates
    // must come in the order in which their tips were placed.
    int o = 0;
    for (std::size_t k = 0; k < templates.size(); ++k) {
        auto pop = std::make_unique<PopGenetics>();
        // Without sites the sample is still added, named but with no entries, so that every
        // template keeps its place in the collection.
        bool const has_sites = o < tree.num_tips && tree.nodes[o].seq && tree.nodes[o].seq->size > 0;
        if (has_sites) {
            pop->sampleSize = templates[k].size;
            int const T = static_cast<int>(pop->sampleSize);
            // Checked before any tip is touched. Samples appended in earlier passes remain in the
            // collection after this return.
            if (o + T > tree.num_tips) {
                E.error(ERROR, count_origin, error_reading_haplotypes);
                return;
            }
            if (!genotypic) {
                (void)tree.compute_hapl_freq(o, T);
            } else {
                // Every tip is kept as its own single copy, since merging equal tips would destroy
                // the pairing: tips 0 and 1 form the first individual, 2 and 3 the second.
                for (int i = 0; i < T; ++i) {
                    tree.nodes[o + i].distinct = true;
                    tree.nodes[o + i].copies = 1;
                }
            }
            int total = 0;
            std::string id, content;
            for (int i = 0; i < T; ++i) {
                TNode const& tip = tree.nodes[o + i];
                // Tips not marked distinct are passed over; the copies counts of the distinct ones
                // have to account for them, which the total below verifies.
                if (!tip.distinct) continue;
                ++pop->numEntries;
                if (!tip_text(tip, model, id, content)) {
                    E.error(ERROR, "Samples::readPopDataFromSims sample()", too_many_mutations);
                    return;
                }
                total += tip.copies;
                if (!genotypic) {
                    HaploDef* const def = definition_for(db, id, content, tip.copies);
                    if (pop->haplotypeEntries.Add(new PHaploDef{def, tip.copies}) == 0) throw std::bad_alloc();
                } else {
                    (i % 2 == 0 ? individual.alleles1 : individual.alleles2) = whole_text(content);
                    // The individual is copied into the sample only at its second tip, so 20 tips
                    // give 10 individuals and a genotypic sample needs an even size.
                    if (i % 2 == 1 && pop->phenotypes.phenotypes.Add(new TPhenotype(individual)) == 0)
                        throw std::bad_alloc();
                }
            }
            // Distinct tips with 5, 3 and 2 copies pass for a size of 10. The second test catches
            // fractional sizes: 10.5 is cut to T = 10 and then differs from the total.
            if (total != T || static_cast<double>(total) != pop->sampleSize) {
                E.error(ERROR, count_origin, error_reading_haplotypes);
                return;
            }
        }
        pop->name = templates[k].name;
        pop->gene_copy_list = &pop->haplotypeEntries;
        // pop is only a staging object, destroyed at the end of this pass; the collection receives
        // the sample of the matching data type built from it.
        std::unique_ptr<Population> sample = datatypes::make_sample_for_type(data_type_of(model), *pop);
        sample->profile = real.Profile;
        // Overrides the copied profile, since the simulated sample may be laid out differently
        // from the real one.
        sample->profile.GenotypicData = genotypic ? 1 : 0;
        sample->index = static_cast<int>(k);
        sample->alleleDB = alleles;
        if (into.Populations.Add(sample.release()) == 0) throw std::bad_alloc();
        into.Profile = real.Profile;
        o += static_cast<int>(pop->sampleSize);
    }
}

}  // namespace

// Works on static vectors of TNode and TTree shared by all trees, so each call first clears what
// the previous locus left. The result is a reference to NbMutations, which the next call
// overwrites.
long& Samples::sprinkle_mutations(double const& rate, int const& num_sites, Mut_Type const& model,
                                  double const& shape, double const& a, double const& b, double const& ts_prob,
                                  int const& bound)
{
    TNode* const root = tree.root();
    if (TNode::hits.count() != 0) {
        // Once the hits vector is filled, later calls must ask for the same number of sites;
        // otherwise nothing is placed and the count is 0.
        if (TNode::hits.count() != num_sites) {
            E.error(WARNING, "Samples::sprinkle_mutations()", hits_bad_size);
            NbMutations = 0;
            return NbMutations;
        }
        int const used = root ? root->num_sites : 0;
        for (int i = 0; i < used && i < TNode::hits.count(); ++i) TNode::hits[i] = 0;
    } else {
        for (int i = 0; i < num_sites; ++i) TNode::hits.Add(0);
    }
    // A shape of 0 leaves the site rates alone. Otherwise the first call builds them and later
    // calls draw new ones in the same object.
    if (shape != 0.0) {
        if (TNode::mut_rates.site_count != 0)
            (void)TNode::mut_rates.get_new_rates(num_sites, shape, a, b);
        else
            (void)TNode::mut_rates.build(num_sites, shape, a, b);
    }
    if (root == nullptr) {
        NbMutations = 0;
        return NbMutations;
    }
    // For these models the number of mutations follows from rate and the tree, and may be 0.
    if (model.model != Mut_Type::BINARY && model.model != Mut_Type::DNA) {
        long state = 1;
        NbMutations = root->add_mutations(rate, state, 0, num_sites, model, shape, ts_prob, bound, 0.0);
        return NbMutations;
    }
    // From here on exactly one mutation is placed, whatever the rate, so a simulated DNA or RFLP
    // locus is polymorphic by construction.
    root->count_desc();
    TTree::nodeWeights.set_count(0);
    // Ownership is dropped before the flush so that emptying the list does not delete nodes that
    // belong to the tree.
    TTree::matchingNodes.set_owns_elements(false);
    TTree::matchingNodes.Flush();
    NbMutations = 0;
    double const min_freq = Profile.RunSettings ? Profile.RunSettings->MinDafFreq : 0.0;
    TNode* mutated = tree.getRootNodeForMutation(0, min_freq);
    int ancestral = 0;
    // No node met the minimum frequency, so the choice is repeated without one, and the value 2
    // instead of 0 is handed on with the mutation.
    if (mutated == nullptr) {
        mutated = tree.getRootNodeForMutation(0, 0.0);
        ancestral = 2;
    }
    (void)root->new_Add_SNP_Mutation(0, mutated, ancestral, ancestral);
    NbMutations = 1;
    return NbMutations;
}

// Templates follow the order of the real collection, matching a tree built from that collection
// without a structure.
void Samples::readPopDataFromSims(Samples const& real, Haplo_DB& db, TAlleleDB* alleles, Mut_Type const& model,
                                  bool genotypic)
{
    std::vector<SampleTemplate> templates;
    for (long k = 0; k < real.count(); ++k)
        templates.push_back({real.Populations[k]->name, real.Populations[k]->sampleSize});
    read_tips(*this, real, templates, db, alleles, model, genotypic, "Samples::readPopDataFromSims()");
}

// Templates are taken group by group, matching a tree built from the structure: groups {A, C} and
// {B} give the order A, C, B. A sample's index is its place in this order, and real samples
// outside every group are not read.
void Samples::readPopDataFromSims(Samples const& real, Structure const& structure, Haplo_DB& db,
                                  TAlleleDB* alleles, Mut_Type const& model, bool genotypic)
{
    std::vector<SampleTemplate> templates;
    for (auto const& group : structure.Groups)
        for (long j = 0; j < group->count(); ++j) templates.push_back({(*group)[j]->name, (*group)[j]->sampleSize});
    read_tips(*this, real, templates, db, alleles, model, genotypic, "Samples::readPopDataFromSims sample()");
}
