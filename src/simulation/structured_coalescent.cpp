// Genealogies of samples from subdivided populations: the finite island
// model, the hierarchical (groups of demes) island model, and the range
// expansion of one sampled deme.
//
// The structured builds follow the lineages deme by deme. Every deme keeps
// its lineages at the front of its list, its coalescence weight k(k-1)/2 and
// its presence in `occupied`; the totals of the coalescence and migration
// rates are updated incrementally, so an event costs a walk over the
// occupied demes and no allocation (the outlier scan builds one genealogy per
// simulated locus, tens of thousands per run).
#include <algorithm>
#include <cmath>
#include <numeric>

#include "foundation/errors.h"
#include "project/population.h"
#include "project/samples.h"
#include "project/structure.h"
#include "simulation/genealogy.h"

namespace {

double pair_count(int k)
{
    return 0.5 * static_cast<double>(k) * static_cast<double>(k - 1);
}

// Waiting time of an exponential event of total rate R.
double waiting_time(double R, Ran3Generator& gen)
{
    return -std::log(1.0 - gen.next()) / R;
}

void unable_to_build()
{
    if (_AOS_) *_AOS_ << "\tTTree::build_tree_struct_pop(): unable to build Tree\n";
}

}  // namespace

void TTree::createDemes(migrationModel model, int const& n)
{
    if (n == 0) return;
    deme_lists.clear();
    switch (model) {
    case ISLAND_MODEL:
        num_demes = n;
        break;
    case SQUARE_OF_DEMES:
        num_demes = static_cast<double>(n) * n;
        break;
    default:
        num_demes = 0;
        return;
    }
    std::size_t const D = num_demes > 0 ? static_cast<std::size_t>(num_demes) : 0;
    deme_lists.assign(D, {});
    for (auto& list : deme_lists) list.reserve(11);
    deme_lineages.assign(D, 0);
    occupied.assign(D, 0);
    coal_weight.assign(D, 0.0);
    num_occupied = 0;
}

void TTree::createDemes(migrationModel model, int d, int g)
{
    (void)model;
    demes_per_group = d;
    if (d == 0) return;
    deme_lists.clear();
    deme_lineages.clear();
    occupied.clear();
    coal_weight.clear();
    group_demes.clear();
    num_occupied = 0;
    num_demes = static_cast<double>(d) * g;
    if (d < 0 || g <= 0) {
        num_demes = 0;
        return;
    }
    createDemes(ISLAND_MODEL, static_cast<int>(num_demes));
    group_demes.assign(static_cast<std::size_t>(g), std::vector<int>(static_cast<std::size_t>(d)));
    for (int k = 0; k < g; ++k)
        for (int j = 0; j < d; ++j) group_demes[k][j] = k * d + j;
}

namespace {

// The next s tips, starting at *next_tip, go into deme `deme`.
void place_in_deme(TTree& tree, int deme, int s, int& next_tip)
{
    auto& list = tree.deme_lists[deme];
    for (int i = 0; i < s; ++i) list.push_back(&tree.nodes[next_tip++]);
    tree.deme_lineages[deme] = s;
    // A deme that receives no gene copy does not count as occupied, so that
    // a migrant arriving there later does not list it twice.
    if (s > 0) tree.occupied[tree.num_occupied++] = deme;
    tree.coal_weight[deme] = tree.deme_size != 0.0 ? pair_count(s) : 0.0;
    tree.total_coal += tree.coal_weight[deme];
}

int truncated_size(Population const* sample)
{
    return sample ? static_cast<int>(sample->sampleSize) : 0;
}

}  // namespace

