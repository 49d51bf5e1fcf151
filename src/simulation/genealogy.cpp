#include "simulation/genealogy.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/errors.h"

namespace {

constexpr int no_memory = 0;   // message "not enough memory"

}  // namespace

// ---------------------------------------------------------------- myVectInt

myVectInt::myVectInt(int const& n)
{
    if (n <= 0) return;
    try {
        data.reset(new int32_t[static_cast<std::size_t>(n)]);
        size = n;
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "myIntVect::myIntVect(const int& size) {", no_memory);
    }
}

myVectInt::myVectInt(myVectInt const& other) : myVectInt(other.size)
{
    if (size > 0) std::memcpy(data.get(), other.data.get(), sizeof(int32_t) * static_cast<std::size_t>(size));
}

myVectInt& myVectInt::operator=(myVectInt const& other)
{
    if (this == &other) return *this;
    if (size != other.size) {
        data.reset();
        size = 0;
        if (other.size > 0) {
            try {
                data.reset(new int32_t[static_cast<std::size_t>(other.size)]);
            } catch (std::bad_alloc const&) {
                E.error(MEMORY, "myVectInt& myVectInt::operator=()", no_memory);
                return *this;
            }
        }
        size = other.size;
    }
    if (size > 0) std::memcpy(data.get(), other.data.get(), sizeof(int32_t) * static_cast<std::size_t>(size));
    return *this;
}

bool myVectInt::operator==(myVectInt const& other) const
{
    return size == other.size &&
           (size == 0 || std::memcmp(data.get(), other.data.get(), sizeof(int32_t) * static_cast<std::size_t>(size)) == 0);
}

// -------------------------------------------------------------------- TNode

int32_t TNode::node_count = 0;
int64_t TNode::_tot_mut = 0;
MY_TArrayAsVector<int64_t> TNode::hits(0, 100);
GammaRates TNode::mut_rates;

TNode::TNode() : node_id(++node_count) {}

int TNode::count_desc()
{
    left_desc = right_desc = 0;
    if (left) left_desc = left->count_desc();
    if (right) right_desc = right->count_desc();
    if (!left && !right) return 1;
    num_desc = left_desc + right_desc;
    return num_desc;
}

int TNode::new_Add_SNP_Mutation(int const& site, TNode*& mutated, int state, int after)
{
    if (!ensure_sequence(1)) return 0;
    num_sites = 1;
    (*seq)[site] = state;
    if (!left || !right) return 1;
    for (TNode* child : {left, right}) {
        if (child == mutated) {
            child->new_Add_SNP_Mutation(site, mutated, 1, after);
            state = after;
        } else {
            child->new_Add_SNP_Mutation(site, mutated, state, after);
        }
    }
    return 1;
}

bool TNode::ensure_sequence(int s)
{
    if (seq) return true;
    try {
        seq = std::make_unique<myVectInt>(s);
    } catch (std::bad_alloc const&) {
        seq.reset();
    }
    if (!seq || (s > 0 && !seq->data)) {
        seq.reset();
        num_sites = 0;
        return false;
    }
    return true;
}

namespace {

// The root's state at every site: a draw of 0 to 3 for the DNA model, 0
// for the others. The draws of the plain generator are taken inline (a
// sequence of a million sites takes a million of them); a substituted
// stream goes through its draw.
template <class Assign>
void draw_root_states(int s, Mut_Type const& model, Ran3Generator& gen, Assign assign)
{
    bool const dna = model.model == Mut_Type::DNA;
    bool const plain = typeid(gen) == typeid(Ran3Generator);
    for (int i = 0; i < s; ++i)
        assign(i, dna ? static_cast<int32_t>(4.0 * (plain ? gen.next_inline() : gen.next())) : 0);
}

// Node states held as whole sequences (TNode::seq), the hit counters in
// TNode::hits.
class WholeSequences {
public:
    // Gives the node its ancestor's sequence, or the root's states; false
    // when the sequence cannot be had.
    bool start(TNode& node, int s, Mut_Type const& model, Ran3Generator& gen)
    {
        if (!node.ensure_sequence(s)) return false;
        myVectInt& states = *node.seq;
        if (node.ancestor && node.ancestor->seq)
            states = *node.ancestor->seq;
        else
            draw_root_states(states.size, model, gen, [&states](int i, int32_t x) { states[i] = x; });
        return true;
    }
    int32_t& at(TNode& node, int site) { return (*node.seq)[site]; }
    // Site counters: callers size them to the site count; a site beyond
    // them is still mutated, only not counted.
    int64_t hit(int site) { return site < TNode::hits.count() ? ++TNode::hits[site] : 1; }
};

// Node states held at the sites hit alone: each node keeps its states
// where they may differ from the root's (the sites hit on its lineage),
// the root's states are kept one byte a site, the hit counters one entry a
// site hit.
class HitSiteStates {
public:
    HitSiteStates(TNode const* nodes, int num_nodes) : nodes_(nodes), changed_(static_cast<std::size_t>(num_nodes)) {}

