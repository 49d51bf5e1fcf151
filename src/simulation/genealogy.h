// TTree and TNode: the coalescent genealogies behind every simulated sample.
//
// A TTree holds the 2n - 1 nodes of a genealogy of n sampled gene copies:
// tips at indices 0 .. n-1, internal nodes at n .. 2n-2 in the order of
// their coalescence (youngest first), so the root is always node 2n-2. The
// node array is allocated once per sample size (allocate_tree) and rebuilt
// in place for every simulated replicate (build_tree, then optionally a
// sudden change of size and a scaling to generations). Times are in
// coalescent units: two lineages coalesce after a mean time of 1.
//
// Mutations are then placed along the branches (TNode::add_mutations: a
// Poisson number per branch under one of the Mut_Type models, or a single
// mutation on one branch chosen by its length), and compute_hapl_freq groups
// identical tip sequences into haplotypes. A simulation that needs the tips
// at the sites hit alone (the samples of long sequences of the neutrality
// tests and of the mismatch fits' bootstraps) places them with
// TTree::add_mutations_at_hit_sites, which takes the same
// draws without building a sequence per node.
//
// The simulator keeps process-wide state on the classes (node and mutation
// counters, the per-site hit counters, the site-rate table, the candidate
// branches of a single mutation and their weights); it is built before main
// and lives until the process ends, so only one genealogy is simulated and
// mutated at a time. Every draw comes from one generator, the global ran3
// stream unless a caller (a test) hands in its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/gamma_rates.h"
#include "foundation/pointer_array.h"
#include "foundation/random.h"
#include "foundation/value_array.h"

class MutationSites;
class Samples;
class Structure;

// The sequence of a node: one state per site.
class myVectInt {
public:
    // size states, not initialised. Reports MEMORY when they cannot be had.
    explicit myVectInt(int const& size);
    myVectInt(myVectInt const& other);
    // Takes the other's length (reallocating when it differs) and its states.
    myVectInt& operator=(myVectInt const& other);

    int32_t& operator[](int i) { return data[i]; }
    int32_t const& operator[](int i) const { return data[i]; }
    bool operator==(myVectInt const& other) const;

    std::unique_ptr<int32_t[]> data;
    int32_t size = 0;
};

// The states of the tips of a mutated genealogy at the sites its mutations
// hit; every other site holds the root's state at every tip.
struct HitSites {
    int num_sites = 0;                          // the sites of the sequences
    std::vector<int> sites;                     // ascending
    std::vector<std::vector<int32_t>> tips;     // tips[i][k]: the state of tip i at sites[k]
};

// The mutation model of a simulation.
struct Mut_Type {
    enum Model {
        STEPWISE = 0,   // microsatellite: each hit adds -1 or +1
        BINARY = 1,     // RFLP: each hit flips 0 <-> 1
        DNA = 2,        // nucleotides 0..3: transitions 0<->1, 2<->3, else a transversion
        NEW_STATE = 3   // standard data: each hit gives the site a state never seen before
    };
    Model model = STEPWISE;
};

class TNode {
public:
    TNode();
    ~TNode() = default;
    TNode(TNode const&) = delete;
    TNode& operator=(TNode const&) = delete;

    // Places m Poisson-distributed mutations on the branch above this node
    // (form A): sets this node's sequence from its ancestor's (or, at the
    // root, from the model's starting states), mutates it m times, then draws
    // and places the mutations of the left and then the right subtree.
    // mut_rate is per unit of branch length; gamma_a chooses the site rule
    // (|a| < 1e-7: sites 0, 1, 2, ... for the first s mutations of the
    // genealogy, then uniform; otherwise by TNode::mut_rates). Returns the
    // number of mutations placed strictly below this node; 0 when the node's
    // sequence cannot be allocated (its subtree is then left unmutated).
    int64_t add_mutations(double const& mut_rate, long& state, int const& m, int const& num_sites,
                          Mut_Type const& model, double const& gamma_a, double const& trans_prob,
                          Ran3Generator& gen = global_ran3());

    // Form B, used by the sample collection's simulations: every mutation
    // falls on a uniformly drawn site. The bound option and the multi-step
    // size are accepted for the callers' sake and have no effect.
    int64_t add_mutations(double const& mut_rate, long& state, int const& m, int const& num_sites,
                          Mut_Type const& model, double const& gamma_a, double const& trans_prob,
                          int bound_option, double multi_step, Ran3Generator& gen = global_ran3());

    // Fills left_desc, right_desc and num_desc below and at this node;
    // returns the number of tips at or below it (1 for a tip).
    int count_desc();

    // Single-mutation placement from this node down: this node and its
    // subtree take state at `site`, except the mutated node M and its
    // subtree, which take 1; nodes visited after M take `after`.
    int new_Add_SNP_Mutation(int const& site, TNode*& mutated, int state, int after);