bool TTree::createInitialNodes(Samples const& samples, Ran3Generator& gen)
{
    int const S = static_cast<int>(samples.count());
    Population* const* const members = samples.Populations.items();
    num_sampled = S;
    if (!(num_demes > 0)) num_demes = 0;
    if (S > num_demes) num_demes = S + 20;
    // Arrays made for another deme count (a build with more samples than the
    // first one) are made anew rather than indexed beyond their end.
    if (deme_lists.size() != static_cast<std::size_t>(num_demes)) createDemes(ISLAND_MODEL, static_cast<int>(num_demes));
    num_occupied = 0;

    int n = 0;
    for (int k = 0; k < S; ++k) n += truncated_size(members[k]);
    if (!allocate_tree(n)) return false;
    total_coal = 0.0;

    int const D = static_cast<int>(deme_lists.size());
    std::vector<int> free_demes(static_cast<std::size_t>(D));
    std::iota(free_demes.begin(), free_demes.end(), 0);
    int next_tip = 0;
    for (int k = 0; k < S; ++k) {
        int const pos = static_cast<int>(gen.next() * (D - k));
        place_in_deme(*this, free_demes[pos], truncated_size(members[k]), next_tip);
        free_demes[pos] = free_demes[D - 1 - k];
    }
    return true;
}

bool TTree::createInitialNodes(Structure const& structure, int d, int g, Ran3Generator& gen)
{
    int w = 0;
    for (auto const& group : structure.Groups) w += group ? static_cast<int>(group->count()) : 0;
    num_sampled = w;
    demes_per_group = d;
    num_demes = w > d * g ? w + 20 : d * g;

    // Every structure group must find its own simulated group, and every
    // population of a group its own deme in it.
    if (d <= 0 || g <= 0 || structure.Groups.size() > static_cast<std::size_t>(g)) return false;
    for (auto const& group : structure.Groups)
        if (group && group->count() > d) return false;

    if (group_demes.size() != static_cast<std::size_t>(g) || group_demes[0].size() != static_cast<std::size_t>(d) ||
        deme_lists.size() != static_cast<std::size_t>(d) * g)
        createDemes(ISLAND_MODEL, d, g);
    num_demes = static_cast<double>(d) * g;
    num_occupied = 0;

    int n = 0;
    for (auto const& group : structure.Groups)
        if (group)
            for (long j = 0; j < group->count(); ++j) n += truncated_size(group->items()[j]);
    if (!allocate_tree(n)) return false;
    total_coal = 0.0;

    std::vector<int> positions(static_cast<std::size_t>(d));
    int next_tip = 0;
    for (std::size_t i = 0; i < structure.Groups.size(); ++i) {
        auto const& group = structure.Groups[i];
        if (!group) continue;
        std::iota(positions.begin(), positions.end(), 0);
        for (int j = 0; j < group->count(); ++j) {
            int const pos = static_cast<int>(gen.next() * (d - j));
            place_in_deme(*this, group_demes[i][positions[pos]], truncated_size(group->items()[j]), next_tip);
            positions[pos] = positions[d - 1 - j];
        }
    }
    return true;
}

void TTree::coalesceWithinAPop(double const& t, Ran3Generator& gen)
{
    double const target = gen.next() * total_coal;
    int deme = -1;
    double sum = 0.0;
    for (int i = 0; i < num_occupied; ++i) {
        int const candidate = occupied[i];
        sum += coal_weight[candidate];
        if (deme_lineages[candidate] < 2) continue;
        deme = candidate;   // the last deme able to coalesce, should rounding leave the sum short
        if (sum >= target) break;
    }
    if (deme < 0) return;

    int const k = deme_lineages[deme];
    auto& L = deme_lists[deme];
    TNode* parent = &nodes[2 * num_tips - num_lineages];
    parent->time = t;

    int const first = static_cast<int>(gen.next() * k);
    L[first]->ancestor = parent;
    parent->left = L[first];
    L[first] = L[k - 1];
    int const second = static_cast<int>(gen.next() * (k - 1));
    L[second]->ancestor = parent;
    parent->right = L[second];
    L[second] = parent;

    --num_lineages;
    deme_lineages[deme] = k - 1;
    double const weight = pair_count(k - 1);
    total_coal += weight - coal_weight[deme];
    coal_weight[deme] = weight;
    total_mig = num_lineages * mig_rate * deme_size;
}

