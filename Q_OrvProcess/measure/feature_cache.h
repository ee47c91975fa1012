#pragma once
// The feature models of the last few templates, so a repeated search does
// not look for the template's straight edges again: keyed by the
// template's pixels, the edge threshold and the kind of feature. A
// template found to lack the feature is remembered as lacking it.

#include "measure/feature_model.h"

#include <opencv2/core.hpp>

#include <list>
#include <memory>

namespace orv {

class FeatureCache
{
public:
    // The model, or null when the template lacks the feature.
    std::shared_ptr<const FeatureModel> get(const cv::Mat &temp, int grad_threshold, FeatureKind kind);

private:
    struct Entry
    {
        cv::Mat pixels; // own continuous copy
        int grad_threshold;
        FeatureKind kind;
        std::shared_ptr<const FeatureModel> model;
    };
    static constexpr size_t kCapacity = 4;
    std::list<Entry> m_entries; // most recently used first
};

} // namespace orv