    double time = 0.0;
    TNode* left = nullptr;
    TNode* right = nullptr;
    TNode* ancestor = nullptr;
    int32_t num_desc = 0;
    int32_t left_desc = 0;
    int32_t right_desc = 0;
    std::unique_ptr<myVectInt> seq;
    int32_t num_sites = 0;
    int64_t num_mut = 0;
    int32_t node_id = 0;
    bool distinct = true;
    int32_t copies = 1;

    // Nodes constructed since the last reset (the simulation drivers reset
    // it before each genealogy).
    static int32_t node_count;
    // Mutations placed since the last reset.
    static int64_t _tot_mut;
    // Mutations that hit each site since the counters were last zeroed; its
    // count must equal the number of sites while mutations are placed.
    static MY_TArrayAsVector<int64_t> hits;
    // Relative mutation rate of every site (summing to 1).
    static GammaRates mut_rates;

    // Creates seq with s states when there is none; false when it cannot.
    bool ensure_sequence(int s);

private:
    friend class TTree;   // places mutations at the sites hit alone

    // The shared body of every form, over node states held by `States`
    // (whole sequences, or the states at the sites hit), the sites of the
    // mutations chosen by the form's rule in `sites`.
    template <class States>
    int64_t place_mutations(States& states, MutationSites const& sites, double mut_rate, int m, int num_sites,
                            Mut_Type const& model, double trans_prob, Ran3Generator& gen);
};

// The lineages still present while a genealogy is built.
class TListNode {
public:
    // n slots, slot i pointing at tips[i], each tip reset (time 0, no
    // descendants). With no tips the list stays empty.
    TListNode(int n, TNode* tips);

    int32_t size = 0;
    std::unique_ptr<TNode*[]> list;
};

// Deme layout of the structured builds: n demes (island model) or n x n.
enum migrationModel { ISLAND_MODEL = 0, SQUARE_OF_DEMES = 1 };

class TTree {
public:
    TTree();
    ~TTree() = default;
    TTree(TTree const&) = delete;
    TTree& operator=(TTree const&) = delete;

    // Room for a genealogy of n tips (2n - 1 fresh nodes, replacing the old
    // ones). Returns 1, or 0 when the nodes cannot be allocated (the tree is
    // then left with no nodes). n of 0 leaves no nodes and returns 1; a
    // negative n is refused with 0.
    [[nodiscard]] int allocate_tree(int const& n);

    // Draws a standard coalescent genealogy on the allocated tips. Returns 1.
    int build_tree(Ran3Generator& gen = global_ran3());

    // Sudden change of population size at time T: every internal node older
    // than T moves to (time - T) * factor + T. Returns 1.
    int bottleneck(double T, double factor);

    // Multiplies every internal node time by N. Returns 1.
    int scale_to_num_generations(int64_t const& N);

    // Collects, in preorder from `start`, the nodes whose descendant
    // frequency num_desc / num_tips reaches min_freq, with the length of the
    // branch above each as its weight (0 for the root), adding the weights
    // to total. Tips count as frequency 0.
    void getListofMatchingNodesNoRec(TNode* start, MY_TIArrayAsVector<TNode>& candidates,
                                     MY_TArrayAsVector<double>& weights, double& total,
                                     double const& min_freq);

    // Chooses the branch of a single mutation with probability proportional
    // to its length among the candidates (built on the first call of a
    // genealogy, reused while matchingNodes is not empty). Null when there is
    // no candidate or the draw falls beyond the summed weights.
    TNode* getRootNodeForMutation(int unused, double const& min_freq, Ran3Generator& gen = global_ran3());

    // Places mutations from the root as TNode::add_mutations (form A) does,
    // with the same draws in the same order, but keeps no node sequence:
    // only the states of the tips at the sites the mutations hit go to
    // `hit`. Beyond the one draw a site of the DNA model's root states and
    // one sum a site of the site rates (gamma_a not 0), time and memory
    // grow linearly with the mutations, not with the sites: one look-up a
    // mutation, and a tip one entry per mutation of its lineage. Returns
    // the number of mutations placed (0 without a genealogy).
    int64_t add_mutations_at_hit_sites(double mut_rate, int num_sites, Mut_Type const& model, double gamma_a,
                                       double trans_prob, HitSites& hit, Ran3Generator& gen = global_ran3());

    // Marks the first tip of every group of identical sequences distinct and
    // gives it the group's size in copies; the other tips lose distinct.
    int compute_hapl_freq() { return compute_hapl_freq(0, num_tips); }
    int compute_hapl_freq(int first, int n);

    // The root node (node 2n - 2), or null when no nodes are allocated.
    TNode* root() { return num_tips > 0 && nodes ? &nodes[2 * num_tips - 2] : nullptr; }

