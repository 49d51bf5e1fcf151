// Samples simulated under the coalescent in a sample's own genealogy: the
// genealogy is drawn (with an optional sudden expansion), mutations are
// sprinkled on it, and the tip sequences are read back as the haplotypes of
// a fresh sample of the same data type. The simulated samples keep the
// sites their mutations hit alone, so that their time and size grow with
// the mutations, not with the sites of the data.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/errors.h"
#include "model/haplo_db.h"
#include "popstats/pop_genetics.h"

namespace {

constexpr int not_enough_memory = 0;
constexpr int error_reading_haplotypes = 147;
constexpr int hits_bad_size = 177;

// The sample's tree allocated for its size, with zeroed counters.
void prepare_genealogy(PopGenetics& p)
{
    int const n = static_cast<int>(p.sampleSize);
    if (p.tree.num_tips != n || !p.tree.nodes) (void)p.tree.allocate_tree(n);
    TNode::node_count = 0;
    TNode::_tot_mut = 0;
}

// A fresh standard genealogy of the sample's size with zeroed counters.
void draw_genealogy(PopGenetics& p)
{
    prepare_genealogy(p);
    p.tree.build_tree();
}

char state_text(int state, Mut_Type const& model)
{
    if (model.model == Mut_Type::BINARY) return state == 1 ? '1' : '0';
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

// The relative mutation rates of the sites, drawn for each genealogy when
// they vary (a not 0).
void prepare_site_rates(int sites, double a, double rate, double share)
{
    if (a == 0.0) return;
    if (TNode::mut_rates.site_count == 0)
        (void)TNode::mut_rates.build(sites, a, rate, share);
    else
        (void)TNode::mut_rates.get_new_rates(sites, a, rate, share);
}

// The tips' sequences of the sites hit, one character a state; one site
// of the root's state at every tip when no mutation hit.
std::vector<std::string> tip_texts(HitSites const& tips, Mut_Type const& model)
{
    std::vector<std::string> texts;
    for (std::vector<int32_t> const& states : tips.tips) {
        std::string text(std::max<std::size_t>(states.size(), 1), state_text(0, model));
        for (std::size_t k = 0; k < states.size(); ++k) text[k] = state_text(states[k], model);
        texts.push_back(std::move(text));
    }
    return texts;
}

// Mutations on the sample's genealogy, its tips kept at the sites hit in
// simulatedTips.
void place_at_hit_sites(PopGenetics& p, double theta, int sites, Mut_Type const& model, double a, double rate,
                        double share, double ts)
{
    TNode::node_count = 0;
    TNode::_tot_mut = 0;
    prepare_site_rates(sites, a, rate, share);
    p.simNumMutations = p.tree.add_mutations_at_hit_sites(theta, sites, model, a, ts, p.simulatedTips);
}

}  // namespace

int PopGenetics::simulate_sample(double const& theta, int const& sites, Mut_Type const& model, double const& a,
                                 double const& rate, double const& share, double const& ts)
{
    draw_genealogy(*this);
    place_at_hit_sites(*this, theta, sites, model, a, rate, share, ts);
    return 1;
}

int PopGenetics::simulate_sample_exp(double const& theta, int const& sites, Mut_Type const& model,
                                     double const& a, double const& rate, double const& share, double const& ts,
                                     double const& T, double const& ratio, int const& generations)
{
    draw_genealogy(*this);
    tree.bottleneck(T, ratio);
    tree.scale_to_num_generations(static_cast<std::int64_t>(generations));
    place_at_hit_sites(*this, theta, sites, model, a, rate, share, ts);
    return 1;
}

int PopGenetics::simulate_range_exp(double const& theta, int const& sites, Mut_Type const& model,
                                    double const& a, double const& rate, double const& share, double const& ts,
                                    double const& T, double const& M, int const& generations)
{
    prepare_genealogy(*this);
    tree.build_tree_range_exp(T, M);
    tree.scale_to_num_generations(static_cast<std::int64_t>(generations));
    place_at_hit_sites(*this, theta, sites, model, a, rate, share, ts);
    return 1;
}

std::int64_t& PopGenetics::sprinkle_mutations(double const& theta, int const& sites, Mut_Type const& model,
                                              double const& a, double const& rate, double const& share,
                                              double const& ts)
{
    simNumMutations = 0;
    if (TNode::hits.count() > 0) {
        if (TNode::hits.count() != sites) {
            E.error(WARNING, "PopGenetics::sprinkle_mutations()", hits_bad_size);
            return simNumMutations;
        }
        for (long i = 0; i < TNode::hits.count(); ++i) TNode::hits[i] = 0;
    } else {
        for (int i = 0; i < sites; ++i) TNode::hits.Add(0);
    }
    prepare_site_rates(sites, a, rate, share);
    TNode* const root = tree.root();
    if (!root) return simNumMutations;
    long seed = 1;
    simNumMutations = root->add_mutations(theta, seed, 0, sites, model, a, ts);
    return simNumMutations;
}

int PopGenetics::read_simulated_sample(HitSites const& tips, Haplo_DB& list, Mut_Type const& model)
{
    if (tips.num_sites == 0) return 1;
    std::vector<std::string> texts;
    try {
        texts = tip_texts(tips, model);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TTree::print_sequences()", not_enough_memory);
        return 0;
    }
    int const n = static_cast<int>(texts.size());
    numDistinctHaplotypes = 0;
    sampleSize = n;
    if (model.model != Mut_Type::BINARY && model.model != Mut_Type::DNA) {
        if (n == 0) return 1;
        E.error(ERROR, "PopGenetics::read_simulated sample()", error_reading_haplotypes);
        return 0;
    }
    // The first tip of each group of equal sequences gives the group's
    // haplotype, named after its number (from 1); the groups are found in
    // one pass over the tips.
    std::unordered_map<std::string_view, PHaploDef*> groups;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto const [group, first] = groups.try_emplace(texts[i], nullptr);
        if (!first) {
            ++group->second->count;
            continue;
        }
        ++numDistinctHaplotypes;
        auto def = std::make_unique<HaploDef>();
        def->id = std::to_string(i + 1).c_str();
        def->content = whole_text(texts[i]);
        HaploDef* const kept = def.release();
        if (!list.haplotypes.Add(kept)) return 0;
        group->second = new PHaploDef{kept, 1};
        haplotypeEntries.Add(group->second);
    }
    numEntries = static_cast<int>(haplotypeEntries.count());
    return 1;
}