namespace {

// Takes the r-th lineage (counting deme by deme over `occupied`) out of its
// deme; returns the deme it left and the lineage in `migrant`.
int take_lineage(TTree& tree, int r, TNode*& migrant)
{
    int before = 0;
    for (int i = 0; i < tree.num_occupied; ++i) {
        int const deme = tree.occupied[i];
        int const k = tree.deme_lineages[deme];
        if (before + k > r) {
            auto& list = tree.deme_lists[deme];
            migrant = list[r - before];
            list[r - before] = list[k - 1];
            tree.deme_lineages[deme] = k - 1;
            if (k - 1 == 0) {
                tree.occupied[i] = tree.occupied[tree.num_occupied - 1];
                --tree.num_occupied;
            }
            return deme;
        }
        before += k;
    }
    migrant = nullptr;
    return -1;
}

// Puts the migrant into deme dest and updates both demes' weights.
void settle_lineage(TTree& tree, int source, int dest, TNode* migrant)
{
    auto& list = tree.deme_lists[dest];
    int const k = tree.deme_lineages[dest];
    if (static_cast<std::size_t>(k) < list.size())
        list[k] = migrant;
    else
        list.push_back(migrant);
    tree.deme_lineages[dest] = k + 1;
    if (k + 1 == 1) tree.occupied[tree.num_occupied++] = dest;
    for (int deme : {source, dest}) {
        double const weight = pair_count(tree.deme_lineages[deme]);
        tree.total_coal += weight - tree.coal_weight[deme];
        tree.coal_weight[deme] = weight;
    }
}

}  // namespace

void TTree::sendMigrant(Ran3Generator& gen)
{
    TNode* migrant = nullptr;
    int const r = static_cast<int>(gen.next() * num_lineages);
    int const source = take_lineage(*this, r, migrant);
    if (source < 0) return;
    int const D = static_cast<int>(num_demes);
    int dest = source;
    if (D > 1)
        while (dest == source) dest = static_cast<int>(gen.next() * D);
    settle_lineage(*this, source, dest, migrant);
}

void TTree::sendMigrant2Levels(int d, int g, double m1, double m2, Ran3Generator& gen)
{
    if (m1 + m2 == 0.0) return;
    double const kind = gen.next();
    TNode* migrant = nullptr;
    int const r = static_cast<int>(gen.next() * num_lineages);
    int const source = take_lineage(*this, r, migrant);
    if (source < 0) return;
    int const source_group = source / d;
    int dest = source;
    if (kind >= m1 / (m1 + m2)) {
        int group = source_group;
        if (g > 1)
            while (group == source_group) group = static_cast<int>(gen.next() * g);
        dest = group_demes[group][static_cast<int>(gen.next() * d)];
    } else {
        int j = source % d;
        if (d > 1)
            while (j == source % d) j = static_cast<int>(gen.next() * d);
        dest = group_demes[source_group][j];
    }
    settle_lineage(*this, source, dest, migrant);
}

namespace {

// Coalescences and migrations until one lineage is left. false when the
// remaining lineages can neither coalesce nor migrate (the genealogy would
// never be complete).
template <typename Migrate>
bool run_structured_events(TTree& tree, Ran3Generator& gen, Migrate migrate)
{
    double t = 0.0;
    double R = tree.total_coal + tree.total_mig;
    while (tree.num_lineages > 1) {
        if (!(R > 0.0)) return false;
        t += waiting_time(R, gen);
        if (tree.total_coal > gen.next() * R)
            tree.coalesceWithinAPop(t, gen);
        else
            migrate();
        R = tree.total_coal + tree.total_mig;
    }
    return true;
}

void reset_counters()
{
    TNode::node_count = 0;
    TNode::_tot_mut = 0;
    TNode::hits.set_count(0);
}

}  // namespace