    bool start(TNode& node, int s, Mut_Type const& model, Ran3Generator& gen)
    {
        Changes& own = changed_[index(node)];
        if (node.ancestor) {
            own = changed_[index(*node.ancestor)];
            return true;
        }
        own.clear();
        root_.assign(static_cast<std::size_t>(s), 0);
        draw_root_states(s, model, gen,
                         [this](int i, int32_t x) { root_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x); });
        return true;
    }
    int32_t& at(TNode& node, int site)
    {
        Changes& own = changed_[index(node)];
        for (auto& change : own)
            if (change.first == site) return change.second;
        own.emplace_back(site, root_state(site));
        return own.back().second;
    }
    int64_t hit(int site) { return ++hits_[site]; }

    // The states of the first n nodes (the tips) at every site hit.
    void read_tips(int n, HitSites& hit) const
    {
        hit.sites.clear();
        for (auto const& counted : hits_) hit.sites.push_back(counted.first);
        std::sort(hit.sites.begin(), hit.sites.end());
        std::vector<int32_t> root_row;
        for (int site : hit.sites) root_row.push_back(root_state(site));
        hit.tips.assign(static_cast<std::size_t>(n), root_row);
        for (std::size_t t = 0; t < hit.tips.size(); ++t)
            for (auto const& [site, state] : changed_[t]) {
                auto const column = std::lower_bound(hit.sites.begin(), hit.sites.end(), site) - hit.sites.begin();
                hit.tips[t][static_cast<std::size_t>(column)] = state;
            }
    }

private:
    using Changes = std::vector<std::pair<int, int32_t>>;

    std::size_t index(TNode const& node) const { return static_cast<std::size_t>(&node - nodes_); }
    int32_t root_state(int site) const { return root_.empty() ? 0 : root_[static_cast<std::size_t>(site)]; }

    TNode const* nodes_;
    std::vector<Changes> changed_;
    std::vector<std::uint8_t> root_;
    std::unordered_map<int, int64_t> hits_;
};

}  // namespace

int64_t TNode::add_mutations(double const& mut_rate, long& state, int const& m, int const& num_sites_,
                             Mut_Type const& model, double const& gamma_a, double const& trans_prob,
                             Ran3Generator& gen)
{
    (void)state;
    WholeSequences states;
    return place_mutations(states, mut_rate, m, num_sites_, model, gamma_a, trans_prob, false, gen);
}

int64_t TNode::add_mutations(double const& mut_rate, long& state, int const& m, int const& num_sites_,
                             Mut_Type const& model, double const& gamma_a, double const& trans_prob,
                             int bound_option, double multi_step, Ran3Generator& gen)
{
    (void)state;
    (void)bound_option;
    (void)multi_step;
    WholeSequences states;
    return place_mutations(states, mut_rate, m, num_sites_, model, gamma_a, trans_prob, true, gen);
}