    // Checks the links and times of a built genealogy: every internal node
    // has two descendants pointing back to it and is not younger than them,
    // internal times never decrease with the index, tips are at 0 with no
    // descendants, and every node but the root has an ancestor. Tests call
    // it after each operation.
    bool verify() const;

    // ---- Structured coalescent and range expansion (structured_coalescent.cpp)
    //
    // Samples taken from subdivided populations: each sample sits in its own
    // deme of N = deme_size gene copies; in units of N generations two
    // lineages of one deme coalesce at rate 1 and a lineage migrates at rate
    // mig_rate * N. The deme arrays are made by the first structured build of
    // a tree and reused; cleanDemes must empty them after every build.

    // n demes for the island model (n * n for the square layout; no demes
    // for any other model). n of 0 does nothing.
    void createDemes(migrationModel model, int const& n);
    // g groups of d demes: group k holds demes k*d .. k*d+d-1. The model is
    // not consulted; d of 0 does nothing.
    void createDemes(migrationModel model, int d, int g);
    // Allocates one tip per gene copy of the samples and puts each sample in
    // its own randomly drawn deme. false when the nodes cannot be allocated.
    [[nodiscard]] bool createInitialNodes(Samples const& samples, Ran3Generator& gen = global_ran3());
    // The same for the populations of a structure: those of group i go to
    // randomly drawn distinct demes of simulated group i. false when the
    // nodes cannot be allocated or the structure does not fit into g groups
    // of d demes.
    [[nodiscard]] bool createInitialNodes(Structure const& structure, int d, int g,
                                          Ran3Generator& gen = global_ran3());
    // Joins two lineages of a deme chosen by its coalescence weight; the new
    // node gets time t.
    void coalesceWithinAPop(double const& t, Ran3Generator& gen = global_ran3());
    // Moves a random lineage to another random deme (finite island model).
    void sendMigrant(Ran3Generator& gen = global_ran3());
    // Moves a random lineage to another deme of its group (probability
    // m1 / (m1 + m2)) or to a deme of another group (hierarchical model).
    void sendMigrant2Levels(int d, int g, double m1, double m2, Ran3Generator& gen = global_ran3());
    // Finite island model of `num_demes` demes with the migration rate that
    // gives the target F. theta is not used. false (with a log line) when no
    // genealogy can be built: no demes, F outside ]0, 1], or lineages left in
    // demes that can neither coalesce nor migrate.
    [[nodiscard]] bool build_tree_struct_pop(Samples const& samples, double const& theta, double const& F,
                                             int num_demes_wanted, Ran3Generator& gen = global_ran3());
    // Hierarchical island model of g groups of d demes, with the within- and
    // between-group migration rates that give the target FST and FCT.
    // samples and theta are not used. 1 built; 0 when a rate falls outside
    // ]0, 1[ or the structure does not fit (no message: the caller reports).
    [[nodiscard]] int build_tree_struct_pop(Samples const& samples, Structure const& structure,
                                            double const& theta, double const& FST, double const& FCT, int d,
                                            int g, Ran3Generator& gen = global_ran3());
    // Empties every deme (keeping the arrays) for the next build.
    void cleanDemes();
    // Range expansion at time T (coalescent units, going back) of a deme
    // with migration parameter M: before T each active lineage emigrates at
    // rate M and takes no part until T, when all lineages meet again in one
    // population. Returns 1.
    int build_tree_range_exp(double const& T, double const& M, Ran3Generator& gen = global_ran3());

    int32_t num_tips = 0;
    std::unique_ptr<TNode[]> nodes;
    int32_t num_lineages = 0;

    double num_demes = 0.0;     // number of demes (an integer value)
    double num_sampled = 0.0;   // samples placed into demes
    double deme_size = 0.0;     // N, gene copies of a deme
    double mig_rate = 0.0;      // per lineage per generation
    double total_coal = 0.0;    // sum of coal_weight
    double total_mig = 0.0;     // num_lineages * mig_rate * deme_size
    std::vector<int> deme_lineages;                // lineages in each deme
    std::vector<int> occupied;                     // demes holding a lineage, first num_occupied entries
    int num_occupied = 0;
    std::vector<std::vector<TNode*>> deme_lists;   // first deme_lineages[d] entries of list d are its lineages
    std::vector<double> coal_weight;               // k(k-1)/2 for a deme of k lineages
    int num_groups = 1;
    int demes_per_group = 0;
    std::vector<std::vector<int>> group_demes;     // deme indices of each group

    // Candidate branches of a single mutation and the weight of each.
    static MY_TIArrayAsVector<TNode> matchingNodes;
    static MY_TArrayAsVector<double> nodeWeights;
};