bool TTree::build_tree_struct_pop(Samples const& samples, double const& theta, double const& F,
                                  int num_demes_wanted, Ran3Generator& gen)
{
    (void)theta;
    deme_size = 1000;
    num_demes = num_demes_wanted;
    reset_counters();
    // F outside ]0, 1] gives a negative migration rate, under which no
    // genealogy exists.
    if (!createInitialNodes(samples, gen) || !(num_demes > 0) || !(F > 0.0 && F <= 1.0)) {
        unable_to_build();
        return false;
    }
    double const m = (1.0 / F - 1.0) * (num_demes - 1.0) / (num_demes * 2.0 * deme_size);
    mig_rate = m;
    total_mig = m * num_tips * deme_size;
    if (!run_structured_events(*this, gen, [&] { sendMigrant(gen); })) {
        unable_to_build();
        return false;
    }
    return true;
}

int TTree::build_tree_struct_pop(Samples const& samples, Structure const& structure, double const& theta,
                                 double const& FST, double const& FCT, int d, int g, Ran3Generator& gen)
{
    (void)samples;
    (void)theta;
    deme_size = 1000;
    reset_counters();
    if (!createInitialNodes(structure, d, g, gen)) return 0;
    num_groups = g;

    double m1 = 0.0;
    double m2 = 0.0;
    if (FCT != 1.0) {
        double const FSC = 1.0 - (1.0 - FST) / (1.0 - FCT);
        m1 = FSC == 0.0 || d == 0 ? 0.0 : (1.0 / FSC - 1.0) * (d - 1.0) / (2.0 * d * deme_size);
        // With no between-group level (FCT = 0, one group or one deme per
        // group) the rate is left at 0, which the range check refuses.
        if (FCT != 0.0 && g != 0 && d != 1) m2 = FSC * (1.0 - FCT) * (g - 1.0) * m1 / (FCT * g * (d - 1.0));
    }
    mig_rate = m1 + m2;
    if (!(m1 > 0.0 && m1 < 1.0 && m2 > 0.0 && m2 < 1.0)) return 0;

    total_mig = (m1 + m2) * num_tips * deme_size;
    if (!run_structured_events(*this, gen, [&] { sendMigrant2Levels(d, g, m1, m2, gen); })) return 0;
    return 1;
}

void TTree::cleanDemes()
{
    num_occupied = 0;
    int const D = std::min(static_cast<int>(num_demes), static_cast<int>(deme_lists.size()));
    for (int i = 0; i < D; ++i) {
        deme_lineages[i] = 0;
        occupied[i] = -1;
        coal_weight[i] = 0.0;
        deme_lists[i].clear();
    }
    total_coal = 0.0;
}

int TTree::build_tree_range_exp(double const& T, double const& M, Ran3Generator& gen)
{
    int const n = num_tips;
    if (n <= 1 || !nodes) return 1;
    TListNode active_list(n, nodes.get());
    if (active_list.size == 0) return 1;
    nodes[2 * n - 2].ancestor = nullptr;
    TNode** A = active_list.list.get();
    std::vector<TNode*> B;
    B.reserve(static_cast<std::size_t>(n));
    int h = n;
    int k = 0;
    double t = 0.0;

    // Joins two random active lineages into node n + k at time t.
    auto coalesce = [&] {
        TNode* parent = &nodes[n + k];
        parent->time = t;
        int const first = static_cast<int>(gen.next() * h);
        A[first]->ancestor = parent;
        parent->left = A[first];
        A[first] = A[h - 1];
        int const second = static_cast<int>(gen.next() * (h - 1));
        A[second]->ancestor = parent;
        parent->right = A[second];
        A[second] = parent;
        ++k;
        --h;
    };

    while (h + static_cast<int>(B.size()) > 1) {
        if (t >= T) {
            t += waiting_time(pair_count(h), gen);
            coalesce();
            continue;
        }
        double const candidate = h > 0 ? t + waiting_time((M + (h - 1) / 2.0) * h, gen) : T;
        if (candidate < T) {
            t = candidate;
            if (gen.next() < 2.0 * M / ((h - 1) + 2.0 * M)) {
                int const pos = static_cast<int>(gen.next() * h);
                B.push_back(A[pos]);
                A[pos] = A[h - 1];
                --h;
            } else {
                coalesce();
            }
        } else {
            t = T;
            for (TNode* emigrant : B) A[h++] = emigrant;
            B.clear();
        }
    }
    return 1;
}