template <class States>
int64_t TNode::place_mutations(States& states, double mut_rate, int m, int s, Mut_Type const& model,
                               double gamma_a, double trans_prob, bool uniform_sites, Ran3Generator& gen)
{
    num_sites = s;
    if (!states.start(*this, s, model, gen)) return 0;

    num_mut = m;
    bool const by_rates = !uniform_sites && std::fabs(gamma_a) >= 1e-7;
    std::vector<double> const& rates = mut_rates.rates;
    for (int k = 0; k < m && s > 0; ++k) {
        int site;
        if (by_rates) {
            double const u = gen.next();
            double sum = 0.0;
            int const rated = static_cast<int>(std::min<std::size_t>(rates.size(), static_cast<std::size_t>(s)));
            site = s - 1;
            for (int i = 0; i < rated; ++i) {
                sum += rates[i];
                if (sum > u) {
                    site = i;
                    break;
                }
            }
        } else if (!uniform_sites && _tot_mut < s) {
            site = static_cast<int>(_tot_mut);
        } else {
            site = static_cast<int>(gen.next() * s);
        }
        int64_t const h = states.hit(site);
        int32_t& x = states.at(*this, site);
        switch (model.model) {
        case Mut_Type::STEPWISE:
            x += gen.next() < 0.5 ? -1 : 1;
            break;
        case Mut_Type::BINARY:
            x = x == 0 ? 1 : 0;
            break;
        case Mut_Type::DNA:
            if (gen.next() < trans_prob) {
                if (x >= 0 && x <= 3) x ^= 1;   // 0<->1, 2<->3
            } else if (x >= 0 && x <= 3) {
                bool const first_half = gen.next() < 0.5;
                x = x <= 1 ? (first_half ? 2 : 3) : (first_half ? 0 : 1);
            }
            break;
        case Mut_Type::NEW_STATE:
            x = static_cast<int32_t>(h);
            break;
        }
        ++_tot_mut;
    }

    int64_t below = 0;
    for (TNode* child : {left, right}) {
        if (!child) continue;
        long local = 1;
        float const mean = static_cast<float>((time - child->time) * mut_rate);
        int const k = static_cast<int>(poidev(mean, &local, gen));
        below += k + child->place_mutations(states, mut_rate, k, s, model, gamma_a, trans_prob, uniform_sites, gen);
    }
    return below;
}

// ---------------------------------------------------------------- TListNode

TListNode::TListNode(int n, TNode* tips)
{
    if (!tips || n <= 0) return;
    try {
        list.reset(new TNode*[static_cast<std::size_t>(n)]);
    } catch (std::bad_alloc const&) {
        E.error(MEMORY, "TListNode::TListNode(const int size, TNode * tree)", no_memory);
        return;
    }
    size = n;
    for (int i = 0; i < n; ++i) {
        tips[i].time = 0.0;
        tips[i].left = tips[i].right = nullptr;
        list[i] = &tips[i];
    }
}

// -------------------------------------------------------------------- TTree

MY_TIArrayAsVector<TNode> TTree::matchingNodes(0, 0);
MY_TArrayAsVector<double> TTree::nodeWeights(0, 0);

TTree::TTree()
{
    matchingNodes.set_owns_elements(false);
}

int TTree::allocate_tree(int const& n)
{
    nodes.reset();
    num_tips = num_lineages = 0;
    if (n < 0) return 0;
    if (n == 0) return 1;
    long const count = 2L * n - 1;
    try {
        nodes.reset(new TNode[static_cast<std::size_t>(count)]);
    } catch (std::bad_alloc const&) {
        nodes.reset();
        return 0;
    }
    num_tips = num_lineages = n;
    return 1;
}

int TTree::build_tree(Ran3Generator& gen)
{
    int const n = num_tips;
    if (n <= 0 || !nodes) return 1;
    TListNode lineages(n, nodes.get());
    nodes[2 * n - 2].ancestor = nullptr;
    if (n <= 1 || lineages.size == 0) return 1;

    double t = 0.0;
    for (int i = n; i >= 2; --i) {
        t += -2.0 * std::log(1.0 - gen.next()) / (static_cast<double>(i) * (i - 1));
        nodes[2 * n - i].time = t;
    }

    TNode** slots = lineages.list.get();
    int k = n - 1;
    for (int j = n; j > 1; --k) {
        TNode* parent = &nodes[2 * n - j];
        int const first = static_cast<int>(gen.next() * j);
        slots[first]->ancestor = parent;
        parent->left = slots[first];
        --j;
        slots[first] = slots[k];
        int const second = static_cast<int>(gen.next() * j);
        slots[second]->ancestor = parent;
        parent->right = slots[second];
        slots[second] = parent;
    }
    return 1;
}

