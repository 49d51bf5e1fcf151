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

// A hit of a site: the site's hits so far, this one included, and the
// node's state there, for the mutation to change.
struct SiteHit {
    int64_t count;
    int32_t& state;
};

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
    // Counts a hit of the site (callers size the counters to the site
    // count; a site beyond them is still mutated, only not counted) and
    // gives the node's state there.
    SiteHit hit(TNode& node, int site)
    {
        int64_t const h = site < TNode::hits.count() ? ++TNode::hits[site] : 1;
        return {h, (*node.seq)[site]};
    }
    void finish(TNode const&) {}
};

// Node states held at the sites hit alone. One walk down the genealogy
// keeps the states of the lineage being walked: a column per site hit so
// far (its state on that lineage and its hits), and an undo list of the
// states each mutation replaced, unwound as the walk leaves a node. A tip
// keeps the columns its lineage changed, with their states there; every
// other column holds the root's state at that tip. The root's states are
// kept one byte a site (none unless the model draws them). Each mutation
// costs one look-up of its site, and a tip one entry per mutation of its
// lineage.
class HitSiteStates {
public:
    HitSiteStates(TNode const* nodes, int num_tips) : nodes_(nodes), tips_(static_cast<std::size_t>(num_tips)) {}

    bool start(TNode& node, int s, Mut_Type const& model, Ran3Generator& gen)
    {
        if (!node.ancestor && model.model == Mut_Type::DNA) {
            root_.assign(static_cast<std::size_t>(s), 0);
            draw_root_states(s, model, gen, [this](int i, int32_t x) {
                root_[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(x);
            });
        }
        marks_.push_back(undo_.size());
        return true;
    }
    SiteHit hit(TNode&, int site)
    {
        auto const [found, fresh] = column_of_.try_emplace(site, static_cast<int>(columns_.size()));
        if (fresh) columns_.push_back({site, 0, root_state(site)});
        int const k = found->second;
        Column& column = columns_[static_cast<std::size_t>(k)];
        undo_.push_back({k, column.state});
        return {++column.hits, column.state};
    }
    // Leaves the node: a tip keeps the states of the columns its lineage
    // changed, then the node's own changes are undone.
    void finish(TNode const& node)
    {
        std::size_t const mark = marks_.back();
        marks_.pop_back();
        if (!node.left && !node.right) {
            std::vector<Change>& tip = tips_[static_cast<std::size_t>(&node - nodes_)];
            tip.reserve(undo_.size());
            for (Change const& change : undo_) tip.push_back({change.column, column(change).state});
        }
        for (; undo_.size() > mark; undo_.pop_back()) column(undo_.back()).state = undo_.back().state;
    }

    // The states of the tips at every site hit, in ascending site order.
    void read_tips(HitSites& hit) const
    {
        std::vector<std::size_t> order(columns_.size());
        for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
        std::sort(order.begin(), order.end(),
                  [this](std::size_t a, std::size_t b) { return columns_[a].site < columns_[b].site; });
        std::vector<std::size_t> rank(columns_.size());   // the row entry of each column
        std::vector<int32_t> root_row;
        hit.sites.clear();
        for (std::size_t r = 0; r < order.size(); ++r) {
            rank[order[r]] = r;
            hit.sites.push_back(columns_[order[r]].site);
            root_row.push_back(root_state(columns_[order[r]].site));
        }
        // The rows keep their storage from one simulation to the next.
        hit.tips.resize(tips_.size());
        for (std::vector<int32_t>& row : hit.tips) row.assign(root_row.begin(), root_row.end());
        for (std::size_t t = 0; t < tips_.size(); ++t)
            for (Change const& change : tips_[t])
                hit.tips[t][rank[static_cast<std::size_t>(change.column)]] = change.state;
    }

private:
    struct Column {
        int site;
        int64_t hits;
        int32_t state;   // on the lineage being walked
    };
    struct Change {
        int column;   // within columns_
        int32_t state;
    };

    Column& column(Change const& change) { return columns_[static_cast<std::size_t>(change.column)]; }
    int32_t root_state(int site) const { return root_.empty() ? 0 : root_[static_cast<std::size_t>(site)]; }

    TNode const* nodes_;
    std::vector<std::vector<Change>> tips_;
    std::vector<std::uint8_t> root_;
    std::unordered_map<int, int> column_of_;
    std::vector<Column> columns_;
    std::vector<Change> undo_;         // the states the lineage's mutations replaced
    std::vector<std::size_t> marks_;   // where each node of the lineage starts in undo_
};

}  // namespace

