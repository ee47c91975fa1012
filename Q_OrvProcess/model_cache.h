#pragma once
// The last few models built, keyed by the template's pixels and the
// parameters that shape a model, so repeated searches skip the build.

#include "shape_model.h"

#include <opencv2/core.hpp>

#include <list>
#include <memory>

namespace orv {

class ModelCache
{
public:
    // The model of `temp` for these parameters: from the cache when an entry
    // has the same pixels and parameters, otherwise built and remembered.
    // Null when no model can be built from the template.
    std::shared_ptr<const ShapeModel> get(const cv::Mat &temp, int grad_threshold, double min_scale);

    size_t size() const { return m_entries.size(); }
    size_t builds() const { return m_builds; }

private:
    struct Entry
    {
        cv::Mat pixels; // own continuous copy
        int grad_threshold;
        double min_scale;
        std::shared_ptr<const ShapeModel> model;
    };
    static constexpr size_t kCapacity = 4;
    std::list<Entry> m_entries; // most recently used first
    size_t m_builds = 0;
};

} // namespace orv