int64_t TTree::add_mutations_at_hit_sites(double mut_rate, int num_sites, Mut_Type const& model, double gamma_a,
                                          double trans_prob, HitSites& hit, Ran3Generator& gen)
{
    hit = HitSites{};
    TNode* const top = root();
    if (!top) return 0;
    hit.num_sites = num_sites;
    HitSiteStates states(nodes.get(), 2 * num_tips - 1);
    int64_t const placed = top->place_mutations(states, mut_rate, 0, num_sites, model, gamma_a, trans_prob, false, gen);
    states.read_tips(num_tips, hit);
    return placed;
}

int TTree::bottleneck(double T, double factor)
{
    for (int i = num_tips; i <= 2 * num_tips - 2; ++i)
        if (nodes[i].time > T) nodes[i].time = (nodes[i].time - T) * factor + T;
    return 1;
}

int TTree::scale_to_num_generations(int64_t const& N)
{
    double const scale = static_cast<double>(N);
    for (int i = num_tips; i <= 2 * num_tips - 2; ++i) nodes[i].time *= scale;
    return 1;
}

void TTree::getListofMatchingNodesNoRec(TNode* start, MY_TIArrayAsVector<TNode>& candidates,
                                        MY_TArrayAsVector<double>& weights, double& total,
                                        double const& min_freq)
{
    if (num_tips <= 0 || !start) return;
    // Preorder with an explicit stack: node, left subtree, right subtree.
    std::vector<TNode*> pending{start};
    while (!pending.empty()) {
        TNode* node = pending.back();
        pending.pop_back();
        double const w = node->ancestor ? node->ancestor->time - node->time : 0.0;
        if (min_freq <= static_cast<double>(node->num_desc) / static_cast<double>(num_tips)) {
            candidates.Add(node);
            weights.Add(w);
            total += w;
        }
        if (node->right) pending.push_back(node->right);
        if (node->left) pending.push_back(node->left);
    }
}

TNode* TTree::getRootNodeForMutation(int unused, double const& min_freq, Ran3Generator& gen)
{
    (void)unused;
    if (matchingNodes.count() == 0 && num_tips > 0) {
        matchingNodes.set_owns_elements(false);
        matchingNodes.Reallocate(2 * num_tips);
        nodeWeights.Reallocate(2 * num_tips - 1);
        double total = 0.0;
        getListofMatchingNodesNoRec(root(), matchingNodes, nodeWeights, total, min_freq);
        if (total != 0.0 && nodeWeights.count() > 0)
            for (long i = 0; i < nodeWeights.count(); ++i) nodeWeights[i] /= total;
    }
    double const u = gen.next();
    double sum = 0.0;
    for (long i = 0; i < nodeWeights.count() && i < matchingNodes.count(); ++i) {
        sum += nodeWeights[i];
        if (u <= sum) return matchingNodes[i];
    }
    return nullptr;
}

int TTree::compute_hapl_freq(int first, int n)
{
    if (n <= 0 || !nodes || first < 0 || first + n > num_tips) return 1;
    TNode* tips = &nodes[first];
    for (int i = 0; i < n; ++i) {
        tips[i].distinct = true;
        tips[i].copies = 1;
    }
    static myVectInt const empty(0);
    for (int a = 0; a < n; ++a) {
        if (!tips[a].distinct) continue;
        myVectInt const& sa = tips[a].seq ? *tips[a].seq : empty;
        for (int b = a + 1; b < n; ++b) {
            if (!tips[b].distinct) continue;
            myVectInt const& sb = tips[b].seq ? *tips[b].seq : empty;
            if (sa == sb) {
                tips[b].distinct = false;
                tips[a].copies += tips[b].copies;
            }
        }
    }
    return 1;
}

bool TTree::verify() const
{
    int const n = num_tips;
    if (n == 0) return !nodes;
    if (!nodes) return false;
    for (int i = 0; i < 2 * n - 1; ++i) {
        TNode const& node = nodes[i];
        bool const is_root = i == 2 * n - 2;
        if (is_root != (node.ancestor == nullptr)) return false;
        if (i < n) {
            if (node.left || node.right || node.time != 0.0) return false;
            continue;
        }
        if (!node.left || !node.right) return false;
        if (node.left->ancestor != &node || node.right->ancestor != &node) return false;
        if (node.time < node.left->time || node.time < node.right->time) return false;
        if (i > n && node.time < nodes[i - 1].time) return false;
    }
    return true;
}