// The site of each mutation, by one of three rules: the sites in order
// for the first mutations of a genealogy (form A without rates), a uniform
// draw, or a draw by the relative rates of TNode::mut_rates. The rates are
// summed once into running sums; a draw takes the first site whose running
// sum exceeds it, found by bisection: the sums are those a walk from site
// 0 adds up, in the same order, so the site is the one such a walk finds.
// The sums keep their storage from one placement to the next (one
// genealogy is mutated at a time), so that the replicates of a long
// sequence do not each take theirs afresh.
class MutationSites {
public:
    MutationSites(int s, double gamma_a, bool uniform_sites)
        : s_(s), by_rates_(!uniform_sites && std::fabs(gamma_a) >= 1e-7), first_fill_(!uniform_sites)
    {
        std::vector<double> const& rates = TNode::mut_rates.rates;
        std::size_t const rated =
            by_rates_ ? std::min<std::size_t>(rates.size(), static_cast<std::size_t>(std::max(s, 0))) : 0;
        running_.resize(rated);
        double sum = 0.0;
        for (std::size_t i = 0; i < rated; ++i) {
            sum += rates[i];
            running_[i] = sum;
        }
    }
    MutationSites(MutationSites const&) = delete;
    MutationSites& operator=(MutationSites const&) = delete;

    int next(Ran3Generator& gen) const
    {
        if (by_rates_) {
            double const u = gen.next();
            auto const past = std::upper_bound(running_.begin(), running_.end(), u);
            return past == running_.end() ? s_ - 1 : static_cast<int>(past - running_.begin());
        }
        if (first_fill_ && TNode::_tot_mut < s_) return static_cast<int>(TNode::_tot_mut);
        return static_cast<int>(gen.next() * s_);
    }

private:
    int s_;
    bool by_rates_;
    bool first_fill_;
    inline static std::vector<double> running_;
};

int64_t TNode::add_mutations(double const& mut_rate, long& state, int const& m, int const& num_sites_,
                             Mut_Type const& model, double const& gamma_a, double const& trans_prob,
                             Ran3Generator& gen)
{
    (void)state;
    WholeSequences states;
    MutationSites const sites(num_sites_, gamma_a, false);
    return place_mutations(states, sites, mut_rate, m, num_sites_, model, trans_prob, gen);
}

int64_t TNode::add_mutations(double const& mut_rate, long& state, int const& m, int const& num_sites_,
                             Mut_Type const& model, double const& gamma_a, double const& trans_prob,
                             int bound_option, double multi_step, Ran3Generator& gen)
{
    (void)state;
    (void)bound_option;
    (void)multi_step;
    WholeSequences states;
    MutationSites const sites(num_sites_, gamma_a, true);
    return place_mutations(states, sites, mut_rate, m, num_sites_, model, trans_prob, gen);
}

template <class States>
int64_t TNode::place_mutations(States& states, MutationSites const& sites, double mut_rate, int m, int s,
                               Mut_Type const& model, double trans_prob, Ran3Generator& gen)
{
    num_sites = s;
    if (!states.start(*this, s, model, gen)) return 0;

    num_mut = m;
    for (int k = 0; k < m && s > 0; ++k) {
        auto [h, x] = states.hit(*this, sites.next(gen));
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
        below += k + child->place_mutations(states, sites, mut_rate, k, s, model, trans_prob, gen);
    }
    states.finish(*this);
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
    hit.num_sites = 0;
    hit.sites.clear();
    TNode* const top = root();
    if (!top) {
        hit.tips.clear();
        return 0;
    }
    hit.num_sites = num_sites;
    HitSiteStates states(nodes.get(), num_tips);
    MutationSites const sites(num_sites, gamma_a, false);
    int64_t const placed = top->place_mutations(states, sites, mut_rate, 0, num_sites, model, trans_prob, gen);
    states.read_tips(hit);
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
