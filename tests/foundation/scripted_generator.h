// A generator that hands out a fixed script of uniform deviates, so a test
// can drive a random procedure through chosen draws and count them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

#include "foundation/random.h"

namespace tavi_test {

class ScriptedGenerator : public Ran3Generator {
public:
    ScriptedGenerator(std::initializer_list<double> values) : values_(values) {}
    explicit ScriptedGenerator(std::vector<double> values) : values_(std::move(values)) {}

    // The next scripted value; a draw past the script fails the test.
    double draw(long&) override
    {
        if (used_ >= values_.size()) {
            ADD_FAILURE() << "script of " << values_.size() << " draws exhausted";
            return 0.5;
        }
        return values_[used_++];
    }
    std::size_t used() const { return used_; }

private:
    std::vector<double> values_;
    std::size_t used_ = 0;
};

}  // namespace tavi_test
